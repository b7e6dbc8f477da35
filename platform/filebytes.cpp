/*
 * Splits with QByteArray::split, moving each piece into a FileBytes of its own.
 */
#include "platform/filebytes.h"

namespace platform {

QList<FileBytes> FileBytes::split(char separator) const
{
    QList<FileBytes> pieces;
    for (QByteArray& piece : m_bytes.split(separator))
        pieces.append(FileBytes(std::move(piece)));
    return pieces;
}

} // namespace platform
