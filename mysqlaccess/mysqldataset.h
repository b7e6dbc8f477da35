#pragma once

#include "mysqlaccess/client/mysqlclient.h"
#include "mysqlaccess/dataset/dataset.h"
#include "mysqlaccess/dataset/datasource.h"
#include "mysqlaccess/rowstore.h"
#include "mysqlaccess/sqlvalueliteral.h"
#include "mysqlaccess/writeoutcome.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mysqlaccess {

class TMySQLServer;
class TMySQLDatasetBase;

// The character set number of binary columns, whose values are bytes.
inline constexpr unsigned kBinaryCharset = 63;

// The server's own work tables are named "#sql…"; a user's table may hold a '#'.
inline bool IsWorkTable(const QString& table)
{
    return table.startsWith(QLatin1String("#sql"));
}

struct TFieldInfo;

// Whether a result column's values are bytes rather than text: BIT and GEOMETRY, and
// the string and BLOB kinds of the binary character set (BINARY, VARBINARY, BLOB).
// The one place that decides it; a TEXT or JSON of a _bin collation is text.
// Whether a column of this type carries a character set's text (or bytes under the
// binary one): the string, BLOB, ENUM and SET kinds.
bool IsStringKind(unsigned type);
bool HoldsBytes(const TFieldInfo& info);

// The decimals the server gives a FLOAT or DOUBLE declared without them (FLOAT(7,2)
// gives 2): its own text of such a FLOAT has six digits, too few to read it back.
constexpr quint32 kUnfixedDecimals = 31;
constexpr bool DeclaredWithoutDecimals(quint32 decimals)
{
    return decimals >= kUnfixedDecimals;
}

// One result column.
struct TFieldInfo {
    QString FieldName;
    QString TableName; // empty for computed columns and internal temporary tables
    // Where the value comes from under the server's own names, whatever alias the
    // statement gave it: the column, its table and the table's database (empty for
    // an expression).
    QString OrgName;
    QString OrgTable;
    QString Database;
    QByteArray DefaultValue;
    QString Values;         // ENUM / SET members as comma text
    unsigned FieldType = 0; // 247 for ENUM, 248 for SET columns
    quint32 Length = 0;
    quint32 MaxLength = 0;
    quint32 Flags = 0;
    quint32 Decimals = 0;
    unsigned CharsetNr = 0; // 63: binary, whose values are bytes
    quint32 Offset = 0;
    bool Modified = false;
    // A FLOAT read as its exact double (the server's own text has six digits, too
    // few to read the value back); shown as the float's shortest text.
    bool FloatAsDouble = false;
    // A generated column, whose value only the server works out: never written.
    bool Generated = false;
    // A column whose default a new row does not show (an expression, or a value the
    // connection's set cannot carry whole): left out of an INSERT unless typed, so
    // the server stores its own default.
    bool ServerDefault = false;

