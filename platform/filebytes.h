#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace platform {

// What a file held, as platform's checked readers hand it out. It converts to
// nothing: a file's bytes become text only through platform/textencoding, which
// reads them as the encoding chosen or declared and refuses bytes that are no text
// of it by line and offset, where a conversion of Qt's would guess or put U+FFFD in
// their place. bytes() is for what takes them as bytes (binary data, a hash, a copy
// written elsewhere, a peer's own code page), and says so where it stands.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    const QByteArray& bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    FileBytes mid(qsizetype position, qsizetype length = -1) const { return FileBytes(m_bytes.mid(position, length)); }
    // The pieces between each separator byte, as QByteArray::split gives them.
    QList<FileBytes> split(char separator) const;

    bool operator==(const FileBytes& other) const = default;

private:
    QByteArray m_bytes;
};

} // namespace platform
