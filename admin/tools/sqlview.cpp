/*
 * Window-free parts of the SQL window: its settings section and captions, the file dialog request,
 * history item heights, the result query's write statements and editability, script files read and
 * written in their own encoding and line breaks, and the recovery file for unsaved SQL. ReadLines
 * fills a TextFileForm that WriteLines writes through, and writtenAs records what was written for
 * the next save. A result query gets PrepareResultQuery, then ResultEditability, then
 * ApplyEditability.
 */
#include "admin/tools/sqlview.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/utils/backslashtext.h"
#include "platform/files.h"
#include "platform/linebreaks.h"
#include "platform/replacingfile.h"
#include "platform/uiservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace quarim::sqlview {
namespace {

// Far above any script typed or opened in the SQL window.
constexpr qint64 kMaxSqlFile = qint64(256) << 20;

} // namespace

QString PlacementSection(const QString& connectionName, const QString& databaseName)
{
    return RegKeyServers + QLatin1Char('/') + connectionName + QLatin1Char('/') + databaseName + QLatin1Char('/') + kFormPos;
}

QString Caption(const QString& connectionName, const QString& databaseName)
{
    return QStringLiteral("[SQL View] Srv: ") + OneRowName(connectionName) + QStringLiteral(" Db: ") + OneRowName(databaseName);
}

QString CaptionWithFile(const QString& connectionName, const QString& databaseName, const QString& fileName)
{
    // Only the file's name shows: "/home/u/a.sql" gives "a.sql".
    return Caption(connectionName, databaseName) + QStringLiteral(" File: ") + OneRowName(QFileInfo(fileName).fileName());
}

platform::FileDialogRequest SqlFileRequest(const QString& caption, const QString& folder)
{
    return {
        .caption = caption, .folder = folder, .filter = kFileFilter, .filterIndex = kFileFilterIndex, .defaultExt = kDefaultExt};
}

int SQLHistory::MeasureItem(int index) const
{
    if (index >= Count())
        return 0;
    if (index < 0)
        return kHistoryLineHeight;
    const int lines = std::max(1, std::min(kHistoryMaxLines, int(Entry(index).size())));
    return lines * kHistoryLineHeight;
}

Editability ResultEditability(mysqlaccess::TMySQLDataset& result)
{
    Editability editability;
    editability.reason = result.WriteRefusal();
    // An empty refusal is what makes the result editable; the table is asked for only then.
    editability.editable = editability.reason.isEmpty();
    if (editability.editable)
        editability.table = result.WriteTable();
    return editability;
}

void PrepareResultQuery(mysqlaccess::TMySQLDataset& query, const QString& selectTemplate)
{
    const QString rowKey = QStringLiteral("[$PRIMARYFIELDS&VALUES]");
    query.SetMacroDel(QStringLiteral("[,]"));
    query.SetAllFieldValues(true);
    query.SetResultType(mysqlaccess::rtLocal);
    query.SetSQL(selectTemplate);
    // Update and delete share the one row-key macro; insert lists only the modified fields' names
    // and values.
    query.SetSQLUpdate(QStringList{QStringLiteral("update [TABLENAME] set [$MODIFIED$FIELDS&VALUES] where ") + rowKey});
    query.SetSQLInsert(
        QStringList{QStringLiteral("insert into [TABLENAME] ([$MODIFIED$FIELD$NAMES]) VALUES ([$MODIFIED$FIELD$VALUES])")});
    query.SetSQLDelete(QStringList{QStringLiteral("delete from [TABLENAME] where ") + rowKey});
}

void ApplyEditability(mysqlaccess::TMySQLDataset& query, const Editability& result)
{
    if (result.editable) {
        query.SetFieldName(query.PrimaryFields());
        query.MacroByName(QStringLiteral("TABLENAME")).Value = result.table;
    }
    query.SetReadOnly(!result.editable);
}

namespace {

QString fileText(const QStringList& lines, const TextFileForm& form)
{
    // breaksFor gives one break per line, so the indices match; the last is empty when the file is
    // to end without one.
    const QStringList breaks = form.breaksFor(lines);
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += lines[i] + breaks[i];
    return text;
}

} // namespace

// The lines the user left alone are the ones the text begins and ends with as it
// was; between them, as many lines as there were are the same lines edited.
QStringList TextFileForm::breaksFor(const QStringList& newLines) const
{
    // The min keeps indices valid if the two lists differ in length; a default form has both
    // empty, so every line gets lineBreak.
    const qsizetype was = std::min(lines.size(), breaks.size());
    const qsizetype now = newLines.size();
    qsizetype head = 0;
    while (head < was && head < now && lines[head] == newLines[head])
        ++head;
    qsizetype tail = 0;
    // Bounded by what head left over, so the tail never overlaps the matched head.
    while (tail < was - head && tail < now - head && lines[was - 1 - tail] == newLines[now - 1 - tail])
        ++tail;
    // True when the middle kept its line count: old [a,b,c] and new [a,x,c] give head 1 and tail
    // 1, so x keeps b's break; new [a,y,z,c] has two middle lines against one, so y and z get
    // lineBreak.
    const bool editedInPlace = was - tail - head == now - tail - head;
    QStringList out;
    for (qsizetype i = 0; i < now; ++i) {
        QString own;
        if (i < head || (editedInPlace && i < now - tail))
            own = breaks[i];
        else if (i >= now - tail)
            own = breaks[i - now + was];
        // A line with no break of its own, a new one or a former last line now followed by others,
        // takes lineBreak; the last line takes none when finalBreak is false.
        if (i + 1 == now)
            out << (!finalBreak ? QString() : own.isEmpty() ? lineBreak : own);
        else
            out << (own.isEmpty() ? lineBreak : own);
    }
    return out;
}

