/*
 * Implements a field's value access. A TField holds no value and forwards each read and write to
 * its FieldStore, so without a store, reads give NULL or empty and writes throw. Writes are
 * checked in order (store, read-only, dataset state) before SetFieldData, and text input is first
 * converted by field type. BytesOfByteText turns text back into bytes, one character per byte.
 */
#include "mysqlaccess/dataset/field.h"

#include "mysqlaccess/databaseerror.h"
#include "platform/decimalinput.h"

namespace mysqlaccess {

TField::TField(TFieldType dataType)
    : m_dataType(dataType)
{
}

TField::~TField() = default;

bool TField::IsNull() const
{
    // A null buffer asks the store only for NULL-ness, and a field without a store counts as NULL.
    return !m_store || !m_store->GetFieldData(const_cast<TField*>(this), nullptr);
}

QVariant TField::Value() const
{
    return m_store ? m_store->GetFieldValue(const_cast<TField*>(this)) : QVariant();
}

void TField::SetValue(const QVariant& value)
{
    if (!m_store)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    // A read-only field can still be filled while the dataset computes calculated fields.
    if (m_readOnly && m_store->State() != dsCalcFields)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(m_fieldName));
    const TDataSetState state = m_store->State();
    if (state != dsEdit && state != dsInsert && state != dsCalcFields)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    // An invalid QVariant becomes a null buffer, which the store writes as NULL.
    m_store->SetFieldData(this, value.isValid() ? &value : nullptr);
}

QString TField::AsString() const
{
    QString text;
    // NULL and a missing store both give an empty string, so AsString cannot tell NULL from ''.
    if (!m_store || !m_store->GetFieldText(const_cast<TField*>(this), &text))
        return {};
    return text;
}

void TField::SetAsString(const QString& text)
{
    if (m_dataType == ftBlob)
        SetValue(BytesOfByteText(text, m_fieldName));
    else if (IsNumericField(m_dataType))
        SetValue(platform::decimalInputText(text)); // a comma means the same as a point
    else
        SetValue(text);
}

int TField::AsInteger() const
{
    return Value().toInt();
}

qint64 TField::AsLargeInt() const
{
    return Value().toLongLong();
}

double TField::AsFloat() const
{
    return Value().toDouble();
}

QDateTime TField::AsDateTime() const
{
    const QVariant value = Value();
    // Date-only and time-only values are widened to a UTC date-time. A date gets midnight, and a
    // time is placed on 1899-12-30, so 08:30 becomes 1899-12-30 08:30 UTC.
    if (m_dataType == ftDate)
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    if (m_dataType == ftTime)
        return QDateTime(QDate(1899, 12, 30), value.toTime(), Qt::UTC);
    return value.toDateTime();
}

QByteArray TField::AsBytes() const
{
    QByteArray bytes;
    if (m_store)
        m_store->GetRawFieldData(const_cast<TField*>(this), &bytes);
    return bytes;
}

QByteArray BytesOfByteText(const QString& text, const QString& fieldName)
{
    // A character above U+00FF throws rather than letting toLatin1 turn it into '?'. For example,
    // 'é' (U+00E9) passes as the byte 0xE9.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            throw EDatabaseError(QStringLiteral("'%1' in the value for field '%2' is no byte: give the bytes as 0x and hex "
                                                "digits.")
                                     .arg(c)
                                     .arg(fieldName));
    return text.toLatin1();
}

} // namespace mysqlaccess
