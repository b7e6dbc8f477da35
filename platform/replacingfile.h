#pragma once

#include "platform/outcome.h"

#include <QByteArrayView>
#include <QString>

#include <span>

#include <sys/types.h>

namespace platform {

class SyncBatch;

// Whether the finished file may take the place of one that exists already.
enum class FileReplace { Replace, Never };
// The partial file's name: hidden beside a file the user keeps, or in plain view
// (file name + "." + suffix) for a work file that is never committed, so that one
// a killed run left in a shared folder is seen.
enum class PartialName { Hidden, Visible };
// Whether the writer reads the file again at once (a script replayed as soon as it
// is written): then a large file stays in the system's cache as it is written;
// otherwise what is on the disk leaves the cache on the way.
enum class ReadBack { Later, AtOnce };

// A file that is written beside its final name (the hidden name "." + file name +
// a random suffix, in the same folder) and takes the final name only when it is
// complete: a run that fails, stops or runs out of disk leaves the old file as it
// was, and the partial one is removed. The partial file is held locked while its
// run lives; opening one sweeps the partial files of the same name that killed
// runs left. Every failure keeps the system's reason
// ("No space left on device") for the message that names the file.
// A new file gets mode as the umask lets it; an existing one keeps its own, never
// more than mode. A link, a pipe, a device or a folder under the name is never
// replaced nor written through: open fails with the reason ("it is a pipe, not a
// file"), and what the link names stays as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(QString path, mode_t mode = 0666, PartialName partialName = PartialName::Hidden,
                           ReadBack readBack = ReadBack::Later);
    // Removes the partial file unless it was committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    [[nodiscard]] bool open();
    bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] bool write(QByteArrayView bytes);
    // The pieces one after another, in as few system calls as the system allows.
    [[nodiscard]] bool write(std::span<const QByteArrayView> pieces);
    // Flushed to the disk, then renamed to the final name; with FileReplace::Never
    // an existing file stays and the commit fails with EEXIST. Given a batch, the
    // flush is left to the batch's sync (the file joins it under its final name).
    [[nodiscard]] bool commit(FileReplace replace = FileReplace::Replace, SyncBatch* later = nullptr);
    void discard();

    const QString& path() const { return m_path; }
    const QString& temporaryPath() const { return m_temporaryPath; }
    qint64 size() const { return m_written; }
    // The reason of the first failure; empty while there was none.
    const QString& errorText() const { return m_errorText; }
    int errorNumber() const { return m_errorNumber; }
    // "<what> "<path>": <reason>", for the failure's message.
    QString failureText(const QString& what) const;
    // Done, or the reason of the first failure.
    Outcome outcome() const;

private:
    bool fail();
    void handOverWritten();

    QString m_path;
    mode_t m_mode;
    PartialName m_partialName;
    ReadBack m_readBack;
    QString m_temporaryPath;
    int m_fd = -1;
    qint64 m_written = 0;
    qint64 m_flushedUpTo = 0;
    qint64 m_uncachedUpTo = 0;
    QString m_errorText;
    int m_errorNumber = 0;
};

// Writes a whole file that way. With FileReplace::Never an existing file stays and
// the write fails with EEXIST. Given a batch, the flush is left to its sync.
Outcome replaceFile(const QString& path, QByteArrayView content, mode_t mode = 0666, FileReplace replace = FileReplace::Replace,
                    SyncBatch* later = nullptr);

} // namespace platform
