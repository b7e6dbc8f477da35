#pragma once

#include "link/core/settings/tlgconfig.h"
#include "platform/files.h"
#include "platform/syncbatch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace vorlink {

// What a received telegram's file name ends with until its receipt is joined.
inline const QString kReceivingExtension = QStringLiteral(".rcv");

// The link program's own files of received telegrams: the file with its ".rcv"
// extension until the receipt is joined, the raw line copy beside it, the final
// name and the ".tlg" copy. Files go out in code page 1251, or as UTF-16 with a
// byte-order mark when [PATH] SaveTlg_ANSI is off. No received file is ever
// overwritten and no rename replaces a file. Every file is written whole beside
// its name and then renamed into place (an append writes the old content and the
// new one), so a full disk or a crash never leaves part of a telegram behind; only
// the ".rcv" and the raw copy beside it, which no one takes for a telegram, grow
// in place and are cut back when an append fails. Writes do not wait for the
// disk: SyncWritten() makes a batch of them durable at once.
class TelegramFiles {
public:
    static constexpr qsizetype kMaxStoredText = 10239;
    static constexpr qsizetype kMaxReformatText = 6000;

    explicit TelegramFiles(const _tlg_config& config)
        : m_config(config)
    {
    }

    // Appends the bytes unchanged, creating the file when missing; true only
    // when every byte was written, never through a link or into a FIFO.
    static bool AppendToFile(const QString& path, const QByteArray& bytes);
    // The path itself when free, else path + "." + the first free number.
    static QString MakeUniqueName(const QString& path);
    // Empty when the folder exists or could be made (with its parents), else
    // "Folder not found: " + folder + purpose.
    static QString CheckFolder(const QString& folder, const QString& purpose);
    // A folder setting as a path ending in '/'; a relative one lies below the
    // program folder (the current folder).
    static QString FolderPath(const QString& stored);

    // The base name for a received telegram: the given one, or, where files of
    // that name exist and repeated telegrams are not appended, a free one.
    QString ReceivedBase(const QString& base) const;
    // Writes a received telegram (code page 866, markers included) to path;
    // false, with the reason in failure, when it could not be written whole.
    [[nodiscard]] bool WriteReceived(const QString& path, const QByteArray& text, bool reformat, QString& failure);
    // Appends the raw line text of the telegram to be filed as filePath to its
    // copy, whole or not at all. A copy without its file is what a crash left
    // before the file was written: the centre repeats that telegram, and the copy
    // starts again.
    // sizeBefore receives what UndoRawAppend takes the copy back to.
    bool AppendRawCopy(const QString& filePath, const QByteArray& text, qint64& sizeBefore, QString& failure);
    // Takes back the last AppendRawCopy: the copy as long as it was (sizeBefore,
    // -1 when there was none). Shortening a file needs no room on the disk.
    static void UndoRawAppend(const QString& path, qint64 sizeBefore);
    // Joins the receipt to base + ".rcv" and gives the file its final name;
    // lines receives the telegram as it now reads (for printing). Tried again
    // after a failure, a receipt the ".rcv" already ends with is not joined twice.
    bool JoinReceipt(const QString& base, const QByteArray& receipt, QStringList& lines, QString& failure);
    // Finishes a telegram a crash left as base + ".rcv": joined without a
    // receipt, or, where the join was done but the ".rcv" not yet removed, only
    // removed. False, with the reason, when the files could not be finished.
    bool FinishReceived(const QString& base, QString& failure);
    // Puts what was written since the last call on the disk, files and folders;
    // whatever says that they were received is stored only after this.
    [[nodiscard]] platform::Outcome SyncWritten() { return m_unsynced.sync(); }
    // What was written since the last call, to be synced elsewhere (another thread).
    platform::SyncBatch TakeWritten() { return std::exchange(m_unsynced, {}); }
    // A batch taken that could not be synced: it goes with the next sync.
    void KeepUnsynced(platform::SyncBatch batch) { m_unsynced.merge(std::move(batch)); }

private:
    QByteArray withoutMarkers(const QByteArray& text) const;
    bool moveOrAppend(const QString& from, const QString& to, bool unicode, QString& failure);
    // The raw copy beside base's ".rcv" joins base's ".tlg".
    void finishRawCopy(const QString& base);
    bool appendInPlace(const QString& path, const QByteArray& bytes, bool truncate, QString& failure);

