#pragma once

#include <QString>
#include <QStringList>

namespace vorlink {

class TProtocol;

// What "Передача" lists, as names relative to the outgoing folder: the files the
// line protocol left there with a failure extension (names with an extension
// that start with a digit), the telegrams the centre did not count (".b" and
// three digits in a day folder, listed as "<day>/<name>"), and the counted
// telegrams whose move into the day folder failed (their dot-name markers).
QStringList QueueFileNames(const QString& outgoingFolder);
// Whether the queue's buttons apply to the name (it has an extension).
bool QueueEntryActionable(const QString& name);
// Whether the entry is a counted telegram still to be moved into its day folder:
// it is sent and must not be sent again.
bool QueueEntryIsSent(const QString& name);
// The line that tells the operator why the entry is listed.
QString QueueEntryReason(const QString& name);
// "Удалить": journalled, then deleted.
void DeleteQueueFile(TProtocol& journal, const QString& outgoingFolder, const QString& name);
// "Повторить передачу": the file loses its extension and returns to the outgoing
// folder, so the scan sends it again; a counted telegram's marker is moved into
// the day folder instead. An existing file of the target name is never replaced
// (an error entry); true when renamed.
bool RetryQueueFile(TProtocol& journal, const QString& outgoingFolder, const QString& name, const QString& workingDay);

} // namespace vorlink
