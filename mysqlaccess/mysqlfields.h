#pragma once

#include "mysqlaccess/dataset/field.h"
#include "mysqlaccess/dataset/stream.h"

#include <QStringList>

namespace mysqlaccess {

class TMySQLDatasetBase;
struct TRecInfo;

enum TMySQLStringTypes { stNone, stNormal, stEnum, stSet };

// The field of string columns; knows whether its column is an ENUM or a SET and
// the members the column allows.
class TMySQLStringField : public TStringField {
public:
    TMySQLStringField() = default;

    TMySQLStringTypes StringType();
    void SetStringType(TMySQLStringTypes type) { m_stringType = type; }
    const QStringList& StringValues();
    void SetStringValues(const QStringList& values);
    bool CheckTypeSize(int /*size*/) const override { return true; }

private:
    TMySQLStringTypes m_stringType = stNormal;
    QStringList m_stringValues;
};

// Reads and writes the bytes of a BLOB or memo field of the current record.
class TMySQLBlobStream : public TStream {
public:
    TMySQLBlobStream(TField* field, TBlobStreamMode mode);
    ~TMySQLBlobStream() override;

    qint64 Read(char* buffer, qint64 count) override;
    qint64 Write(const char* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    qint64 Size() const override;
    void Truncate();

private:
    QByteArray data() const;
    bool writable() const { return m_opened && m_useBuffer && m_mode != bmRead; }

    TField* m_field;
    TMySQLDatasetBase* m_dataSet;
    TRecInfo* m_buffer = nullptr;
    TBlobStreamMode m_mode;
    bool m_opened = false;
    bool m_modified = false;
    bool m_useBuffer = false;
};

} // namespace mysqlaccess
