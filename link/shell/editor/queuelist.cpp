/*
 * Builds the "Передача" list and acts on its entries. QueueFileNames collects names from the
 * outgoing folder and from its day subfolders. QueueEntryReason tells each entry's kind from its
 * leading dot, its "/" or its extension. DeleteQueueFile and RetryQueueFile take a listed name
 * relative to the outgoing folder and journal what they do. A retry either moves a sent marker
 * into the working day's folder, or strips the file's extension so the outgoing scan takes it
 * again.
 */
#include "link/shell/editor/queuelist.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/telegramfiles.h"
#include "platform/files.h"

#include <QFile>

#include <algorithm>

namespace vorlink {
namespace {

// Only "0" to "9" count, not other Unicode digits.
bool startsWithAsciiDigit(const QString& name)
{
    return !name.isEmpty() && name.front() >= u'0' && name.front() <= u'9';
}

bool allAsciiDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// ".b" and three digits: the centre's count did not match when it was due.
bool isUncountedMark(const QString& name)
{
    // For "0522q011.b004" the extension is "b004": four characters, a "b" in either case, then
    // digits, so the result is true. The check dot > 0 rejects names without a dot and names whose
    // only dot comes first.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = name.mid(dot + 1);
    return dot > 0 && extension.size() == 4 && extension.front().toLower() == u'b'
        && allAsciiDigits(QStringView(extension).mid(1));
}

// The failure mark of a name in the outgoing folder: its first extension, when
// nothing but a uniqueness number (".0", ".1", …) follows it.
QString failureMark(const QString& name)
{
    // For example, "0523q008.brk" gives "brk" and "0523q007.b01.1" gives "b01". "a.b.c" gives an
    // empty mark, because "c" is not a number.
    const QStringList parts = name.split(u'.');
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && !allAsciiDigits(parts[2])))
        return {};
    return parts[1].toLower();
}

// ".b" and two digits or more, or ".brk": the centre reported the telegram distorted.
bool isDistortionMark(const QString& mark)
{
    constexpr qsizetype kLeastDistortionDigits = 2;
    // For example, "b01" counts as a distortion mark, while "b1" is too short. "brd" is checked by
    // the caller before this function runs.
    return mark == QStringLiteral("brk")
        || (mark.startsWith(u'b') && mark.size() > kLeastDistortionDigits && allAsciiDigits(QStringView(mark).mid(1)));
}

} // namespace

QStringList QueueFileNames(const QString& outgoingFolder)
{
    QStringList names;
    // "*.?*" keeps names that have at least one character after a dot. Among these, only names
    // that start with a digit are kept, plus dot-names that are sent markers this program owns.
    // For example, "x.b01" is left out.
    for (const QString& name : platform::listFolder(outgoingFolder, QStringLiteral("*.?*"), platform::EntryKind::Files)) {
        if (startsWithAsciiDigit(name) || (IsSentMarkerName(name) && IsOwnMarker(outgoingFolder, name)))
            names << name;
    }
    // In each day folder only ".b" names that start with a digit are taken. They are listed with
    // their folder as "<day>/<name>".
    for (const QString& day : platform::listFolder(outgoingFolder, QStringLiteral("*"), platform::EntryKind::Directories)) {
        for (const QString& name : platform::listFolder(outgoingFolder + day, QStringLiteral("*.b???"))) {
            if (startsWithAsciiDigit(name) && isUncountedMark(name))
                names << day + u'/' + name;
        }
    }
    return names;
}

bool QueueEntryActionable(const QString& name)
{
    // A name in a day folder, and a sent marker, both contain a dot and so are actionable as well.
    return name.contains(u'.');
}

bool QueueEntryIsSent(const QString& name)
{
    return IsSentMarkerName(name);
}

QString QueueEntryReason(const QString& name)
{
    // Markers are tested first because they also have an extension. A "/" can only come from the
    // day-folder part of the list.
    if (QueueEntryIsSent(name))
        return QStringLiteral("ПЕРЕДАНА, НЕ ПЕРЕНЕСЕНА");
    if (name.contains(u'/'))
        return QStringLiteral("НЕ ПРИНЯТА ЦКС");
    const QString mark = failureMark(name);
    if (mark == QStringLiteral("brd"))
        return QStringLiteral("ОШИБКА ЧТЕНИЯ");
    if (isDistortionMark(mark))
        return QStringLiteral("ИСКАЖЕНИЕ");
    // Any other file here was never sent: the scan takes only names without an extension.
    return QStringLiteral("НЕ В ОЧЕРЕДИ");
}

void DeleteQueueFile(TProtocol& journal, const QString& outgoingFolder, const QString& name)
{
    // The entry is journalled before removal, so a failed attempt still has its record, followed
    // by the error entry.
    journal.AddText(QStringLiteral("УДАЛЕНИЕ ОПЕРАТОРОМ: ") + outgoingFolder + name, kJournalInfo);
    if (const platform::Refusal refused = platform::removeRegularFile(outgoingFolder + name))
        journal.AddText(QStringLiteral("НЕ УДАЛЕН: ") + outgoingFolder + name + QStringLiteral(" - ") + refused.russianText(),
                        kJournalError);
}

bool RetryQueueFile(TProtocol& journal, const QString& outgoingFolder, const QString& name, const QString& workingDay)
{
    if (QueueEntryIsSent(name)) {
        QString target;
        // MoveSentMarker fills in target whether it succeeds or fails, so both journal entries can
        // name it.
        const platform::RenameOutcome moved = MoveSentMarker(outgoingFolder, workingDay, name, target);
        if (moved) {
            journal.AddText(QStringLiteral("ПЕРЕИМЕНОВАНИЕ ОПЕРАТОРОМ: ") + outgoingFolder + name + QStringLiteral(" -> ")
                                + target,
                            kJournalInfo);
            return true;
        }
        journal.AddText(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + outgoingFolder + name + QStringLiteral(" -> ") + target
                            + QStringLiteral(" (") + moved.reason() + u')',
                        kJournalError);
        return false;
    }
    // The folder part is dropped, so "0522/0522q011.b004" returns to the outgoing folder as
    // "0522q011". The extension starts at the first dot: "0523q007.b01" becomes "0523q007".
    const QString fileName = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = fileName.indexOf(u'.');
    if (dot < 0)
        return false;
    const QString shown = fileName.left(dot + 1);
    // The information entry shows the name with its trailing dot, and it is written before the
    // attempt, so a failed rename leaves this entry followed by an error entry.
    journal.AddText(QStringLiteral("ПЕРЕИМЕНОВАНИЕ ОПЕРАТОРОМ: ") + outgoingFolder + name + QStringLiteral(" -> ")
                        + outgoingFolder + shown,
                    kJournalInfo);
    const QString target = outgoingFolder + fileName.left(dot);
    // An existing target is kept as it is, and the failure reason goes into the journal.
    const platform::RenameOutcome renamed = platform::renameNoReplace(outgoingFolder + name, target);
    if (renamed)
        return true;
    journal.AddText(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + outgoingFolder + name + QStringLiteral(" -> ") + target
                        + QStringLiteral(" (") + renamed.reason() + u')',
                    kJournalError);
    return false;
}

} // namespace vorlink
