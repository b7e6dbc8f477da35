/*
 * Runs the dataset's state machine and its one-record cursor over virtual hooks (Internal*,
 * GetRecord) that a derived dataset supplies. SetActive opens and closes the cursor between the
 * Before and After events. First, Last, MoveBy and GotoBookmark move the hook's cursor and then
 * read the row shown through readInto, which rotates an active and a spare buffer. Edit, Insert,
 * Append, Post, Cancel and Delete move m_state among dsBrowse, dsEdit and dsInsert. Every change
 * reaches the followers through DataEvent, which holds most events back while controls are
 * disabled.
 */
#include "mysqlaccess/dataset/dataset.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/utils/mysqlstrutils.h"

#include <algorithm>

namespace mysqlaccess {
namespace {

void fire(const TDataSet::Event& event, TDataSet& dataSet)
{
    if (event)
        event(dataSet);
}

} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // The links see their dataset go inactive and then gone.
    const std::vector<DataSetFollower*> followers = m_followers;
    for (DataSetFollower* follower : followers)
        follower->DataSetDestroyed();
}

void TDataSet::RemoveFollower(DataSetFollower* follower)
{
    std::erase(m_followers, follower);
}

void TDataSet::CloseBeforeDestruction()
{
    // Exceptions from closing, including those of the BeforeClose and AfterClose handlers, end
    // here.
    try {
        SetActive(false);
    } catch (...) {
        // A destructor has nobody to tell.
    }
}

void TDataSet::checkActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::SetActive(bool value)
{
    // Opening an open dataset or closing a closed one returns at once, with no events.
    if (value == Active())
        return;
    if (value) {
        fire(BeforeOpen, *this);
        openCursor();
        fire(AfterOpen, *this);
    } else {
        fire(BeforeClose, *this);
        // A pending edit or insert is cancelled, not posted, so closing drops unsaved changes.
        if (m_state == dsEdit || m_state == dsInsert)
            Cancel();
        closeCursor();
        fire(AfterClose, *this);
    }
}

void TDataSet::openCursor()
{
    try {
        InternalOpen();
        m_state = dsBrowse;
        InternalFirst();
        m_bof = true;
        // An empty result makes the first read fail: the record is cleared, and both bof and eof
        // stay true.
        m_eof = !readInto(gmNext);
        if (m_eof)
            clearRecord();
    } catch (...) {
        // Any failure sets the state back to inactive, closes the cursor only if the hook reports
        // it open, and rethrows; deUpdateState is sent only on success.
        m_state = dsInactive;
        if (IsCursorOpen())
            InternalClose();
        clearRecord();
        throw;
    }
    DataEvent(deUpdateState);
}

void TDataSet::closeCursor()
{
    InternalClose();
    m_state = dsInactive;
    clearRecord();
    m_saved.reset();
    DataEvent(deUpdateState);
}

void TDataSet::clearRecord()
{
    m_active.reset();
    m_spare.reset();
    m_hasRecord = false;
    m_bof = m_eof = true;
}

bool TDataSet::readInto(TGetMode mode)
{
    // The buffer of the record shown before is used again for the next one: moving
    // through a million rows then allocates nothing.
    std::unique_ptr<TRecordBuffer> buffer = m_spare ? std::move(m_spare) : AllocRecordBuffer();
    if (GetRecord(*buffer, mode, false) != grOK) {
        // A failed read hands the buffer back as spare and leaves m_active alone, so the row shown
        // stays as it was.
        m_spare = std::move(buffer);
        return false;
    }
    CalculateFields(*buffer);
    // After reading row 1 and then row 2, m_active holds row 2 and m_spare holds row 1's buffer,
    // which the next read overwrites.
    m_spare = std::move(m_active);
    m_active = std::move(buffer);
    m_hasRecord = true;
    return true;
}

