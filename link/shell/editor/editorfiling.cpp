/*
 * Turns the editor's and the forward dialog's telegrams into queued outgoing files, as code page
 * 1251 bytes or Unicode lines as the settings choose. A telegram is first checked the way the
 * outgoing scan will decode it, then written under the working day and the editor's number in the
 * out folder. Each failure goes both to the journal and to a box.
 */
#include "link/shell/editor/editorfiling.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/channel/telegramfiles.h"
#include "link/shell/editor/queuedfile.h"
#include "link/shell/engine/vumoengine.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/uiservice.h"

namespace vorlink {
namespace {

constexpr int kBytesBeforeParenthesis = 2;

void reportFailure(VumoEngine& engine, const QString& text)
{
    engine.journal().AddText(text, kJournalError);
    engine.services().ui.messageBox(engine.values().title, text, platform::MsgIcon::Error);
}

} // namespace

EditorReplacements EditorReplacementsOf(VumoEngine& engine)
{
    EditorReplacements replacements;
    replacements.enabled = engine.config().parseOutTextForAutoReplace;
    replacements.editNumber = engine.status().EditNumber;
    replacements.dateDdMm = engine.status().workingDate;
    replacements.clockHhnn = engine.status().clockHhnn;
    return replacements;
}

bool FileQueuedBytes(VumoEngine& engine, const QByteArray& content)
{
    const QString folder = TelegramFiles::FolderPath(engine.config().pathOut);
    const QueuedFileResult result = WriteQueuedFile(folder, engine.status().workingDay, engine.status().EditNumber, content);
    switch (result.status) {
    case QueuedFileStatus::Written:
        // Shortens the wait before the outgoing scan so the new file is picked up soon.
        engine.SetScanCountdown(kStartScanCountdown);
        return true;
    case QueuedFileStatus::NumbersUsedUp:
        reportFailure(engine, kNumbersUsedUp + result.path);
        return false;
    case QueuedFileStatus::WriteFailed:
        // A failed write falls through to the write-error report below, which names the path the
        // result gave.
        break;
    }
    reportFailure(engine, kFileWriteError + result.path);
    return false;
}

QByteArray EditorFileBytes(VumoEngine& engine, const EditorTelegram& telegram)
{
    return engine.config().saveTlgAnsi ? telegram.text : UnicodeFileBytes(telegram.lines);
}

std::optional<QString> EditorTelegramUnfit(VumoEngine& engine, const EditorTelegram& telegram)
{
    const bool ansi = engine.config().saveTlgAnsi;
    // In code page 1251 mode the first typed character outside 1251, found while encoding, wins
    // over any decode reason.
    if (ansi && !telegram.unfit.isEmpty())
        return telegram.unfit;
    // Read as the outgoing scan will read the file: what it would refuse is refused now.
    QByteArray oemText;
    QString why;
    // Only a decode failure that gives a reason refuses; a failure with an empty reason lets the
    // telegram through.
    if (!DecodeQueuedTelegram(EditorFileBytes(engine, telegram), ansi, oemText, &why) && !why.isEmpty())
        return why;
    return std::nullopt;
}

bool RefuseUnfitTelegram(VumoEngine& engine, const EditorTelegram& telegram)
{
    const std::optional<QString> unfit = EditorTelegramUnfit(engine, telegram);
    if (!unfit)
        return false;
    reportFailure(engine, kTelegramUnfit + *unfit);
    return true;
}

EditorTelegram TelegramOfText(const QString& text)
{
    EditorTelegram telegram;
    telegram.lines = textLines(text);
    QString whole;
    for (const QString& line : std::as_const(telegram.lines))
        whole += line + kCrLf;
    telegram.text = AnsiOfTyped(whole, telegram.unfit);
    return telegram;
}

std::optional<QString> ForwardMemoText(const QString& receivedText)
{
    const qsizetype begin = receivedText.indexOf(u'(');
    if (begin < 0)
        return std::nullopt;
    // A "(" without the end marker still opens the dialog, with an empty text; otherwise the text
    // runs from "(" up to, not including, the marker.
    const qsizetype end = receivedText.indexOf(kTelegramEnd);
    if (end < 0)
        return QString();
    return receivedText.mid(begin, end - begin);
}

QString ForwardHeader(const ForwardTarget& target)
{
    QString header = target.category;
    // Net "01" is left out; another net follows the category directly with a blank after it, so
    // category "X", net "05", index "123456" give "X05 123456".
    if (target.net != QStringLiteral("01"))
        header += target.net + u' ';
    return header + target.index;
}

std::optional<QByteArray> ForwardAnsiContent(const QString& sourcePath, const QString& header)
{
    const platform::SmallFileRead read = platform::readSmallFile(sourcePath, kQueuedReadLimit, platform::Oversize::ReadHead);
    if (!read.ok() || read.missing)
        return std::nullopt;
    const QByteArray& bytes = read.content.bytes();
    if (bytes.isEmpty() || bytes.size() >= kMaxQueuedText)
        return std::nullopt;
    const qsizetype parenthesis = bytes.indexOf('(');
    const qsizetype end = bytes.indexOf(ToAnsiText(kTelegramEnd));
    // The end marker is searched for in its 1251 form, as the source bytes are in that code page;
    // an end before the "(" counts as missing.
    if (parenthesis < 0 || end < 0 || end < parenthesis)
        return std::nullopt;
    const qsizetype from = std::max<qsizetype>(0, parenthesis - kBytesBeforeParenthesis);
    // E.g. "(" at byte 10 and the marker at 200: bytes 8 to 199 follow the header, the marker
    // itself left out.
    return ToAnsiText(header) + bytes.mid(from, end - from);
}

bool FileForward(VumoEngine& engine, const QString& sourcePath, const ForwardTarget& target, const QString& memoText)
{
    const QString header = ForwardHeader(target);
    if (engine.config().saveTlgAnsi) {
        EditorTelegram telegram;
        telegram.lines << header;
        // Only records a header character outside 1251 in unfit; the encoded bytes are not used.
        AnsiOfTyped(header, telegram.unfit);
        const std::optional<QByteArray> content = ForwardAnsiContent(sourcePath, header);
        // No content gives false without any journal entry or box.
        if (!content || content->isEmpty())
            return false;
        telegram.text = *content;
        return !RefuseUnfitTelegram(engine, telegram) && FileQueuedBytes(engine, *content);
    }
    // Unicode mode stores the forward in the status's editor lines (the header, then the memo
    // lines joined by CR LF as one entry) before the check, so they change even when it refuses.
    engine.status().EditorLines = QStringList{header, textLines(memoText).join(kCrLf)};
    const EditorTelegram telegram{engine.status().EditorLines, {}, {}};
    return !RefuseUnfitTelegram(engine, telegram) && FileQueuedBytes(engine, UnicodeFileBytes(telegram.lines));
}

} // namespace vorlink
