#pragma once

#include "mysqlaccess/dataset/dbtypes.h"
#include "mysqlaccess/dataset/field.h"
#include "mysqlaccess/dataset/stream.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace mysqlaccess {

// What follows a dataset's events (its data sources): the dataset knows them only
// through this, so that it needs nothing of the sources' header.
class DataSetFollower {
public:
    virtual ~DataSetFollower() = default;
    virtual void DataEvent(TDataEvent event, TField* field) = 0;
    // The dataset is being destroyed: forget it, then see it inactive.
    virtual void DataSetDestroyed() = 0;
};

// What a dataset keeps for one record it shows; subclasses add the row itself.
struct TRecordBuffer {
    virtual ~TRecordBuffer() = default;
    std::vector<QVariant> calcValues; // calculated fields, by their Offset
    TBookmarkFlag bookmarkFlag = bfCurrent;
};

// The dataset model the access layer's datasets build on: states, a cursor with
// Bof/Eof, fields and field definitions, bookmarks, data sources and their links,
// calculated fields and the before/after events. Subclasses supply the records
// through the Internal* operations and GetRecord.
class TDataSet : public FieldStore {
public:
    using Event = std::function<void(TDataSet&)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const override { return m_state; }
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_bof && m_eof; }

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    qint64 RecNo() const { return GetRecNo(); }
    void SetRecNo(qint64 value) { SetRecNoInternal(value); }
    qint64 RecordCount() const { return GetRecordCount(); }
    void Refresh();
    void Resync();

    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    bool CanModify() const { return GetCanModify(); }
    // A value of the record being edited or inserted was set since the edit began:
    // a grid leaving an untouched new row drops it instead of storing a blank one.
    bool Modified() const { return m_modified; }

    std::vector<TFieldDef>& FieldDefs() { return m_fieldDefs; }
    const std::vector<TFieldDef>& FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField* Fields(int index) const { return m_fields.at(static_cast<size_t>(index)).get(); }
    TField* FindField(const QString& name) const;
    // Raises "Field 'name' not found".
    TField* FieldByName(const QString& name) const;
    // The fields named in a ';'-separated list; raises for a missing one.
    std::vector<TField*> GetFieldList(const QString& names) const;
    // Persistent fields, added while the dataset is closed (calculated fields too).
    TField* AddField(std::unique_ptr<TField> field);
    bool DefaultFields() const { return m_defaultFields; }

    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    virtual bool BookmarkValid(const TBookmark& bookmark) const;
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool value) { SetFilteredInternal(value); }
    const QString& Filter() const { return m_filter; }
    void SetFilter(const QString& text) { SetFilterText(text); }

    virtual bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options);
    virtual QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // Field values of the current record; a null buffer only asks for NULL-ness.
    bool GetFieldData(TField* field, QVariant* buffer) override = 0;
    QVariant GetFieldValue(TField* field) override = 0;
    // The current record's value as text that writes back to the same value; false
    // for NULL. The default formats the typed value.
    bool GetFieldText(TField* field, QString* text) override;
    // A null buffer writes NULL.
    void SetFieldData(TField* field, const QVariant* buffer) override = 0;
    // The stored bytes of a value, whatever its type.
    bool GetRawFieldData(TField* field, QByteArray* buffer) override;
    TDataSet* StoreDataSet() override { return this; }
    virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

    TRecordBuffer* ActiveBuffer() const { return m_hasRecord ? m_active.get() : nullptr; }
    TRecordBuffer* CalcBuffer() const { return m_calcBuffer; }
    void DataEvent(TDataEvent event, TField* field = nullptr);
    void AddFollower(DataSetFollower* follower) { m_followers.push_back(follower); }
    void RemoveFollower(DataSetFollower* follower);

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeScroll, AfterScroll;
    Event BeforeEdit, AfterEdit, BeforeInsert, AfterInsert;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete;
    Event OnNewRecord, OnCalcFields;

protected:
    virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer() = 0;
    virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) = 0;
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalSetToRecord(TRecordBuffer& buffer) = 0;
    virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual TBookmark GetBookmarkData(const TRecordBuffer& buffer) const = 0;
    virtual qint64 GetRecordCount() const { return -1; }
    virtual qint64 GetRecNo() const { return -1; }
    virtual void SetRecNoInternal(qint64 /*value*/) {}
    virtual bool GetCanModify() const { return true; }
    virtual void SetFilteredInternal(bool value) { m_filtered = value; }
    virtual void SetFilterText(const QString& text) { m_filter = text; }
    virtual void ClearCalcFields(TRecordBuffer& buffer);
    virtual void InternalRefresh() {}
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalInitRecord(TRecordBuffer& /*buffer*/) {}
    virtual void InternalCancel() {}
    // Writing changes back belongs to the dataset that knows its storage.
    virtual void InternalPost();
    virtual void InternalDelete();
    virtual std::unique_ptr<TField> CreateFieldFor(const TFieldDef& def);

    // For subclasses: open/close the field list, compute calculated fields.
    void CreateFields();
    void BindFields(bool binding);
    void DestroyDefaultFields();
    void CalculateFields(TRecordBuffer& buffer);
    void SetState(TDataSetState state);
    int CalcFieldCount() const { return m_calcFieldCount; }
    bool HasRecord() const { return m_hasRecord; }
    // For SetRecNo: moves the shown record to where the cursor is. A plain move is a
    // scroll (the rows stay, grids keep their place); a caller whose stored rows
    // changed under the cursor says so with deDataSetChange.
    void ResyncAfterMove(TDataEvent event = deDataSetScroll);
    // A closing subclass destructor must close while its overrides still exist.
    void CloseBeforeDestruction();

private:
    void openCursor();
    void closeCursor();
    bool readInto(TGetMode mode);
    void clearRecord();
    void beginInsert(bool append);
    void endEdit();
    void checkActive() const;
    void checkCanModify() const;

    TDataSetState m_state = dsInactive;
    bool m_bof = true;
    bool m_eof = true;
    bool m_hasRecord = false;
    bool m_modified = false;
    bool m_defaultFields = false;
    bool m_filtered = false;
    QString m_filter;
    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
    int m_calcFieldCount = 0;
    std::unique_ptr<TRecordBuffer> m_active;
    std::unique_ptr<TRecordBuffer> m_spare; // for the next record read
    std::unique_ptr<TRecordBuffer> m_saved; // the record shown before an insert
    TRecordBuffer* m_calcBuffer = nullptr;
    std::vector<TFieldDef> m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<DataSetFollower*> m_followers;
};

} // namespace mysqlaccess
