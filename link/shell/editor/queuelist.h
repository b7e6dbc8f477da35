#pragma once

#include <QString>
#include <QStringList>

namespace vorlink {

class TProtocol;

// The files the line protocol left in the outgoing folder with a failure
// extension: names with an extension that start with a digit.
QStringList QueueFileNames(const QString& outgoingFolder);
// Whether the queue's buttons apply to the name (it has an extension).
bool QueueEntryActionable(const QString& name);
// "Удалить": journalled, then deleted.
void DeleteQueueFile(TProtocol& journal, const QString& outgoingFolder, const QString& name);
// "Повторить передачу": the file loses its extension, so the scan sends it again.
// An existing file of that name is never replaced (an error entry); true when renamed.
bool RetryQueueFile(TProtocol& journal, const QString& outgoingFolder, const QString& name);

} // namespace vorlink