    bool WithoutDecimals() const { return DeclaredWithoutDecimals(Decimals); }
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

// One named macro of a dataset's statements; its value is inserted as text.
struct TMySQLMacro {
    QString Name;
    QString Value;
};

// The named macros of a dataset, in the order they were first seen.
class TMySQLMacros {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TMySQLMacro& Items(int index) { return m_items.at(static_cast<size_t>(index)); }
    const TMySQLMacro& Items(int index) const { return m_items.at(static_cast<size_t>(index)); }
    TMySQLMacro* FindMacro(const QString& name);
    const TMySQLMacro* FindMacro(const QString& name) const;
    // Raises "Parameter 'name' not found".
    TMySQLMacro& MacroByName(const QString& name);
    void Clear() { m_items.clear(); }
    // Takes the values of the macros both lists name; the names stay.
    void AssignValues(const TMySQLMacros& other);
    // Collects the names of the macro tokens of a text; with create, adds the missing ones.
    void ParseSQL(const QString& sql, const QString& delimiters, bool create);

private:
    std::vector<TMySQLMacro> m_items;
};

// The hex literal of bytes ("0x00FF"), "NULL" for none.
QString BinaryToHex(const char* bytes, qsizetype count);

// A statement's first word in capitals ("SELECT", "UPDATE"), blanks before it aside;
// empty when it starts otherwise.
QString StatementVerb(const QString& statement);

// Called with every statement right before it is sent; may rewrite it, or veto it
// by clearing Continue (a silent abort).
using TMySQLEvent = std::function<void(TMySQLDatasetBase& dataset, QString& sql, bool& Continue)>;

// A dataset over the results of one TMySQLServer: runs its SQL on the server's own
// handle or a private one, builds its fields from the result columns, and fetches
// the rows all at once or as the cursor needs them.
// Typed text as the bytes sent for a column of this kind, when it is an exact
// value of the kind (a number, a date, a time; DECIMAL with all its digits); none
// when the text must go the typed way (and be checked there).
std::optional<QByteArray> ExactValueText(TFieldType type, const TFieldInfo& info, const QString& typed);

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
    // Who hears of the values the server changed as it stored a script's writes
    // (ExecScript, a record step): a box to the user unless set.
    std::function<void(const ServerChanges& changes)> OnServerChanges;
    // Who hears of a written row that cannot be read back, which the grid then shows
    // as typed (the reason, "no row of t holds the key it was written with…"): a box
    // to the user unless set.
    std::function<void(const QString& reason)> OnRowNotReadBack;

    const QString& LastSQL() const { return m_lastSQL; }
    // What a record step says when its row is no longer there.
    static QString RowNotFoundText();
    const QString& RowsAffected() const { return m_rowsAffected; }
    // The warnings the statements of the last open that gave no rows left, all
    // together; kept when a later statement of the script failed.
    const ServerChanges& StatementWarnings() const { return m_statementWarnings; }
    // The same told statement by statement, one line each ("Statement 2 of 3 left 2
    // warnings. The first: …"); empty when none left any.
    QString StatementWarningsText() const;
    // Where in its script the statement that made the last open fail stands
    // ("Statement 2 of 5"); empty for a single statement or no failure.
    QString FailedStatementPlace() const;
    // The results of the last open's last statement after its first (a CALL's
    // second SELECT on), read and dropped: the grid shows one result.
    qsizetype ResultsNotShown() const { return m_resultsNotShown; }
    const QString& LastInsertID() const { return m_lastInsertID; }
    const QString& PrimaryFields() const { return m_primaryFields; }
    const QString& UniqueFields() const { return m_uniqueFields; }
    const QString& MultipleFields() const { return m_multipleFields; }
    const QStringList& TableNames() const { return m_tableNames; }
    // Why the rows of the open result cannot be written back, in one sentence (a
    // column of another table, a key the result does not hold whole...); empty when
    // each row is named by its table's whole primary key or a unique key over NOT
    // NULL columns, or, reading a whole table without such a key, by every value it
    // holds. Asked of the server once per result, on the first question.
    const QString& WriteRefusal();
    // The one table the rows are written to, quoted with its database; empty when
    // they cannot be.
    const QString& WriteTable();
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
    // The rows come in pieces, each read off the window's thread under the statement
    // wait when the window's thread asks (so a server that stalls while it sends
    // them can be stopped). FetchRows reads up to `rows` more rows (0: all);
    // FetchAll reads all, asking OnLargeResult on the way when a budget is set.
    void FetchRow() { FetchRows(1); }
    void FetchRows(qint64 rows);
    void FetchAll();
    // Ends an open result without reading its rows: the statement is stopped on the
    // server (KILL QUERY from another connection), and only the rows already on
    // their way are read and dropped.
    void DrainResult();
    // A whole read keeps up to this many rows, or rows of this many bytes, before it
    // asks OnLargeResult whether to read on (0: no limit, never asked).
    void SetReadBudget(qint64 rows, qint64 bytes);
    // Asked once per result, with the rows read so far, when a whole read passes the
    // budget: true reads the rest; false ends the result there, keeping the rows
    // read (ResultCut tells so until the next statement).
    std::function<bool(qint64 rowsRead)> OnLargeResult;
    bool ResultCut() const { return m_resultCut; }
    void Requery();
    // The stored row, without moving the cursor; grids read through it.
    RowView GetRow(qint64 index) const;
    qint64 StoredRowCount() const { return static_cast<qint64>(m_records.size()); }
    // Where the record being inserted goes among the stored rows once posted (the
    // grids show it there meanwhile); -1 while not inserting.
    qint64 InsertRowIndex() const;
    // A column value of a stored row in the form its field gives.
    QVariant RowValue(qint64 index, const TField* field) const;
    // A column value of a stored row as exact text (see GetFieldText); invalid for NULL.
    QVariant RowText(qint64 index, const TField* field) const;
    // A column whose values are bytes, not text: BLOB, BIT, GEOMETRY, BINARY, VARBINARY.
    bool IsBinaryField(const TField* field) const;
    // Whether a text column came through a connection whose character set shows a
    // character it lacks as '?', so that a '?' shown may stand for another character.
    bool ShownTextMayHideCharacters(const TField* field) const;
    // A stored row's text as its table holds it, read again by the row's key in
    // utf8mb4; none, with the reason, when the row or the column cannot be named or
    // no longer shows what it showed.
    std::optional<QString> StoredText(qint64 index, const TField* field, QString& reason);
    // The text of a stored value (the connection's character set, bytes one to one
    // for binary columns).
    QString DecodeValue(const TFieldInfo& info, QByteArrayView bytes) const;
    // A text column's value as the row holds it: the text in the connection's
    // character set (what the server converts into the column's own on writing).
    QByteArray EncodeText(const TField* field, const QString& text) const;
    // Sets a bytes column from a text typed or read from a file (BytesOfTypedText, for
    // a BIT column BitBytesOfTypedText); a text that is no BIT value is refused, named
    // with its column.
    void SetTypedBytes(TField* field, const QString& text) const;
    // The texts among these that stand for two moments of a TIMESTAMP in this
    // dataset's session time zone (the hour the clocks go back), as its server judges.
    QSet<QString> TimestampTextsOfTwoMoments(const QStringList& texts);