TextFileForm TextFileForm::writtenAs(const QStringList& newLines) const
{
    // The copy takes the new breaks and lines, so a later save compares its edits with what was
    // written.
    TextFileForm form = *this;
    form.breaks = breaksFor(newLines);
    form.lines = newLines;
    return form;
}

int UnfitLine(const QStringList& lines, const TextFileForm& form)
{
    // Encodes exactly as WriteLines does, so the line named is the one that write would refuse.
    const platform::EncodedText encoded = platform::encodeText(fileText(lines, form), form.encoding, form.bom);
    return encoded.ok() ? 0 : encoded.unfitLine;
}

platform::Outcome WriteLines(const QString& fileName, const QStringList& lines, const TextFileForm& form)
{
    const platform::EncodedText encoded = platform::encodeText(fileText(lines, form), form.encoding, form.bom);
    // On a character the encoding cannot hold, nothing is written.
    if (!encoded.ok())
        return platform::Outcome::failed(QStringLiteral("line %1 holds a character that %2 cannot hold")
                                             .arg(encoded.unfitLine)
                                             .arg(platform::encodingName(form.encoding)));
    return platform::replaceFile(fileName, encoded.bytes, platform::kOwnerOnlyFile);
}

SqlFileRead ReadLines(platform::UiService& ui, const QString& fileName)
{
    SqlFileRead result;
    // The cap is 256 << 20 bytes, 256 MiB; a larger file ends in an error.
    const platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxSqlFile);
    // A missing file reports the system's text for ENOENT instead of read.error.
    if (read.missing)
        result.error = platform::systemErrorText(ENOENT);
    else if (!read.ok())
        result.error = read.error;
    if (!result.ok())
        return result;
    const std::optional<platform::DecodedText> decoded = platform::decodeAsking(ui, kProgramCaption, fileName, read.content);
    // declined, not error, marks this case, so ok() is false with an empty error and no lines.
    if (!decoded) {
        result.declined = true;
        return result;
    }
    result.form.encoding = decoded->encoding;
    result.form.bom = decoded->bom;
    // Each line's text and the break that ended it are kept at the same index.
    for (const platform::TextLine& line : platform::splitLines(decoded->text)) {
        result.lines << line.text.toString();
        result.form.breaks << line.lineBreak.toString();
    }
    // The first line's break becomes the default; with none (no lines, or one line without a
    // break) "\r\n" stays.
    if (!result.form.breaks.isEmpty() && !result.form.breaks.front().isEmpty())
        result.form.lineBreak = result.form.breaks.front();
    result.form.finalBreak = !result.form.breaks.isEmpty() && !result.form.breaks.back().isEmpty();
    // The read lines become the baseline breaksFor compares later edits with.
    result.form.lines = result.lines;
    return result;
}

QString RecoveryFilePath(const QString& settingsFile)
{
    return QFileInfo(settingsFile).absoluteDir().filePath(QStringLiteral("quarim-unsaved.sql"));
}

QString AppendRecoveredSql(const QString& recoveryFile, const QString& window, const QString& text, const QDateTime& at)
{
    const platform::SmallFileRead kept = platform::readSmallFile(recoveryFile, kMaxSqlFile);
    // A read failure returns its error and writes nothing; the same 256 MiB cap applies.
    if (!kept.ok())
        return kept.error;
    // The caption stays on its comment line whatever it holds.
    QString title = window;
    // Each CR and each LF becomes one space, so a CR LF pair becomes two spaces.
    title.replace(QRegularExpression(QStringLiteral("[\\r\\n]")), QStringLiteral(" "));
    // What the file kept goes back as its own bytes, whatever its encoding.
    const QByteArray bytes = kept.content.bytes()
        + QStringLiteral("-- %1, not saved, kept at %2\r\n")
              .arg(title, at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
              .toUtf8()
        + text.toUtf8() + "\r\n\r\n";
    return platform::replaceFile(recoveryFile, bytes, platform::kOwnerOnlyFile).reason();
}

bool KeepRecoveredSql(platform::UiService& ui, const QString& settingsFile, const QString& window, const QString& text)
{
    const QString file = RecoveryFilePath(settingsFile);
    const QString reason = AppendRecoveredSql(file, window, text, QDateTime::currentDateTime());
    if (reason.isEmpty())
        return true;
    // The failure is said once through ui, naming the window, the file and the reason.
    ui.messageBox(QStringLiteral("Error"),
                  QStringLiteral("The unsaved SQL of \"%1\" is lost: it cannot be kept in \"%2\": %3")
                      .arg(OneRowName(window), file, reason),
                  platform::MsgIcon::Error);
    return false;
}

} // namespace quarim::sqlview
