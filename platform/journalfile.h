#pragma once

#include "platform/journaltext.h"

#include <QFile>
#include <QString>

#include <memory>

namespace platform {

// A journal kept in a file of its own, written in UTF-8: the file it is handed
// is reachable only through here, and its one write takes a journal line, so
// nothing else writes into it and nothing written starts a line of its own.
class JournalFile {
public:
    // An open file, taken over.
    explicit JournalFile(std::unique_ptr<QFile> opened);
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    bool isOpen() const { return m_file->isOpen(); }
    // False when the line is not wholly written (errorString tells why).
    [[nodiscard]] bool write(const JournalLine& line, LineEnd end);
    [[nodiscard]] bool flush() { return m_file->flush(); }
    void close() { m_file->close(); }
    QString errorString() const { return m_file->errorString(); }

private:
    std::unique_ptr<QFile> m_file;
};

} // namespace platform
