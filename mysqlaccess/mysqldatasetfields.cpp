// The string field and the BLOB stream of the dataset.
#include "common/commatext/commatext.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"

#include <algorithm>
#include <cstring>

namespace mysqlaccess {

// A nonzero string type from the dataset replaces the cached one; zero keeps the value already
// held.
TMySQLStringTypes TMySQLStringField::StringType()
{
    if (auto* dataSet = dynamic_cast<TMySQLDatasetBase*>(DataSet())) {
        if (const int type = dataSet->GetFieldStringType(this))
            m_stringType = static_cast<TMySQLStringTypes>(type);
    }
    return m_stringType;
}

const QStringList& TMySQLStringField::StringValues()
{
    // A nonempty value list from the dataset is split as comma text and cached; an empty one
    // returns the cached list unchanged.
    if (auto* dataSet = dynamic_cast<TMySQLDatasetBase*>(DataSet())) {
        const QString values = dataSet->GetFieldStringValues(this);
        if (!values.isEmpty())
            m_stringValues = common::splitCommaText(values);
    }
    return m_stringValues;
}

void TMySQLStringField::SetStringValues(const QStringList& values)
{
    if (values != m_stringValues)
        m_stringValues = values;
}

TMySQLBlobStream::TMySQLBlobStream(TField* field, TBlobStreamMode mode)
    : m_field(field)
    , m_dataSet(dynamic_cast<TMySQLDatasetBase*>(field->DataSet()))
    , m_mode(mode)
{
    // Without a dataset or an active record buffer the stream stays unopened, so Size and Read
    // return zero and the destructor stores nothing.
    if (!m_dataSet || !m_dataSet->GetActiveRecBuf(m_buffer))
        return;
    if (mode != bmRead) {
        if (m_field->ReadOnly())
            throw EDatabaseError(QStringLiteral("Field is readonly"));
        const TDataSetState state = m_dataSet->State();
        if (state != dsEdit && state != dsInsert)
            throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
        // Writing always goes through the record buffer, the one StoreEditedValue later takes the
        // value from.
        m_useBuffer = true;
    } else {
        // A read uses the buffer only when it is the active one; otherwise data comes from the
        // stored row at the current record number.
        m_useBuffer = m_buffer == m_dataSet->ActiveBuffer();
    }
    m_opened = true;
    // bmWrite starts from an empty value; other write modes keep the existing bytes.
    if (mode == bmWrite)
        Truncate();
}

TMySQLBlobStream::~TMySQLBlobStream()
{
    // Storing, the Modified mark and the field-change event happen once, here, and only after a
    // Write or Truncate.
    if (!m_opened || !m_modified)
        return;
    try {
        m_dataSet->StoreEditedValue(m_field, m_buffer);
        if (TFieldInfo* info = m_dataSet->FieldInfoOf(m_field))
            info->Modified = true;
        m_dataSet->DataEvent(deFieldChange, m_field);
    } catch (...) {
        // A destructor cannot pass it on; the value itself is stored already.
    }
}

QByteArray TMySQLBlobStream::data() const
{
    if (m_useBuffer)
        return m_dataSet->GetBlobData(m_field, m_buffer);
    const qint64 count = m_dataSet->StoredRowCount();
    if (count == 0)
        return {};
    // The clamp keeps the index in range, e.g. RecNo -1 with 5 rows reads row 0; FieldNo counts
    // from 1, row columns from 0.
    const qint64 index = std::clamp<qint64>(m_dataSet->RecNo(), 0, count - 1);
    return m_dataSet->GetRow(index).value(m_field->FieldNo() - 1).toByteArray();
}

qint64 TMySQLBlobStream::Size() const
{
    return m_opened ? data().size() : 0;
}

qint64 TMySQLBlobStream::Read(char* buffer, qint64 count)
{
    // A seek may go before the start; nothing lies there.
    if (!m_opened || m_position < 0)
        return 0;
    const QByteArray bytes = data();
    // The count is cut to the bytes left, e.g. position 8 in 10 bytes asked for 5 copies 2.
    count = std::min(count, qint64(bytes.size()) - m_position);
    if (count <= 0)
        return count;
    std::memcpy(buffer, bytes.constData() + m_position, size_t(count));
    m_position += count;
    return count;
}

qint64 TMySQLBlobStream::Write(const char* buffer, qint64 count)
{
    if (!writable() || count <= 0 || m_position < 0)
        return 0;
    QByteArray bytes = data();
    // Writing past the end fills the gap with zero bytes, e.g. position 10 on 4 bytes with count 2
    // gives 12 bytes.
    if (bytes.size() < m_position + count)
        bytes.resize(m_position + count, '\0');
    std::memcpy(bytes.data() + m_position, buffer, size_t(count));
    // Each write copies the whole value, changes it and stores all of it back into the buffer.
    m_dataSet->SetBlobData(m_field, m_buffer, bytes, false);
    m_position += count;
    m_modified = true;
    return count;
}

qint64 TMySQLBlobStream::Seek(qint64 offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning:
        m_position = offset;
        break;
    case soCurrent:
        m_position += offset;
        break;
    case soEnd:
        // No position is rejected here, negative ones included; Read and Write do nothing while it
        // is negative.
        m_position = Size() + offset;
        break;
    }
    return m_position;
}

void TMySQLBlobStream::Truncate()
{
    if (!writable())
        return;
    m_dataSet->SetBlobData(m_field, m_buffer, QByteArray(), false);
    m_modified = true;
}

} // namespace mysqlaccess
