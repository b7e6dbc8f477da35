#pragma once

#include "mysqlaccess/client/mysqlclient.h"
#include "mysqlaccess/dataset/dataset.h"
#include "mysqlaccess/dataset/datasource.h"
#include "mysqlaccess/rowstore.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mysqlaccess {

class TMySQLServer;
class TMySQLDatasetBase;

// One result column.
struct TFieldInfo {
    QString FieldName;
    QString TableName;    // empty for computed columns and internal temporary tables
    QByteArray DefaultValue;
    QString Values;       // ENUM / SET members as comma text
    unsigned FieldType = 0; // 247 for ENUM, 248 for SET columns
    quint32 Length = 0;
    quint32 MaxLength = 0;
    quint32 Flags = 0;
    quint32 Decimals = 0;
    unsigned CharsetNr = 0; // 63: binary, whose values are bytes
    quint32 Offset = 0;
    bool Modified = false;
};

// The record buffer: the row (a view into the stored rows until a value of it is
// set, then a copy of its own) and its bookmark, the row's index.
struct TRecInfo : TRecordBuffer {
    RowView row() const { return m_own ? m_own->view() : m_view; }
    void setView(RowView view)
    {
        m_view = view;
        m_own.reset();
    }
    void setRow(RowBlock block) { m_own = std::move(block); }
    // Keeps the row when the stored rows it points into go away.
    void detach()
    {
        if (!m_own && m_view.isValid())
            m_own = RowBlock(m_view);
    }
    qint64 Bookmark = 0;

private:
    RowView m_view;
    std::optional<RowBlock> m_own;
};

enum TMySQLResultOptions { rtLocal, rtIncremental };

// Called with every statement right before it is sent; may rewrite it, or veto it
// by clearing Continue (a silent abort).
using TMySQLEvent = std::function<void(TMySQLDatasetBase& dataset, QString& sql, bool& Continue)>;

// A dataset over the results of one TMySQLServer: runs its SQL on the server's own
// handle or a private one, builds its fields from the result columns, and fetches
// the rows all at once or as the cursor needs them.
class TMySQLDatasetBase : public TDataSet {
public:
    TMySQLDatasetBase();
    ~TMySQLDatasetBase() override;

