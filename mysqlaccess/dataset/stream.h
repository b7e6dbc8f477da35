#pragma once

#include <QtGlobal>

namespace mysqlaccess {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream as the BLOB editor and the dump engine use it.
class TStream {
public:
    virtual ~TStream() = default;
    virtual qint64 Read(char* buffer, qint64 count) = 0;
    virtual qint64 Write(const char* buffer, qint64 count) = 0;
    virtual qint64 Seek(qint64 offset, TSeekOrigin origin) = 0;
    virtual qint64 Size() const = 0;
    qint64 Position() const { return m_position; }

protected:
    qint64 m_position = 0;
};

} // namespace mysqlaccess
