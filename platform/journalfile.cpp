/*
 * Writes each journal line to its owned file as UTF-8 plus the chosen line end; a partial write
 * counts as failure.
 */
#include "platform/journalfile.h"

namespace platform {

JournalFile::JournalFile(std::unique_ptr<QFile> opened)
    : m_file(std::move(opened))
{
}

bool JournalFile::write(const JournalLine& line, LineEnd end)
{
    QByteArray bytes = line.text().toUtf8();
    bytes += end == LineEnd::CrLf ? QByteArrayView("\r\n") : QByteArrayView("\n");
    return m_file->write(bytes) == bytes.size();
}

} // namespace platform