    TMySQLServer* Server() const { return m_server; }
    void SetServer(TMySQLServer* server);
    const QString& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name);
    bool RawData() const { return m_rawData; }
    void SetRawData(bool value);
    const QString& TableName() const { return m_tableName; }
    void SetTableName(const QString& name);
    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& names);
    const QStringList& SQL() const { return m_sql; }
    // Assigning the same text again changes nothing.
    void SetSQL(const QStringList& sql);
    void SetSQL(const QString& sql) { SetSQL(QStringList{sql}); }
    bool ShareConnection() const { return m_shareConnection; }
    void SetShareConnection(bool value);
    TMySQLResultOptions ResultType() const { return m_resultType; }
    void SetResultType(TMySQLResultOptions value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool AllFieldValues() const { return m_allFieldValues; }
    void SetAllFieldValues(bool value) { m_allFieldValues = value; }
    bool CachedUpdates() const { return m_cachedUpdates; }
    // Switching it off sends the held-back statements first.
    void SetCachedUpdates(bool value);
    bool MacrosEnabled() const { return m_macrosEnabled; }
    void SetMacrosEnabled(bool value) { m_macrosEnabled = value; }
    // Pairs detail column = master field, as comma text.
    QString MasterFields() const;
    void SetMasterFields(const QString& pairs);
    TDataSource* MasterSource() const { return m_masterLink.DataSource(); }
    void SetMasterSource(TDataSource* source);
    TMasterDataLink& MasterLink() { return m_masterLink; }

    TMySQLEvent OnExecSQL;

    const QString& LastSQL() const { return m_lastSQL; }
    const QString& RowsAffected() const { return m_rowsAffected; }
    const QString& LastInsertID() const { return m_lastInsertID; }
    const QString& PrimaryFields() const { return m_primaryFields; }
    const QString& UniqueFields() const { return m_uniqueFields; }
    const QString& MultipleFields() const { return m_multipleFields; }
    const QStringList& TableNames() const { return m_tableNames; }
    bool EndOfRows() const { return m_endOfRows; }
    MySqlHandle* Handle() const { return m_handle; }

    // Result columns, in result order, with their display names.
    int FieldInfoCount() const { return static_cast<int>(m_fieldInfos.size()); }
    TFieldInfo* FieldInfos(int index) const { return m_fieldInfos.at(static_cast<size_t>(index)).get(); }
    const QString& FieldInfoName(int index) const { return m_fieldInfoNames.at(index); }
    TFieldInfo* FindFieldInfo(const QString& displayName) const;
    TFieldInfo* FieldInfoOf(const TField* field) const;

    void CheckServer();
    virtual void OpenConnection();
    virtual void CloseConnection();
    void ExecuteQuery();
    void FetchRow();
    void FetchAll();
    void DrainResult();
    void Requery();
    // The stored row, without moving the cursor; grids read through it.
    RowView GetRow(qint64 index) const;
    qint64 StoredRowCount() const { return static_cast<qint64>(m_records.size()); }
    // A column value of a stored row in the form its field gives.
    QVariant RowValue(qint64 index, const TField* field) const;
    // The text of a stored value (the connection's character set, bytes one to one
    // for binary columns).
    QString DecodeValue(const TFieldInfo& info, QByteArrayView bytes) const;

    bool GetFieldData(TField* field, QVariant* buffer) override;
    void SetFieldData(TField* field, const QVariant* buffer) override;
    bool GetRawFieldData(TField* field, QByteArray* buffer) override;
    std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
    virtual bool GetActiveRecBuf(TRecInfo*& buffer);
    QByteArray GetBlobData(TField* field, TRecInfo* buffer);
    void SetBlobData(TField* field, TRecInfo* buffer, const QByteArray& value);
    int GetFieldStringType(const TField* field) const;
    QString GetFieldStringValues(const TField* field) const;
    bool FieldTextContains(TField* field, const QString& text);
    bool GetIsIndexField(const TField* field) const;

    bool BookmarkValid(const TBookmark& bookmark) const override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;

    // Named hooks of the macro machinery: statements go out as written until it is built.
    virtual QString ExpandMacros(const QString& sql, bool firstPass);
    virtual void RebuildMacros() {}
    virtual void FlushSQLQueue() {}

    // The server object is going away.
    void ServerRemoved(TMySQLServer* server);

protected:
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() const override { return m_recordsExist; }
    void InternalSetToRecord(TRecordBuffer& buffer) override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    TBookmark GetBookmarkData(const TRecordBuffer& buffer) const override;
    qint64 GetRecordCount() const override;
    qint64 GetRecNo() const override;
    void SetRecNoInternal(qint64 value) override;
    bool GetCanModify() const override { return !m_readOnly; }
    void SetFilteredInternal(bool value) override;
    void SetFilterText(const QString& text) override;
    void InternalRefresh() override;
    void InternalInitRecord(TRecordBuffer& buffer) override;
    void InternalEdit() override;
    void InternalCancel() override;
    std::unique_ptr<TField> CreateFieldFor(const TFieldDef& def) override;

    // The stored rows, for the edit steps that patch them.
    RowStore& Records() { return m_records; }

    qint64 m_currentIndex = -1;
    std::optional<RowBlock> m_oldRecord;
    QString m_fieldName;

private:
    void clearResult();
    void readColumns();
    void qualifyDuplicateNames();
    void loadValueLists();
    void storeValue(TField* field, TRecInfo& buffer, std::optional<QByteArrayView> value);
    QByteArray textFor(const TField* field, const TFieldInfo& info, const QVariant& value) const;
    bool decodeField(const TField* field, const TFieldInfo& info, QByteArrayView text, QVariant* out) const;
    void onSqlChanged(bool closes);

    // Declared in the order of the original component.
    MySqlHandle* m_handle = nullptr;
    MySqlResult* m_result = nullptr;
    QStringList m_masterFields;
    TMasterDataLink m_masterLink;
    bool m_rawData = false;
    bool m_shareConnection = true;
    bool m_cachedUpdates = false;
    bool m_endOfRows = true;
    bool m_readOnly = false;
    QStringList m_tableNames;
    std::vector<std::unique_ptr<TFieldInfo>> m_fieldInfos;
    QStringList m_fieldInfoNames;
    QHash<QString, int> m_fieldInfoIndex;
    RowStore m_records;
    bool m_recordsExist = false;
    quint32 m_recordSize = 0;
    TMySQLServer* m_server = nullptr;
    QString m_databaseName;
    QString m_tableName;
    QString m_lastSQL;
    QStringList m_sql;
    bool m_allFieldValues = true;
    bool m_macrosEnabled = true;
    QString m_primaryFields;
    QString m_uniqueFields;
    QString m_multipleFields;
    QString m_rowsAffected = QStringLiteral("0");
    QString m_lastInsertID = QStringLiteral("0");
    TMySQLResultOptions m_resultType = rtLocal;
};

// The published face of the dataset.
class TMySQLDataset : public TMySQLDatasetBase {
};

} // namespace mysqlaccess