    bool GetFieldData(TField* field, QVariant* buffer) override;
    QVariant GetFieldValue(TField* field) override;
    // Numbers, dates and times as the server wrote them (DECIMAL to its last digit,
    // zero dates, fractions of seconds, TIME past 24 hours), never through a double or
    // a date type; texts decoded; bytes one to one.
    bool GetFieldText(TField* field, QString* text) override;
    void SetFieldData(TField* field, const QVariant* buffer) override;
    bool GetRawFieldData(TField* field, QByteArray* buffer) override;
    std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
    // The record the fields read and write now; inline, as every value read asks.
    bool GetActiveRecBuf(TRecInfo*& buffer)
    {
        buffer = nullptr;
        switch (State()) {
        case dsBrowse:
            if (!IsEmpty())
                buffer = static_cast<TRecInfo*>(ActiveBuffer());
            break;
        case dsEdit:
        case dsInsert:
        case dsFilter:
            buffer = static_cast<TRecInfo*>(ActiveBuffer());
            break;
        case dsCalcFields:
            buffer = static_cast<TRecInfo*>(CalcBuffer());
            break;
        default:
            break;
        }
        return buffer != nullptr;
    }
    QByteArray GetBlobData(TField* field, TRecInfo* buffer);
    // A stream writing in pieces leaves the stored row alone until it is done (see
    // StoreEditedValue), so an edit does not copy the row at every piece.
    void SetBlobData(TField* field, TRecInfo* buffer, const QByteArray& value, bool patchStoredRow = true);
    // The buffer's value of the field into the stored row of the record being edited.
    void StoreEditedValue(TField* field, TRecInfo* buffer);
    int GetFieldStringType(const TField* field) const;
    QString GetFieldStringValues(const TField* field) const;
    // Whether a SET or ENUM value holds this member, whole and exactly as stored.
    bool FieldTextContains(TField* field, const QString& text);
    bool GetIsIndexField(const TField* field) const;

