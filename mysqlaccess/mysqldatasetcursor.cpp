// The dataset's cursor: record buffers, reading records for navigation, record
// numbers, bookmarks and the start and end of an edit.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace mysqlaccess {
namespace {

// Moving to the last record of an incremental result reads all that is left.
constexpr qint64 kFetchEverything = std::numeric_limits<qint32>::max();
// The cursor of an incremental result reads this many rows ahead when it needs
// more: one call off the window's thread for a piece, not for every row.
constexpr qint64 kCursorPiece = 256;

} // namespace

std::unique_ptr<TRecordBuffer> TMySQLDatasetBase::AllocRecordBuffer()
{
    // Browsing points the buffer at a stored row; only a new record gets a row of its own.
    auto buffer = std::make_unique<TRecInfo>();
    ClearCalcFields(*buffer);
    return buffer;
}

qint64 TMySQLDatasetBase::GetRecordCount() const
{
    if (!m_recordsExist)
        return 0;
    const qint64 stored = StoredRowCount();
    return (m_resultType == rtLocal || m_endOfRows) ? stored : stored + 1;
}

void TMySQLDatasetBase::InternalFirst()
{
    m_currentIndex = -1;
}

void TMySQLDatasetBase::InternalLast()
{
    if (m_resultType == rtIncremental && !m_endOfRows)
        m_currentIndex = kFetchEverything;
    else
        m_currentIndex = StoredRowCount();
}

TGetResult TMySQLDatasetBase::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck)
{
    if (GetRecordCount() < 1)
        return grEOF;
    if (m_currentIndex == kFetchEverything)
        FetchAll();
    else if (m_currentIndex >= StoredRowCount() - 1 && !m_endOfRows)
        FetchRows(std::max(m_currentIndex - StoredRowCount() + 2, kCursorPiece));
    if (m_currentIndex > StoredRowCount())
        m_currentIndex = StoredRowCount();
    TGetResult result = grOK;
    switch (mode) {
    case gmCurrent:
        if (m_currentIndex < 0 || m_currentIndex >= StoredRowCount())
            result = grError;
        break;
    case gmNext:
        if (m_currentIndex < GetRecordCount() - 1)
            ++m_currentIndex;
        else
            result = grEOF;
        break;
    case gmPrior:
        if (m_currentIndex > 0)
            --m_currentIndex;
        else
            result = grBOF;
        break;
    }
    if (result == grError && doCheck)
        throw EDatabaseError(QStringLiteral("No Records"));
    if (result != grOK)
        return result;
    auto& record = static_cast<TRecInfo&>(buffer);
    record.setView(m_records.at(size_t(m_currentIndex)));
    record.Bookmark = m_currentIndex;
    record.bookmarkFlag = bfCurrent;
    return grOK;
}

qint64 TMySQLDatasetBase::GetRecNo() const
{
    const auto* buffer = static_cast<const TRecInfo*>(ActiveBuffer());
    return buffer ? buffer->Bookmark : -1;
}

void TMySQLDatasetBase::SetRecNoInternal(qint64 value)
{
    CheckBrowseMode();
    if (value == GetRecNo())
        return;
    if (BeforeScroll)
        BeforeScroll(*this);
    m_currentIndex = value;
    ResyncAfterMove();
    if (AfterScroll)
        AfterScroll(*this);
}

void TMySQLDatasetBase::InternalSetToRecord(TRecordBuffer& buffer)
{
    m_currentIndex = static_cast<TRecInfo&>(buffer).Bookmark;
}

TBookmark TMySQLDatasetBase::GetBookmarkData(const TRecordBuffer& buffer) const
{
    TBookmark bookmark(sizeof(qint64), Qt::Uninitialized);
    qToLittleEndian<qint64>(static_cast<const TRecInfo&>(buffer).Bookmark, bookmark.data());
    return bookmark;
}

void TMySQLDatasetBase::InternalGotoBookmark(const TBookmark& bookmark)
{
    m_currentIndex = qFromLittleEndian<qint64>(bookmark.constData());
}

bool TMySQLDatasetBase::BookmarkValid(const TBookmark& bookmark) const
{
    if (bookmark.size() != sizeof(qint64) || !m_recordsExist)
        return false;
    const qint64 index = qFromLittleEndian<qint64>(bookmark.constData());
    return index >= 0 && index < StoredRowCount();
}

int TMySQLDatasetBase::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    if (!BookmarkValid(a))
        return -1;
    if (!BookmarkValid(b))
        return 1;
    const qint64 x = qFromLittleEndian<qint64>(a.constData());
    const qint64 y = qFromLittleEndian<qint64>(b.constData());
    return x == y ? 0 : (x > y ? 1 : -1);
}

qint64 TMySQLDatasetBase::InsertRowIndex() const
{
    const TRecordBuffer* buffer = ActiveBuffer();
    if (State() != dsInsert || !buffer)
        return -1;
    // The same place InternalAddRecord puts the row: before the record that was
    // current, or after the last one when appending.
    if (buffer->bookmarkFlag == bfEOF || m_currentIndex < 0 || m_currentIndex >= StoredRowCount())
        return StoredRowCount();
    return m_currentIndex;
}

RowView TMySQLDatasetBase::GetRow(qint64 index) const
{
    if (index < 0 || index >= StoredRowCount())
        return {};
    return m_records.at(size_t(index));
}

void TMySQLDatasetBase::InternalEdit()
{
    const auto* buffer = static_cast<const TRecInfo*>(ActiveBuffer());
    m_oldRecord = buffer ? std::optional<RowBlock>(RowBlock(buffer->row())) : std::nullopt;
}

void TMySQLDatasetBase::InternalCancel()
{
    if (m_oldRecord && m_currentIndex >= 0 && m_currentIndex < StoredRowCount()) {
        RowBlock row(m_records.at(size_t(m_currentIndex)));
        const RowView old = m_oldRecord->view();
        for (int i = 0; i < FieldInfoCount(); ++i) {
            if (!m_fieldInfos[size_t(i)]->Modified)
                continue;
            m_fieldInfos[size_t(i)]->Modified = false;
            row = row.withValue(i, old.valueOrNull(i));
        }
        m_records.replace(size_t(m_currentIndex), row.view());
    }
    // A cancelled insert leaves no marks for the next edit either.
    clearModified();
    m_oldRecord.reset();
}

} // namespace mysqlaccess