    const _tlg_config& m_config;
    platform::SyncBatch m_unsynced;
};

// The raw line copy written beside a received file: path + "tlg" (".rcvtlg"
// while the receipt is awaited, ".tlg" once it is joined, ".SSStlg" beside a
// centre's "ССС" message). No list shows such a copy as a telegram.
QString RawCopyPath(const QString& path);
bool IsRawCopyName(const QString& name);

// Puts the address, the text and the signature of a received telegram (code
// page 866) on lines of their own; a text of another shape comes back unchanged.
QByteArray ReformatReceivedTelegram(const QByteArray& text);

// A queued telegram is taken with 1 to 4999 characters; at most this much is read.
inline constexpr qsizetype kMaxQueuedText = 5000;
inline constexpr qsizetype kQueuedReadLimit = 6144;
// Reads a queued telegram into line text (code page 866): an 8-bit file in code
// page 1251 or, when ansi is off, a list of lines (UTF-16 or 8-bit), each line
// ending in CR LF. A text marked as UTF-8 (or big-endian UTF-16 in the Unicode
// mode) is read as such. False, with oemText empty, when it cannot be read or its
// size or first bytes do not fit; refused then says why a file was not even read
// (another kind of file, a link, one far too large), why why a marked text was
// refused (a broken sequence, a character the 8-bit mode has no place for).
// raw receives the file's bytes as read.
bool ReadQueuedTelegram(const QString& path, bool ansi, QByteArray& oemText, platform::Refusal* refused = nullptr,
                        QString* why = nullptr, QByteArray* raw = nullptr);
// The same reading of a file's bytes: what the line gets of them, or false with
// why saying what is refused (empty where the bytes are simply no telegram).
bool DecodeQueuedTelegram(QByteArray bytes, bool ansi, QByteArray& oemText, QString* why = nullptr);

// A telegram the centre counted is first renamed within the outgoing folder to a
// dot-name, "." + name + extension (".NNN" or ".SSS"), which no scan takes, and
// then moved into its day folder. A marker left in the outgoing folder is a move
// that failed: the telegram is sent and must never be queued again.
// The markers are made only from a queued telegram's name ("<day>q<nnn>" or
// "<day>u<nnn>") and carry the program's mark (platform::renameToMarker): a user's
// own dot-name of that shape is no marker where the mark could have been set.
QString SentMarkerName(const QString& name, const QString& extension);
bool IsQueuedTelegramName(const QString& name);
bool IsSentMarkerName(const QString& name);
// Whether marker in folder (a name of a marker's shape) is the program's own.
bool IsOwnMarker(const QString& folder, const QString& marker);
// Moves the marker to outgoingFolder + day + "/" + the name without its dot,
// making the day folder when missing and never replacing a file; target
// receives the new path.
platform::RenameOutcome MoveSentMarker(const QString& outgoingFolder, const QString& day, const QString& marker, QString& target);
// Moves from to dayFolder + name, making the day folder when missing and never
// replacing a file; the day folder is entered without following a link, so a
// link there (put before or during the move) is refused, never moved through.
platform::RenameOutcome MoveIntoDayFolder(const QString& from, const QString& dayFolder, const QString& name);

// A telegram is renamed within the outgoing folder to its on-line marker, "." +
// name + ".line" + the channel number it goes out with ("SSS" for a
// service-to-service message, number -1), before its first byte goes on the
// line. A marker left by a crash is never queued again as it is: the centre's
// counters decide whether the telegram arrived.
QString LineMarkerName(const QString& name, int number);
// The queued name and the channel number of an on-line marker; false for any other name.
bool ParseLineMarker(const QString& marker, QString& name, int& number);

// The lines of a text as a list of lines reads them: CR, LF or CR LF end a line.
QStringList textLines(const QString& text);

} // namespace vorlink