void TDataSet::First()
{
    CheckBrowseMode();
    fire(BeforeScroll, *this);
    // InternalFirst followed by a gmNext read fetches the first row, as in openCursor; Last
    // mirrors it with InternalLast and gmPrior.
    InternalFirst();
    if (readInto(gmNext)) {
        m_bof = true;
        m_eof = false;
    } else {
        clearRecord();
    }
    DataEvent(deDataSetChange);
    fire(AfterScroll, *this);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    fire(BeforeScroll, *this);
    InternalLast();
    if (readInto(gmPrior)) {
        m_eof = true;
        m_bof = false;
    } else {
        clearRecord();
    }
    DataEvent(deDataSetChange);
    fire(AfterScroll, *this);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    // Returns the signed count of rows actually moved: MoveBy(5) with three rows after the current
    // one returns 3 and sets eof. A zero distance, or one toward an end already reached, returns 0
    // without scroll events.
    CheckBrowseMode();
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    fire(BeforeScroll, *this);
    int moved = 0;
    while (moved != distance) {
        const bool forward = distance > 0;
        // Each step starts from the shown record, so the next or prior row is taken relative to
        // it.
        if (m_hasRecord)
            InternalSetToRecord(*m_active);
        // A failed step keeps the last row shown and flags that end; a successful one clears the
        // flag of the opposite end.
        if (!readInto(forward ? gmNext : gmPrior)) {
            (forward ? m_eof : m_bof) = true;
            break;
        }
        (forward ? m_bof : m_eof) = false;
        moved += forward ? 1 : -1;
    }
    DataEvent(deDataSetScroll);
    fire(AfterScroll, *this);
    return moved;
}

void TDataSet::Resync()
{
    if (!IsCursorOpen())
        return;
    if (m_hasRecord)
        InternalSetToRecord(*m_active);
    // Shows the same record again if it can, else the next, else the prior, so a deleted row gives
    // way to its follower or, at the end, its predecessor. Resync sends no event itself; its
    // callers do.
    if (readInto(gmCurrent) || readInto(gmNext) || readInto(gmPrior))
        m_bof = m_eof = false;
    else
        clearRecord();
}

void TDataSet::ResyncAfterMove(TDataEvent event)
{
    // The caller has already placed the hook's cursor; if its current row cannot be read, Resync
    // is the fallback.
    if (readInto(gmCurrent))
        m_bof = m_eof = false;
    else
        Resync();
    DataEvent(event);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    InternalRefresh();
    Resync();
    DataEvent(deDataSetChange);
}

void TDataSet::CheckBrowseMode()
{
    checkActive();
    // Followers hear deCheckBrowseMode, which DataEvent passes even while controls are disabled,
    // before a pending edit or insert is posted.
    DataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
}

// Every step that changes rows asks here first, so that a read-only dataset refuses
// them all alike.
void TDataSet::checkCanModify() const
{
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::Edit()
{
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    checkActive();
    checkCanModify();
    // On a dataset reported empty, Edit becomes Append.
    if (IsEmpty()) {
        Append();
        return;
    }
    CheckBrowseMode();
    fire(BeforeEdit, *this);
    InternalEdit();
    SetState(dsEdit);
    DataEvent(deRecordChange);
    fire(AfterEdit, *this);
}

void TDataSet::Insert()
{
    beginInsert(false);
}

void TDataSet::Append()
{
    beginInsert(true);
}

void TDataSet::beginInsert(bool append)
{
    CheckBrowseMode();
    checkCanModify();
    fire(BeforeInsert, *this);
    // Append positions the hook at the end, Insert at the record shown.
    if (append)
        InternalLast();
    else if (m_hasRecord)
        InternalSetToRecord(*m_active);
    // The record shown before is kept in m_saved so that Cancel can show it again; the new record
    // gets a buffer of its own.
    m_saved = m_hasRecord ? std::move(m_active) : nullptr;
    std::unique_ptr<TRecordBuffer> buffer = AllocRecordBuffer();
    ClearCalcFields(*buffer);
    InternalInitRecord(*buffer);
    buffer->bookmarkFlag = append ? bfEOF : bfInserted;
    m_active = std::move(buffer);
    m_hasRecord = true;
    InternalInsert();
    SetState(dsInsert);
    fire(OnNewRecord, *this);
    DataEvent(deDataSetChange);
    fire(AfterInsert, *this);
}

void TDataSet::Post()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    checkCanModify();
    DataEvent(deUpdateRecord);
    fire(BeforePost, *this);
    const bool inserting = m_state == dsInsert;
    // Runs before SetState, so a throwing hook leaves the dataset in edit or insert state with its
    // changes.
    InternalPost();
    SetState(dsBrowse);
    m_saved.reset();
    // A posted insert stays shown if it can be read back at the cursor; an edit, or an insert that
    // cannot be read back, goes through Resync.
    if (!inserting || !readInto(gmCurrent))
        Resync();
    DataEvent(deDataSetChange);
    fire(AfterPost, *this);
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    fire(BeforeCancel, *this);
    const bool inserting = m_state == dsInsert;
    InternalCancel();
    SetState(dsBrowse);
    // Cancelling an insert brings back the record saved by beginInsert; with none saved, no record
    // is shown unless Resync finds one.
    if (inserting) {
        m_hasRecord = m_saved != nullptr;
        m_active = std::move(m_saved);
    }
    Resync();
    DataEvent(deDataSetChange);
    fire(AfterCancel, *this);
}