    bool BookmarkValid(const TBookmark& bookmark) const override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;

    // The statement templates; changing any of them collects the macros again and
    // clears their values.
    const QStringList& SQLUpdate() const { return m_sqlUpdate; }
    void SetSQLUpdate(const QStringList& sql);
    const QStringList& SQLInsert() const { return m_sqlInsert; }
    void SetSQLInsert(const QStringList& sql);
    const QStringList& SQLDelete() const { return m_sqlDelete; }
    void SetSQLDelete(const QStringList& sql);
    // Never sent by the dataset itself.
    const QStringList& SQLBatch() const { return m_sqlBatch; }
    void SetSQLBatch(const QStringList& sql);

    // The macro brackets as "open,close".
    QString MacroDel() const { return m_macroOpen + QLatin1Char(',') + m_macroClose; }
    void SetMacroDel(const QString& value);
    TMySQLMacros& Macros() { return m_macros; }
    const TMySQLMacros& Macros() const { return m_macros; }
    void SetMacros(const TMySQLMacros& macros) { m_macros.AssignValues(macros); }
    TMySQLMacro& MacroByName(const QString& name) { return m_macros.MacroByName(name); }

    void AddMacros(const QString& sql);
    void RebuildMacros();
    QString ExpandMacros(const QString& sql, bool firstPass);
    // The statement as sent: macros expanded, and cut at a NUL a macro value may
    // bring in (the text goes to the client as a C string).
    QString ExpandedStatement(const QString& sql);
    QString GetMacroValue(const QString& name);
    QString GetFilterCondition();

    // Statements held back while CachedUpdates is set, already expanded.
    const QStringList& SQLQueue() const { return m_sqlQueue; }
    // A failure is thrown.
    void ExecStatement(const QString& sql, bool expand, bool queueOnly);
    // False when the lines hold no statement.
    [[nodiscard]] bool ExecScript(const QStringList& lines, bool expand, bool queueOnly);
    void FlushSQLQueue();
    bool HasModifiedNonKeyFields() const;
    bool LocateRecord(const QString& keyFields, const QVariant& keyValues, TLocateOptions options);
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) override;
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) override;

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
    void InternalInsert() override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalAddRecord(TRecInfo& buffer);
    void InternalDelete() override;
    void InternalCancel() override;
    std::unique_ptr<TField> CreateFieldFor(const TFieldDef& def) override;

    // The stored rows, for the edit steps that patch them.
    RowStore& Records() { return m_records; }

    // For a dataset that holds its own rows instead of a server's result (a memory
    // table): opening makes these columns (each with a TableName, or it would be
    // read-only), the record steps send nothing and text is kept as UTF-8. Only
    // while closed.
    void SetLocalColumns(std::vector<TFieldInfo> columns);
    bool IsLocal() const { return m_local; }

    qint64 m_currentIndex = -1;
    std::optional<RowBlock> m_oldRecord;
    QString m_fieldName;

