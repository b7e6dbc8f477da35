#pragma once

#include "mysqlaccess/dataset/dbtypes.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

namespace mysqlaccess {

class TDataSet;
class TField;

// What a field reads and writes its values through: a field holds no value of its
// own. Its dataset is the one store; the field knows it only through this, so that
// the field needs nothing of the dataset's header.
class FieldStore {
public:
    virtual ~FieldStore() = default;
    virtual TDataSetState State() const = 0;
    // A null buffer only asks for NULL-ness; false for NULL.
    virtual bool GetFieldData(TField* field, QVariant* buffer) = 0;
    // The value itself, invalid for NULL: what Value reads, made where its caller
    // keeps it.
    virtual QVariant GetFieldValue(TField* field) = 0;
    virtual bool GetFieldText(TField* field, QString* text) = 0;
    // A null buffer writes NULL.
    virtual void SetFieldData(TField* field, const QVariant* buffer) = 0;
    virtual bool GetRawFieldData(TField* field, QByteArray* buffer) = 0;
    // The store as the dataset its users move and edit.
    virtual TDataSet* StoreDataSet() = 0;
};

struct TFieldDef {
    QString name;
    TFieldType dataType = ftUnknown;
    int size = 0;
    int fieldNo = 0; // position in the result, from 1
    bool required = false;
    bool readOnly = false;
    bool internalCalc = false;
};

// One column (or calculated value) of a dataset; the values live in the dataset's
// record buffers and are read and written through it. A NULL value is an invalid
// QVariant; dates and times carry no zone and come as Qt::UTC date-times.
class TField {
public:
    explicit TField(TFieldType dataType = ftUnknown);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name) { m_fieldName = name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    // 0 for a field that is no column of the result.
    int FieldNo() const { return m_fieldNo; }
    void SetFieldNo(int fieldNo) { m_fieldNo = fieldNo; }
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind kind) { m_fieldKind = kind; }
    bool IsCalculated() const { return m_fieldKind == fkCalculated || m_fieldKind == fkLookup; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool Required() const { return m_required; }
    void SetRequired(bool value) { m_required = value; }
    // Slot of a calculated field's value in the record's calculated block.
    int Offset() const { return m_offset; }
    void SetOffset(int offset) { m_offset = offset; }
    TDataSet* DataSet() const { return m_store ? m_store->StoreDataSet() : nullptr; }
    void SetStore(FieldStore* store) { m_store = store; }

    virtual bool IsBlob() const { return false; }
    virtual bool CheckTypeSize(int size) const { return size >= 0; }

    bool IsNull() const;
    QVariant Value() const;
    // An invalid QVariant writes NULL.
    void SetValue(const QVariant& value);
    void Clear() { SetValue(QVariant()); }
    QString AsString() const;
    void SetAsString(const QString& text);
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

private:
    QString m_fieldName;
    TFieldType m_dataType;
    int m_size = 0;
    int m_fieldNo = 0;
    TFieldKind m_fieldKind = fkData;
    bool m_readOnly = false;
    bool m_required = false;
    int m_offset = 0;
    FieldStore* m_store = nullptr;
};

class TStringField : public TField {
public:
    TStringField()
        : TField(ftString)
    {
    }
};

class TBlobField : public TField {
public:
    explicit TBlobField(TFieldType dataType = ftBlob)
        : TField(dataType)
    {
    }
    bool IsBlob() const override { return true; }
};

class TMemoField : public TBlobField {
public:
    TMemoField()
        : TBlobField(ftMemo)
    {
    }
};

// The bytes a bytes value's text carries, one character a byte (as AsString gives
// them); a character past U+00FF is no byte and is refused, naming the field,
// never written as '?'.
QByteArray BytesOfByteText(const QString& text, const QString& fieldName);

} // namespace mysqlaccess