void TDataSet::Delete()
{
    checkActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    checkCanModify();
    if (IsEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    CheckBrowseMode();
    fire(BeforeDelete, *this);
    // The hook's cursor is put on the shown record so that InternalDelete removes that one; Resync
    // then shows its neighbour.
    InternalSetToRecord(*m_active);
    InternalDelete();
    SetState(dsBrowse);
    Resync();
    DataEvent(deDataSetChange);
    fire(AfterDelete, *this);
}

void TDataSet::InternalPost()
{
    // Base hooks refuse; a dataset that writes or deletes overrides InternalPost and
    // InternalDelete.
    throw EDatabaseError(QStringLiteral("This dataset cannot write changes back"));
}

void TDataSet::InternalDelete()
{
    throw EDatabaseError(QStringLiteral("This dataset cannot delete records"));
}

TField* TDataSet::FindField(const QString& name) const
{
    for (const auto& field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* field = FindField(name);
    if (!field)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

std::vector<TField*> TDataSet::GetFieldList(const QString& names) const
{
    std::vector<TField*> fields;
    // Names are split on semicolons and trimmed, with empty entries skipped: "id; name;;" gives
    // two fields. Any unknown name throws, and no list is returned.
    for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(FieldByName(name.trimmed()));
    return fields;
}

TField* TDataSet::AddField(std::unique_ptr<TField> field)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    field->SetStore(this);
    m_fields.push_back(std::move(field));
    return m_fields.back().get();
}

std::unique_ptr<TField> TDataSet::CreateFieldFor(const TFieldDef& def)
{
    switch (def.dataType) {
    case ftString:
        return std::make_unique<TStringField>();
    case ftBlob:
        return std::make_unique<TBlobField>();
    case ftMemo:
        return std::make_unique<TMemoField>();
    default:
        return std::make_unique<TField>(def.dataType);
    }
}

void TDataSet::CreateFields()
{
    // Any existing field, such as one added through AddField, stops default creation.
    // m_defaultFields lets DestroyDefaultFields remove these fields and lets BindFields take their
    // type from the definition.
    if (!m_fields.empty())
        return;
    m_defaultFields = true;
    for (const TFieldDef& def : m_fieldDefs) {
        std::unique_ptr<TField> field = CreateFieldFor(def);
        field->SetDataType(def.dataType);
        field->SetFieldName(def.name);
        field->SetSize(def.size);
        field->SetStore(this);
        m_fields.push_back(std::move(field));
    }
}

void TDataSet::BindFields(bool binding)
{
    // Calculated fields get consecutive offsets 0, 1, 2 into calcValues, and m_calcFieldCount ends
    // as their count, which sizes ClearCalcFields. Unbinding zeroes FieldNo of data fields only.
    m_calcFieldCount = 0;
    for (const auto& field : m_fields) {
        if (!binding) {
            if (!field->IsCalculated())
                field->SetFieldNo(0);
            continue;
        }
        if (field->IsCalculated()) {
            field->SetOffset(m_calcFieldCount++);
            continue;
        }
        const auto def = std::find_if(m_fieldDefs.begin(), m_fieldDefs.end(), [&](const TFieldDef& d) {
            return d.name.compare(field->FieldName(), Qt::CaseInsensitive) == 0;
        });
        if (def == m_fieldDefs.end())
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(field->FieldName()));
        field->SetFieldNo(def->fieldNo);
        field->SetReadOnly(field->ReadOnly() || def->readOnly);
        field->SetRequired(def->required);
        if (def->internalCalc)
            field->SetFieldKind(fkInternalCalc);
        if (m_defaultFields)
            field->SetDataType(def->dataType);
    }
}

void TDataSet::DestroyDefaultFields()
{
    if (m_defaultFields) {
        m_fields.clear();
        m_defaultFields = false;
    }
}

void TDataSet::ClearCalcFields(TRecordBuffer& buffer)
{
    buffer.calcValues.assign(static_cast<size_t>(m_calcFieldCount), QVariant());
}

void TDataSet::CalculateFields(TRecordBuffer& buffer)
{
    if (m_calcFieldCount == 0)
        return;
    // While OnCalcFields runs, the state is dsCalcFields and m_calcBuffer points at the record
    // being filled; both are restored whether the handler returns or throws.
    const TDataSetState previous = m_state;
    m_calcBuffer = &buffer;
    ClearCalcFields(buffer);
    m_state = dsCalcFields;
    try {
        fire(OnCalcFields, *this);
    } catch (...) {
        m_state = previous;
        m_calcBuffer = nullptr;
        throw;
    }
    m_state = previous;
    m_calcBuffer = nullptr;
}

void TDataSet::SetState(TDataSetState state)
{
    // Changing state clears m_modified and sends deUpdateState; setting the same state does
    // nothing.
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    DataEvent(deUpdateState);
}

TBookmark TDataSet::GetBookmark()
{
    return m_hasRecord ? GetBookmarkData(*m_active) : TBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckBrowseMode();
    if (!BookmarkValid(bookmark))
        throw EDatabaseError(QStringLiteral("Record not found"));
    fire(BeforeScroll, *this);
    InternalGotoBookmark(bookmark);
    ResyncAfterMove();
    fire(AfterScroll, *this);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    return !bookmark.isEmpty();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    return a == b ? 0 : (a < b ? -1 : 1);
}

void TDataSet::DisableControls()
{
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    // Calls nest: after two DisableControls calls, only the second EnableControls replays a held
    // change, as one deDataSetChange. Surplus calls at zero do nothing.
    if (m_disableCount > 0 && --m_disableCount == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        DataEvent(deDataSetChange);
    }
}

void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    if (event == deFieldChange && (m_state == dsEdit || m_state == dsInsert))
        m_modified = true;
    // While controls are disabled, every event except deUpdateState, deCheckBrowseMode and
    // deUpdateRecord is dropped and remembered as one flag. Field changes still mark the record
    // modified.
    if (m_disableCount > 0 && event != deUpdateState && event != deCheckBrowseMode && event != deUpdateRecord) {
        m_changedWhileDisabled = true;
        return;
    }
    const std::vector<DataSetFollower*> followers = m_followers;
    for (DataSetFollower* follower : followers)
        follower->DataEvent(event, field);
}