private:
    void clearResult();
    void runStatements(const QStringList& statements);
    // One piece of rows, off the window's thread when it asks; ends the result at its
    // last row, raises when it failed.
    FetchEnd readRows(const FetchLimit& limit);
    void endOfRows();
    void finishStatementRows();
    void readFurtherResults();
    void keepRowsWarnings();
    // KILL QUERY for the dataset's connection, sent on another connection of the server.
    void killStatement();
    void openLocal();
    void readColumns();
    // "[$FIELDS]" of a dataset over a whole table: "*", or every column by name with
    // each FLOAT one read as its exact double.
    QString tableFieldList();
    QStringList invisibleColumns();
    void qualifyDuplicateNames();
    void loadValueLists();
    void markGenerated(TFieldInfo& info);
    void leaveExpressionDefaultsToTheServer(const QString& database, const QString& table,
                                            const QHash<QString, TFieldInfo*>& listedDefaults);
    void readExactDefaults(const QString& table, const QHash<QString, TFieldInfo*>& listedDefaults);
    void storeValue(TField* field, TRecInfo& buffer, std::optional<QByteArrayView> value, bool patchStoredRow = true);
    QByteArray textFor(const TField* field, const TFieldInfo& info, const QVariant& value) const;
    // Raises for a TIMESTAMP text that stands for two moments (mysqldatasetmoments.cpp).
    void refuseTimestampOfTwoMoments(const TFieldInfo& info, const QByteArray& text);
    // Checks the row's changed TIMESTAMP values again when the zone they are written
    // in is not the one they were checked in (mysqldatasetmoments.cpp).
    void recheckMomentsInWrittenZone(RowView row);
    // The dataset connection's session time zone; empty for a server without one.
    QString sessionTimeZone();
    // Other stored rows showing the row just written: shown as `after`, or removed (null: deleted).
    void showWrittenInAlikeRows(RowView before, const RowBlock* after);
    // Why a row about to be written cannot be read back by its typed key (`old`: its
    // row before an edit; none for a new row); empty when it can.
    QString rowKeyNotKnown(RowView typed, std::optional<RowView> old);
    QString exactText(const TField* field, const TFieldInfo& info, QByteArrayView bytes) const;
    void onSqlChanged(bool closes);
    void setTemplate(QStringList& target, const QStringList& sql);
    // Macro words over the record buffer.
    // asShown: the value as the text it was shown as (what a FLOAT's six digits
    // are compared with), whatever its kind.
    SqlValueLiteral literal(RowView row, int column, bool asShown = false);
    // Text bytes as a hex literal with their character set (the connection's) as introducer.
    SqlValueLiteral textHexLiteral(QByteArrayView bytes, const QString& charset = {}) const;
    // Bytes as a hex literal, compared or stored as bytes (never a text's value).
    static SqlValueLiteral bytesLiteral(QByteArrayView bytes);
    QString connectionCharset() const;
    // A character set's name as the server gives it ("utf8" is "utf8mb3").
    static QString serverCharsetName(const QString& name);
    QString columnList(bool modified, bool names, bool values);
    // A column's name in the statements that write it: its own, never an alias.
    QString writtenName(const TFieldInfo& info) const;
    // The text of a number as a bare literal of its column's kind (integers,
    // DECIMAL, doubles the server wrote in full, which keep an exponent so that
    // they are read as doubles); none when the value is no such number.
    static std::optional<QString> numberLiteral(const TFieldInfo& info, QByteArrayView value);
    QString conditionOver(const QStringList& names, RowView old);
    // A row of a table without a unique key, matched exactly (mysqldatasetrowmatch.cpp).
    struct ExactRow {
        QString condition;
        QStringList inexact; // why a column may match rows other than this one
    };
    ExactRow exactRowCondition(RowView row);
    // Which rows of which table the result's rows are (mysqldatasetrowtarget.cpp).
    struct RowTarget {
        bool known = false;
        QString refusal;
        QString table;             // quoted, with its database
        QString plainName;         // for messages
        std::vector<int> key;      // result columns of the whole key; none: matched by every value
        bool alikeAllowed = false; // rows alike in every value are one value many times
        bool transactional = true;
        std::vector<QString> shownCharsets; // by result column: the set its text came in; empty: no text
    };
    const RowTarget& rowTarget();
    RowTarget identifyRows();
    // The one table of the database the result's columns come from, as they name it.
    struct ResultSource {
        QString database; // empty: the columns name none
        QString table;
    };
    std::optional<ResultSource> resultSource(QString& refusal) const;
    bool isMadeByStatement(const ResultSource& source) const;
    struct TableKey;
    [[nodiscard]] bool readTableKeys(const QString& quotedTable, std::vector<TableKey>& keys);
    struct KeyChoice {
        std::vector<int> columns;                 // result columns of the key chosen; empty: none held whole
        const TableKey* notWhollyShown = nullptr; // a key the result holds in part
    };
    KeyChoice chooseKey(const std::vector<TableKey>& keys, const QString& table) const;
    // A table's database and name as quoted texts for the catalog's WHERE.
    struct CatalogNames {
        QString database;
        QString table;
    };
    bool tableIsTransactional(const CatalogNames& catalog);
    struct TableShape {
        qint64 columns = -1;
        QString type; // "BASE TABLE", "VIEW"
    };
    TableShape tableShape(const CatalogNames& catalog);
    std::vector<QString> shownCharsets();
    // A text column shown in a set that may lack some of its characters (shown as '?').
    bool shownMayLoseCharacters(int column);
    QString charsetOtherThanConnection(const std::vector<QString>& charsets) const;
    QString sessionCharsetOtherThanConnection();
    QString textColumnOverBytes(const CatalogNames& catalog, const QString& table);
    // A text key value shown with '?' for characters its set lacks, matched by what it shows.
    QString shownTextMatch(const QString& name, QByteArrayView shown, const QString& charset) const;
    // The first row's first value of a statement sent on a free connection of the
    // server; none for no row or NULL; raises on failure.
    std::optional<QByteArray> serverValue(const QString& sql);
    // The condition that names the shown row for its write, after the rows it
    // matches were counted: exactly one, or nothing is written.
    QString shownRowCondition(RowView old);
    QString keyCondition(RowView old);
    // A key column matched by the text it was shown as, and its part of the condition.
    struct ShownMark {
        int column = 0;
        qsizetype part = 0;
    };
    void nameByStoredBytes(QStringList& parts, const std::vector<ShownMark>& marked);
    // Raises unless exactly one row matches the row shown: counted before the write,
    // or matched by it (written, then taken back where the engine can).
    void requireOneRow(qint64 rows, bool written);
    qint64 countBoundRows(const QString& table, const QString& condition, size_t boundBefore);
    // The shown row as the table holds it after its write, found by the key it was
    // written with; none, with the reason, when it cannot be found so.
    struct StoredRow {
        std::optional<RowBlock> row;
        QString reason;
    };
    StoredRow storedRow(RowView written);
    // The row a condition names, as the result reads it (expressions as `shown` has
    // them), and how many rows it names (up to 2); a failure's text as the reason.
    StoredRow readStoredRow(const QString& condition, RowView shown, qint64& found);
    // Raises unless the row a write is aimed at holds what the grid showed of it.
    void refuseChangedSinceRead(const QString& condition, RowView old);
    // What the grid shows of a row just written: the stored row, or the written one
    // with the user told why it is not read back (`notKnown`: why it cannot be known
    // without reading) (mysqldatasetstoredrow.cpp).
    RowBlock shownAfterWrite(RowView written, const QString& notKnown = {});
    // Raises for a row shown as typed after its write, until the rows are read again.
    void refuseRowShownAsTyped(RowView old) const;
    // A write of one shown row: taken back unless it matched exactly one row.
    void sendOneRowStatement(const QByteArray& statement, const std::vector<QByteArray>& bound, const QString& verb);
    QString columnMatch(RowView row, int column, QString* inexactReason);
    QString rowWithoutKey(RowView old);
    qint64 countRows(const QString& table, const QString& condition, const std::vector<QByteArray>& bound);
    // The statement, its markers bound to `bound` when there are any; raises on failure.
    void sendStatement(const QByteArray& statement, const std::vector<QByteArray>& bound);
    void tellServerChanges();
    bool isKeyColumn(const TFieldInfo& info) const;
    void initTemplates();
    [[nodiscard]] bool execRecordStep(const QStringList& templateLines);
    // Raises, naming the server's packet limit, for a statement or a bound value
    // ("statement", "value") the server would not take.
    void checkPacketLimit(qsizetype bytes, const QString& what);
    void clearModified();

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
    QStringList m_sqlUpdate;
    QStringList m_sqlInsert;
    QStringList m_sqlDelete;
    QStringList m_sqlBatch;
    QString m_macroOpen = QStringLiteral("[");
    QString m_macroClose = QStringLiteral("]");
    TMySQLMacros m_macros;
    QStringList m_sqlQueue;
    // Which of the queued statements write one shown row.
    std::vector<bool> m_queuedRowWrites;
    RowTarget m_rowTarget;
    // Rows alike in every byte with the one the record step just wrote (0: not counted).
    qint64 m_alikeRows = 0;
    // While a statement is expanded to be sent at once: where large bytes go, each
    // a '?' marker in its text, to be sent bound (null: all values in the text).
    std::vector<QByteArray>* m_boundValues = nullptr;
    // The info of the last statement sent (mysql_info of the connection else).
    std::optional<QByteArray> m_boundInfo;
    // What the server changed in the values of the script being run.
    ServerChanges m_serverChanges;
    ServerChanges m_statementWarnings;
    struct WarningsOfStatement {
        qsizetype number; // in the script, from 1
        ServerChanges warnings;
    };
    std::vector<WarningsOfStatement> m_warningsByStatement;
    qsizetype m_statementsRun = 0;
    // The statement (from 1) being sent or read, and the one the last open failed at (0: none).
    qsizetype m_statementAt = 0;
    qsizetype m_failedStatement = 0;
    qsizetype m_resultsNotShown = 0;
    // The statement (from 1) whose rows are being read, whose warnings come at their end; 0: none.
    qsizetype m_statementBeingRead = 0;
    // The session time zone of the statement whose rows come as the cursor moves
    // (null: not read), for questions about its moments asked on another connection.
    QString m_streamZone;
    // The zone TIMESTAMP values were last checked in (none: not checked since the
    // open). The session may be in another by the write: the streamed statement set
    // it itself (a stored function's SET time_zone), or another window sharing the
    // connection did between the edit and its post.
    std::optional<QString> m_momentsCheckedInZone;
    // Rows written but shown as typed, as the grid holds them: their key may name
    // another row of the table (a trigger moved it), so no write goes by it.
    std::vector<RowBlock> m_rowsShownAsTyped;
    // The statement being sent writes one shown row (a record step's).
    bool m_writesShownRow = false;
    bool m_local = false;
    std::vector<TFieldInfo> m_localColumns;
    // The FLOAT columns tableFieldList read as doubles, as the table describes them.
    QHash<QByteArray, ColumnInfo> m_floatColumns;
    qint64 m_budgetRows = 0;
    qint64 m_budgetBytes = 0;
    bool m_budgetAsked = false;
    bool m_resultCut = false;
    // A piece of rows is being read (under the statement wait, whose loop may run
    // the window's timers). The counters go up with every result ended and every
    // clearing of the stored rows, so the piece knows when either went meanwhile.
    bool m_reading = false;
    quint64 m_resultNumber = 0;
    quint64 m_storeNumber = 0;
};

enum TSearchFlag : int {
    sfFirst = 1,
    sfForward = 2,
    sfBackward = 4,
    sfLast = 8,
    sfOneValueForAll = 16,
    sfAllFields = 32,
};

// Finds a record of any dataset by the texts of its fields (the data sheet's Find).
// Without a match the cursor goes back to where it was.
bool SearchRecord(TDataSet& dataset, const QString& keyFields, const QVariant& keyValues, TField*& foundField, int flags,
                  TLocateOptions options);

// The published face of the dataset.
class TMySQLDataset : public TMySQLDatasetBase {};

} // namespace mysqlaccess
