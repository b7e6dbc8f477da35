#pragma once

#include "link/shell/editor/editortelegram.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vorlink {

class VumoEngine;

inline const QString kFileWriteError = QStringLiteral("ОШИБКА ЗАПИСИ ФАЙЛА ДЛЯ ОТПРАВКИ ТЛГ: ");
inline const QString kTelegramUnfit = QStringLiteral("ТЛГ НЕ ПОСТАВЛЕНА В ОЧЕРЕДЬ: ");
inline const QString kNumbersUsedUp = QStringLiteral("НЕТ СВОБОДНОГО НОМЕРА ФАЙЛА ДЛЯ ОТПРАВКИ ТЛГ: ");

// The values the editor's automatic replacement uses now.
EditorReplacements EditorReplacementsOf(VumoEngine& engine);

// Files a telegram's bytes as the next queued file of the editor's numbering.
// A file that cannot be written, or a day whose numbers are used up, is an error
// entry and a box; then the number stays and false comes back. On success the
// outgoing scan runs within three seconds.
bool FileQueuedBytes(VumoEngine& engine, const QByteArray& content);
// The editor's telegram in the file form the settings ask for (code page 1251,
// or Unicode lines).
QByteArray EditorFileBytes(VumoEngine& engine, const EditorTelegram& telegram);
// What the line cannot carry of the telegram as it would be filed (a character
// code page 1251 or the line's 866 has no place for, named with its line), or nothing.
std::optional<QString> EditorTelegramUnfit(VumoEngine& engine, const EditorTelegram& telegram);
// True, with an error entry and a box naming the character, for a telegram the
// line cannot carry as typed; nothing is queued for it then.
bool RefuseUnfitTelegram(VumoEngine& engine, const EditorTelegram& telegram);
// A received telegram filed again at once (its header line and body as one text).
EditorTelegram TelegramOfText(const QString& text);

// "Переслать": what the forward dialog starts with, or nothing when the text
// has no "(" (no dialog then).
std::optional<QString> ForwardMemoText(const QString& receivedText);
struct ForwardTarget {
    QString category;
    QString net = QStringLiteral("01");
    QString index;
};
QString ForwardHeader(const ForwardTarget& target);
// The forwarded file's content from the received file (code page 1251 files):
// the header, then the source from two bytes before its "(" up to its "НННН  ".
// Nothing when the source cannot be read, has no fitting size or misses a marker.
std::optional<QByteArray> ForwardAnsiContent(const QString& sourcePath, const QString& header);
// Files the forward; true when a file was written.
bool FileForward(VumoEngine& engine, const QString& sourcePath, const ForwardTarget& target, const QString& memoText);

} // namespace vorlink