bool TDataSet::Locate(const QString& /*keyFields*/, const QVariant& /*keyValues*/, TLocateOptions /*options*/)
{
    throw EDatabaseError(QStringLiteral("This dataset cannot search records"));
}

QVariant TDataSet::Lookup(const QString& /*keyFields*/, const QVariant& /*keyValues*/, const QString& /*resultFields*/)
{
    throw EDatabaseError(QStringLiteral("This dataset cannot search records"));
}

bool TDataSet::GetFieldText(TField* field, QString* text)
{
    QVariant value;
    // Returns false when the field holds no data, leaving the text untouched; a null text only
    // tests for data.
    if (!GetFieldData(field, &value))
        return false;
    if (!text)
        return true;
    switch (field->DataType()) {
    case ftFloat:
        *text = FloatToStrDot(value.toDouble());
        break;
    case ftDate:
        *text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case ftTime:
        *text = value.toTime().toString(QStringLiteral("hh:mm:ss"));
        break;
    case ftDateTime:
        *text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        break;
    case ftBlob:
        // Bytes one to one, so the text writes back unchanged.
        *text = QString::fromLatin1(value.toByteArray());
        break;
    default:
        *text = value.toString();
        break;
    }
    return true;
}

bool TDataSet::GetRawFieldData(TField* field, QByteArray* buffer)
{
    QVariant value;
    if (!GetFieldData(field, &value))
        return false;
    // Byte-array values are copied as they are; any other value is turned into text and then into
    // UTF-8.
    if (buffer)
        *buffer = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return true;
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* /*field*/, TBlobStreamMode /*mode*/)
{
    throw EDatabaseError(QStringLiteral("This dataset has no BLOB streams"));
}

} // namespace mysqlaccess
