#include "mysqlaccess/mysqldataset.h"

#include "common/commatext/commatext.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/parser/mysqlparser.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

namespace mysqlaccess {
namespace {

// SHOW COLUMNS' Extra of a generated column: "VIRTUAL GENERATED", "STORED GENERATED",
// or on older servers "VIRTUAL" and "PERSISTENT" (never an expression default's
// "DEFAULT_GENERATED").
bool isGeneratedExtra(QByteArrayView extra)
{
    static const QRegularExpression kind(QStringLiteral("\\b(virtual|stored|persistent)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return kind.match(QString::fromLatin1(extra)).hasMatch();
}

constexpr quint32 kStringMemoLimit = 2048;

// The result columns' field types; BIT and GEOMETRY carry bytes.
TFieldType fieldTypeFor(const TFieldInfo& info, bool raw)
{
    using namespace mysqltype;
    const bool isUnsigned = info.Flags & mysqlflag::kUnsigned;
    switch (info.FieldType) {
    case kTinyBlob:
    case kMediumBlob:
    case kLongBlob:
    case kBlob:
        return (info.Flags & mysqlflag::kBinary) ? ftBlob : ftMemo;
    case kBit:
    case kGeometry:
        return ftBlob;
    default:
        break;
    }
    if (raw)
        return ftString;
    switch (info.FieldType) {
    case kDecimal:
    case kNewDecimal:
    case kFloat:
    case kDouble:
        return ftFloat;
    case kTiny:
    case kShort:
        return isUnsigned ? ftWord : ftSmallint;
    case kLong:
        return isUnsigned ? ftLargeint : ftInteger;
    case kNull:
        return ftVariant;
    case kTimestamp:
    case kDateTime:
    case kNewDate:
        return ftDateTime;
    case kLongLong:
        return ftLargeint;
    case kInt24:
        return ftInteger;
    case kDate:
        return ftDate;
    case kTime:
        return ftTime;
    case kYear:
        return ftWord;
    case kEnum:
    case kSet:
        return ftString;
    case kVarString:
    case kString:
        return info.Length <= kStringMemoLimit ? ftString : ftMemo;
    default:
        return ftUnknown;
    }
}

// The members of an ENUM or SET column type such as enum('a','b,c','x(1)','it''s'),
// as comma text: every quoted member whole, whatever brackets or quotes it holds. The
// server writes a member's NUL, line break, carriage return and backslash as \0 \n
// \r \\, which are read back here, so a member is the value the column takes.
QString typeMembers(const QString& type)
{
    const qsizetype open = type.indexOf(QLatin1Char('('));
    const qsizetype close = type.lastIndexOf(QLatin1Char(')'));
    QStringList members;
    QString member;
    bool quoted = false;
    for (qsizetype i = open + 1; open >= 0 && i < close; ++i) {
        const QChar c = type[i];
        if (!quoted) {
            quoted = c == QLatin1Char('\'');
        } else if (c == QLatin1Char('\\') && i + 1 < close) {
            const QChar escaped = type[++i];
            member += escaped == u'0' ? QChar(0)
                : escaped == u'n'     ? QChar(u'\n')
                : escaped == u'r'     ? QChar(u'\r')
                : escaped == u'Z'     ? QChar(0x1a)
                                      : escaped;
        } else if (c != QLatin1Char('\'')) {
            member += c;
        } else if (i + 1 < close && type[i + 1] == QLatin1Char('\'')) {
            member += c;
            ++i;
        } else {
            members.append(member);
            member.clear();
            quoted = false;
        }
    }
    return common::joinCommaText(members);
}

} // namespace

QString StatementVerb(const QString& statement)
{
    static const QRegularExpression word(QStringLiteral("^\\s*([A-Za-z]+)"));
    return word.match(statement).captured(1).toUpper();
}

TMySQLDatasetBase::TMySQLDatasetBase()
{
    m_masterLink.OnMasterChange = [this] {
        if (Active())
            Refresh();
    };
    m_masterLink.OnMasterDisable = m_masterLink.OnMasterChange;
    initTemplates();
}

TMySQLDatasetBase::~TMySQLDatasetBase()
{
    CloseBeforeDestruction();
    try {
        CloseConnection();
    } catch (...) {
    }
    SetServer(nullptr);
}

void TMySQLDatasetBase::SetServer(TMySQLServer* server)
{
    if (server == m_server)
        return;
    Close();
    if (m_server) {
        CloseConnection();
        clearResult();
        m_server->UnRegisterClient(this);
    }
    m_server = server;
    if (!m_server)
        return;
    m_server->RegisterClient(
        this,
        [this](bool connecting) {
            if (connecting)
                return;
            // The handle goes with the server's connection: nothing may keep it.
            if (Active()) {
                Close();
            } else {
                CloseConnection();
                clearResult();
            }
        },
        [this] {
            CloseConnection();
            clearResult();
            m_server = nullptr;
        });
    if (m_databaseName.isEmpty())
        m_databaseName = m_server->DatabaseName();
}

void TMySQLDatasetBase::SetDatabaseName(const QString& name)
{
    if (name == m_databaseName)
        return;
    Close();
    m_databaseName = name;
}

void TMySQLDatasetBase::SetRawData(bool value)
{
    if (value == m_rawData)
        return;
    Close();
    m_rawData = value;
    FieldDefs().clear();
    DestroyDefaultFields();
}

void TMySQLDatasetBase::SetTableName(const QString& name)
{
    if (name == m_tableName)
        return;
    Close();
    m_tableName = name;
}

void TMySQLDatasetBase::SetFieldName(const QString& names)
{
    if (names.compare(m_fieldName, Qt::CaseInsensitive) != 0)
        m_fieldName = names;
}

void TMySQLDatasetBase::SetSQL(const QStringList& sql)
{
    if (sql.join(QLatin1Char('\n')) == m_sql.join(QLatin1Char('\n')))
        return;
    m_sql = sql;
    onSqlChanged(true);
}

void TMySQLDatasetBase::onSqlChanged(bool closes)
{
    if (closes) {
        Close();
        // An executed but unopened result belongs to the old text.
        DrainResult();
        clearResult();
    }
    RebuildMacros();
}

void TMySQLDatasetBase::SetShareConnection(bool value)
{
    if (value == m_shareConnection)
        return;
    Close();
    CloseConnection();
    m_shareConnection = value;
    if (value)
        m_resultType = rtLocal;
}

void TMySQLDatasetBase::SetResultType(TMySQLResultOptions value)
{
    if (value == m_resultType)
        return;
    Close();
    m_resultType = value;
    if (value == rtIncremental && m_shareConnection) {
        CloseConnection();
        m_shareConnection = false;
    }
}

void TMySQLDatasetBase::SetCachedUpdates(bool value)
{
    if (value == m_cachedUpdates)
        return;
    if (!value) {
        if (Active())
            Refresh();
        else
            FlushSQLQueue();
    }
    m_cachedUpdates = value;
    if (Active())
        DataEvent(deDataSetChange);
}

void TMySQLDatasetBase::SetReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    if (Active())
        DataEvent(deDataSetChange);
}

QString TMySQLDatasetBase::MasterFields() const
{
    return common::joinCommaText(m_masterFields);
}

void TMySQLDatasetBase::SetMasterFields(const QString& pairs)
{
    if (pairs == MasterFields())
        return;
    m_masterFields = common::splitCommaText(pairs);
    QStringList masters;
    for (const QString& pair : m_masterFields)
        masters.append(pair.section(QLatin1Char('='), 1));
    m_masterLink.SetFieldNames(masters.join(QLatin1Char(';')));
    if (Active())
        Refresh();
}

void TMySQLDatasetBase::SetMasterSource(TDataSource* source)
{
    if (source && source->IsLinkedTo(this))
        throw EDatabaseError(QStringLiteral("Circular Reference"));
    m_masterLink.SetDataSource(source);
}

void TMySQLDatasetBase::SetFilteredInternal(bool value)
{
    if (value == Filtered())
        return;
    TDataSet::SetFilteredInternal(value);
    if (Active())
        Refresh();
}

void TMySQLDatasetBase::SetFilterText(const QString& text)
{
    if (text == Filter())
        return;
    TDataSet::SetFilterText(text);
    if (Active())
        Refresh();
}

TFieldInfo* TMySQLDatasetBase::FindFieldInfo(const QString& displayName) const
{
    const auto it = m_fieldInfoIndex.constFind(displayName);
    return it == m_fieldInfoIndex.constEnd() ? nullptr : m_fieldInfos[size_t(*it)].get();
}

TFieldInfo* TMySQLDatasetBase::FieldInfoOf(const TField* field) const
{
    const int column = field->FieldNo() - 1;
    if (column < 0 || column >= FieldInfoCount())
        return nullptr;
    return m_fieldInfos[size_t(column)].get();
}

void TMySQLDatasetBase::CheckServer()
{
    if (Active())
        return;
    if (!m_server)
        throw EDatabaseError(QStringLiteral("No server selected for open"));
    if (!m_server->Connected())
        m_server->Open();
    if (!m_server->Connected())
        throw EDatabaseError(QStringLiteral("Server could not connect"));
    if (!m_handle)
        OpenConnection();
    if (!m_handle)
        throw EDatabaseError(QStringLiteral("No server connection"));
    if (!m_recordsExist)
        m_server->SelectDatabase(m_handle, m_databaseName);
}

void TMySQLDatasetBase::OpenConnection()
{
    CloseConnection();
    m_handle = m_shareConnection ? m_server->GetHandle() : m_server->NewConnection();
}

void TMySQLDatasetBase::CloseConnection()
{
    if (!m_server || !m_handle)
        return;
    if (m_shareConnection) {
        DrainResult();
    } else if (m_result) {
        // A connection of its own goes with its result, cut: nothing of the rest is
        // read, and a stalled server keeps nobody waiting. The statement is stopped
        // on the server all the same, by a KILL nobody waits for either (a cut
        // socket may leave the server writing into it until its write timeout).
        MySqlClient& client = m_server->client();
        ++m_resultNumber;
        if (const unsigned long thread = client.threadId(m_handle); thread != 0) {
            ConnectOptions options = m_server->ConnectionOptions();
            options.timeoutSeconds = kKillTimeoutSeconds;
            if (std::function<void()> kill = client.queryKiller(options, thread))
                std::thread(std::move(kill)).detach();
        }
        client.cutConnection(m_handle);
        client.freeResult(m_result);
        m_result = nullptr;
        m_endOfRows = true;
    }
    if (!m_shareConnection)
        m_server->FreeConnection(m_handle);
    m_handle = nullptr;
}

void TMySQLDatasetBase::clearResult()
{
    ++m_resultNumber;
    ++m_storeNumber;
    // Links may still read the shown record before the dataset moves to a new one.
    if (auto* shown = static_cast<TRecInfo*>(ActiveBuffer()))
        shown->detach();
    m_records.clear();
    m_recordsExist = false;
    m_tableNames.clear();
    m_fieldInfos.clear();
    m_fieldInfoNames.clear();
    m_fieldInfoIndex.clear();
    m_primaryFields.clear();
    m_uniqueFields.clear();
    m_multipleFields.clear();
    m_rowTarget = {};
    m_recordSize = 0;
}

void TMySQLDatasetBase::SetLocalColumns(std::vector<TFieldInfo> columns)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_local = true;
    m_localColumns = std::move(columns);
}

void TMySQLDatasetBase::openLocal()
{
    clearResult();
    for (const TFieldInfo& column : m_localColumns) {
        auto info = std::make_unique<TFieldInfo>(column);
        info->Offset = m_recordSize;
        m_recordSize += info->Length + 1;
        if (!info->TableName.isEmpty() && !m_tableNames.contains(info->TableName))
            m_tableNames.append(info->TableName);
        m_fieldInfoIndex.insert(info->FieldName, int(m_fieldInfos.size()));
        m_fieldInfoNames.append(info->FieldName);
        m_fieldInfos.push_back(std::move(info));
    }
    m_recordsExist = true;
    m_endOfRows = true;
}

void TMySQLDatasetBase::InternalOpen()
{
    if (m_local) {
        openLocal();
    } else {
        // A failure before the first statement leaves no warnings of an earlier open.
        m_statementWarnings = {};
        m_warningsByStatement.clear();
        CheckServer();
        if (!m_recordsExist) {
            if (m_sql.join(QString()).trimmed().isEmpty())
                throw EDatabaseError(QStringLiteral("Must have SQL"));
            ExecuteQuery();
        }
    }
    m_currentIndex = -1;
    InternalInitFieldDefs();
    CreateFields();
    BindFields(true);
}

void TMySQLDatasetBase::InternalClose()
{
    FlushSQLQueue();
    if (m_shareConnection)
        DrainResult(); // the connection stays: its result must go first
    clearResult();
    m_currentIndex = -1;
    m_oldRecord.reset();
    BindFields(false);
    DestroyDefaultFields();
    CloseConnection();
}

void TMySQLDatasetBase::InternalRefresh()
{
    FlushSQLQueue();
    if (m_handle)
        Requery();
}

void TMySQLDatasetBase::Requery()
{
    DisableControls();
    try {
        ExecuteQuery();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TMySQLDatasetBase::ExecuteQuery()
{
    MySqlClient& client = m_server->client();
    m_floatColumns.clear();
    QStringList statements = m_sql;
    SplitSQLStatements(statements);
    m_statementWarnings = {};
    m_warningsByStatement.clear();
    m_statementsRun = statements.size();
    for (qsizetype number = 1; number <= statements.size(); ++number) {
        const QString& statement = statements[number - 1];
        bool proceed = true;
        QString sql = m_macrosEnabled ? ExpandedStatement(statement) : statement;
        if (OnExecSQL)
            OnExecSQL(*this, sql, proceed);
        if (!proceed)
            throw EAbort();
        m_lastSQL = sql;
        if (m_server->IntVer() < TMySQLServer::kFirstKeepingSemicolon && sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        if (number > 1)
            finishStatementRows();
        else
            DrainResult();
        const QByteArray encoded = m_server->encode(sql);
        // Rows all read at the open come sooner over the binary protocol.
        const bool binary = m_resultType == rtLocal && m_server->IntVer() >= TMySQLServer::kFirstWithPreparedStatements
            && StatementVerb(sql) == QLatin1String("SELECT") && client.useBinaryResult(m_handle, encoded, &m_result);
        if (!binary) {
            if (client.realQuery(m_handle, encoded) != 0)
                RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
            m_result = client.useResult(m_handle);
        }
        // A SELECT run over the binary protocol has rows unless it failed.
        if (!m_result && (binary || client.errNo(m_handle) != 0))
            RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
        m_rowsAffected = QString::number(static_cast<qint64>(client.affectedRows(m_handle)));
        // A statement without rows (an INSERT typed in the SQL window) may leave
        // warnings, a value cut out of strict mode among them: read before the next
        // statement clears them.
        m_rowsOfStatement = number;
        if (!m_result)
            keepRowsWarnings();
    }
    clearResult();
    m_recordsExist = true;
    m_budgetAsked = false;
    m_resultCut = false;
    if (!m_result) {
        m_endOfRows = true;
        return;
    }
    readColumns();
    m_endOfRows = false;
    if (m_resultType == rtLocal)
        FetchAll();
}

// A statement of a script that gave rows (a SELECT, a write's RETURNING, a
// procedure's result) is read to its end, never stopped: a write's rows come as it
// writes. Its warnings are counted at that end.
void TMySQLDatasetBase::finishStatementRows()
{
    if (!m_result)
        return;
    MySqlClient& client = m_server->client();
    ++m_resultNumber;
    const FetchEnd end = client.fetchRows(m_handle, m_result, nullptr, {});
    client.freeResult(m_result);
    m_result = nullptr;
    m_endOfRows = true;
    if (end == FetchEnd::Failed)
        RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
    readFurtherResults();
    keepRowsWarnings();
}

// A statement may give more than one result (a procedure's rows are followed by
// its own status): each is read to its end, so that the connection takes the next
// statement. The warnings a procedure left come with its status, the last result.
void TMySQLDatasetBase::readFurtherResults()
{
    MySqlClient& client = m_server->client();
    while (client.nextResult(m_handle)) {
        MySqlResult* more = client.useResult(m_handle);
        if (!more) {
            if (client.errNo(m_handle) != 0)
                break;
            continue;
        }
        const FetchEnd end = client.fetchRows(m_handle, more, nullptr, {});
        client.freeResult(more);
        if (end == FetchEnd::Failed)
            break;
    }
    if (client.errNo(m_handle) != 0)
        RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
}

// The warnings of the statement whose rows (or none) just ended, by its place.
void TMySQLDatasetBase::keepRowsWarnings()
{
    const qsizetype number = std::exchange(m_rowsOfStatement, 0);
    if (number == 0 || !m_server || !m_handle)
        return;
    if (const ServerChanges left = m_server->WarningsLeft(m_handle); left.any()) {
        m_statementWarnings.add(left);
        m_warningsByStatement.push_back({number, left});
    }
}

QString TMySQLDatasetBase::StatementWarningsText() const
{
    QStringList lines;
    for (const WarningsOfStatement& left : m_warningsByStatement)
        lines << (m_statementsRun == 1
                      ? left.warnings.warningsText()
                      : left.warnings.warningsText(QStringLiteral("Statement %1 of %2").arg(left.number).arg(m_statementsRun)));
    return lines.join(QLatin1Char('\n'));
}

void TMySQLDatasetBase::readColumns()
{
    std::vector<ColumnInfo> columns = m_server->client().fetchFields(m_result);
    const TDataSet* master = m_masterLink.DataSet();
    const bool masterHasRows = master && master->Active() && !const_cast<TDataSet*>(master)->IsEmpty();
    for (ColumnInfo& column : columns) {
        auto info = std::make_unique<TFieldInfo>();
        // A FLOAT read as a double is still the table's column: its description
        // (key, NOT NULL, length) is the table's.
        if (const auto single = m_floatColumns.constFind(column.name);
            single != m_floatColumns.constEnd() && column.table.isEmpty()) {
            column = *single;
            info->FloatAsDouble = true;
        }
        info->FieldName = m_server->decode(column.name);
        const QString table = m_server->decode(column.table);
        if (!table.isEmpty() && !IsWorkTable(table)) {
            info->TableName = table;
            if (!m_tableNames.contains(table)) {
                m_tableNames.append(table);
                m_tableNames.sort();
            }
        }
        // A server before 4.1 names no original column: the result's names are the table's.
        const bool named = !column.orgTable.isEmpty() || column.table.isEmpty();
        info->OrgName = m_server->decode(named ? column.orgName : column.name);
        info->OrgTable = m_server->decode(named ? column.orgTable : column.table);
        info->Database = m_server->decode(column.database);
        info->DefaultValue = column.defaultValue;
        for (const QString& pair : m_masterFields) {
            if (!masterHasRows || pair.section(QLatin1Char('='), 0, 0) != info->FieldName)
                continue;
            TField* masterField = master->FindField(pair.section(QLatin1Char('='), 1));
            if (masterField && !masterField->IsNull())
                info->DefaultValue = m_server->encode(masterField->AsString());
        }
        info->FieldType = column.type;
        info->Length = quint32(column.length);
        info->MaxLength = quint32(column.maxLength);
        info->Flags = column.flags;
        info->Decimals = column.decimals;
        info->CharsetNr = column.charsetNr;
        if (column.flags & mysqlflag::kPriKey)
            m_primaryFields += info->FieldName + QLatin1Char(',');
        if (column.flags & mysqlflag::kUniqueKey)
            m_uniqueFields += info->FieldName + QLatin1Char(',');
        if (column.flags & mysqlflag::kMultipleKey)
            m_multipleFields += info->FieldName + QLatin1Char(',');
        if (column.flags & mysqlflag::kEnum)
            info->FieldType = mysqltype::kEnum;
        if (column.flags & mysqlflag::kSet)
            info->FieldType = mysqltype::kSet;
        info->Offset = m_recordSize;
        m_recordSize += info->Length + 1;
        m_fieldInfoNames.append(info->FieldName);
        m_fieldInfos.push_back(std::move(info));
    }
    qualifyDuplicateNames();
    for (QString* list : {&m_primaryFields, &m_uniqueFields, &m_multipleFields})
        if (list->endsWith(QLatin1Char(',')))
            list->chop(1);
    m_fieldInfoIndex.clear();
    for (int i = 0; i < m_fieldInfoNames.size(); ++i)
        m_fieldInfoIndex.insert(m_fieldInfoNames[i], i);
}

// Columns are qualified as table.field only where two of them share a name.
void TMySQLDatasetBase::qualifyDuplicateNames()
{
    if (m_tableNames.isEmpty())
        return;
    for (size_t i = 0; i < m_fieldInfos.size(); ++i) {
        const TFieldInfo& info = *m_fieldInfos[i];
        if (m_fieldInfoNames[qsizetype(i)] != info.FieldName || info.TableName.isEmpty())
            continue;
        bool shared = false;
        for (size_t j = 0; j < m_fieldInfos.size(); ++j) {
            if (j == i || m_fieldInfoNames[qsizetype(j)] != info.FieldName)
                continue;
            shared = true;
            if (!m_fieldInfos[j]->TableName.isEmpty())
                m_fieldInfoNames[qsizetype(j)] = m_fieldInfos[j]->TableName + QLatin1Char('.') + info.FieldName;
        }
        if (shared)
            m_fieldInfoNames[qsizetype(i)] = info.TableName + QLatin1Char('.') + info.FieldName;
    }
}

void TMySQLDatasetBase::SetReadBudget(qint64 rows, qint64 bytes)
{
    m_budgetRows = std::max<qint64>(rows, 0);
    m_budgetBytes = std::max<qint64>(bytes, 0);
}

FetchEnd TMySQLDatasetBase::readRows(const FetchLimit& limit)
{
    if (!m_result) {
        m_endOfRows = true;
        return FetchEnd::LastRow;
    }
    MySqlClient& client = m_server->client();
    const quint64 result = m_resultNumber;
    const quint64 store = m_storeNumber;
    // The grids go on reading the stored rows while the new ones come in.
    RowStore incoming = m_records.continuation();
    const auto takeRows = [&] {
        m_reading = false;
        // A store cleared meanwhile holds none of the rows the piece carries on from.
        if (store == m_storeNumber)
            m_records.takeRowsOf(std::move(incoming));
    };
    m_reading = true;
    FetchEnd end = FetchEnd::Failed;
    try {
        end = client.fetchRows(m_handle, m_result, &incoming, limit);
    } catch (...) {
        takeRows();
        throw;
    }
    takeRows();
    // The result was ended or replaced under the wait of this read (the dataset
    // closed by a timer of the window): it is not this read's any more.
    if (result != m_resultNumber)
        return FetchEnd::LastRow;
    if (end == FetchEnd::Limit)
        return end;
    m_endOfRows = true;
    client.freeResult(m_result);
    m_result = nullptr;
    if (end == FetchEnd::Failed)
        RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
    readFurtherResults();
    endOfRows();
    return end;
}

void TMySQLDatasetBase::endOfRows()
{
    keepRowsWarnings();
    if (m_allFieldValues && !m_tableNames.isEmpty())
        loadValueLists();
}

void TMySQLDatasetBase::FetchRows(qint64 rows)
{
    // A read asked for again under the wait of this one (a timer of the window)
    // leaves the rows to it: two would store them out of order.
    if (!m_endOfRows && !m_reading)
        readRows({std::max<qint64>(rows, 0), 0});
}

void TMySQLDatasetBase::FetchAll()
{
    while (!m_endOfRows && !m_reading) {
        const bool budget = OnLargeResult && !m_budgetAsked && (m_budgetRows > 0 || m_budgetBytes > 0);
        FetchLimit limit;
        if (budget) {
            const qint64 stored = StoredRowCount();
            const qint64 bytes = qint64(m_records.bytesUsed());
            limit.rows = m_budgetRows > 0 ? std::max<qint64>(m_budgetRows - stored, 1) : 0;
            limit.bytes = m_budgetBytes > 0 ? std::max<qint64>(m_budgetBytes - bytes, 1) : 0;
        }
        if (readRows(limit) != FetchEnd::Limit || !budget)
            continue;
        m_budgetAsked = true;
        if (OnLargeResult(StoredRowCount()))
            continue;
        m_resultCut = true;
        DrainResult();
        endOfRows();
    }
}

void TMySQLDatasetBase::killStatement()
{
    MySqlClient& client = m_server->client();
    const unsigned long thread = client.threadId(m_handle);
    if (thread == 0)
        return;
    const QByteArray kill = QByteArrayLiteral("kill query ") + QByteArray::number(quint64(thread));
    try {
        if (m_handle != m_server->GetHandle()) {
            m_server->ExecSQL(kill);
            return;
        }
        // The server's own connection is the one to stop: another, made as that one
        // was (TLS and all), sends it.
        MySqlHandle* other = m_server->NewConnection();
        const int failed = client.realQuery(other, kill);
        m_server->FreeConnection(other);
        if (failed != 0)
            return;
    } catch (const std::exception&) {
        // Not stopped: the rows are read to their end instead, as they always were.
    }
}

void TMySQLDatasetBase::DrainResult()
{
    // Rows given up leave no count of warnings to read.
    m_rowsOfStatement = 0;
    if (!m_result)
        return;
    killStatement();
    MySqlClient& client = m_server->client();
    ++m_resultNumber;
    const FetchEnd end = client.fetchRows(m_handle, m_result, nullptr, {});
    client.freeResult(m_result);
    m_result = nullptr;
    m_endOfRows = true;
    // A statement stopped or failed gives no more results, and its error stays to be read.
    if (end == FetchEnd::Failed || client.errNo(m_handle) != 0)
        return;
    try {
        readFurtherResults();
    } catch (const EDatabaseError&) {
        // Rows given up: a failure after them is the statement's, told to no one.
    }
}

QString TMySQLDatasetBase::tableFieldList()
{
    // The decimals the server reports for a FLOAT declared without them.
    constexpr unsigned kFloatWithoutDecimals = 31;
    m_floatColumns.clear();
    if (m_tableName.isEmpty() || !m_server || !m_handle || m_local)
        return QStringLiteral("*");
    MySqlClient& client = m_server->client();
    DrainResult();
    const QString table = m_server->QuoteName(m_tableName);
    // Only the description: no row is read.
    if (client.realQuery(m_handle, m_server->encode(QStringLiteral("select * from ") + table + QStringLiteral(" limit 0"))) != 0)
        return QStringLiteral("*"); // the statement itself reports what is wrong
    ResultGuard guard{client, client.useResult(m_handle)};
    if (!guard.result)
        return QStringLiteral("*");
    const std::vector<ColumnInfo> columns = client.fetchFields(guard.result);
    QStringList names;
    for (const ColumnInfo& column : columns) {
        const QString name = m_server->QuoteName(m_server->decode(column.name));
        // With its decimals given (FLOAT(7,2)) the server writes every digit.
        if (column.type != mysqltype::kFloat || column.decimals < kFloatWithoutDecimals) {
            names << name;
            continue;
        }
        names << QLatin1Char('(') + name + QStringLiteral("*1e0) AS ") + name;
        m_floatColumns.insert(column.name, column);
    }
    client.freeResult(guard.result);
    guard.result = nullptr;
    const QStringList invisible = invisibleColumns();
    if (m_floatColumns.isEmpty() && invisible.isEmpty())
        return QStringLiteral("*");
    for (const QString& column : invisible)
        names << m_server->QuoteName(column);
    return names.join(QLatin1Char(','));
}

// A table's INVISIBLE columns, which "*" leaves out: a key among them is what names
// a row, and without them rows alike in what is shown may differ.
QStringList TMySQLDatasetBase::invisibleColumns()
{
    MySqlClient& client = m_server->client();
    const QString sql = QStringLiteral("select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA=database() "
                                       "and TABLE_NAME='%1' and EXTRA like '%INVISIBLE%' order by ORDINAL_POSITION")
                            .arg(m_server->EscapeString(m_tableName));
    QStringList names;
    // A server without the catalog has no invisible columns either.
    if (client.realQuery(m_handle, m_server->encode(sql)) != 0)
        return names;
    const ResultGuard guard{client, client.useResult(m_handle)};
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    while (guard.result && client.fetchRow(guard.result, &values, &lengths))
        if (values[0])
            names << m_server->decode(QByteArrayView(values[0], qsizetype(lengths[0])));
    return names;
}

// ENUM and SET members and the columns' defaults, from the tables' descriptions.
// A table the database does not list (of another database, an alias) has none to
// give, nor has a statement without a database; a description the server refuses fails the read, as the rows' own failures
// do: without it a new row would miss its defaults and a SET its members.
void TMySQLDatasetBase::loadValueLists()
{
    MySqlClient& client = m_server->client();
    // Without a database the statement named its tables' databases itself.
    const QString database = m_databaseName.isEmpty() ? m_server->DatabaseName() : m_databaseName;
    if (database.isEmpty())
        return;
    QStringList serverTables;
    m_server->GetTableNames(database, serverTables);
    const QStringList tables = m_tableNames;
    for (const QString& table : tables) {
        if (!serverTables.contains(table))
            continue;
        const QByteArray statement = m_server->encode(QStringLiteral("show columns from ") + m_server->QuoteName(table));
        const auto refused = [&]() -> EDatabaseError {
            try {
                RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
            } catch (const EDatabaseError& e) {
                return EDatabaseError(QStringLiteral("The columns of table %1 cannot be read: %2").arg(table, e.message()));
            }
        };
        if (client.realQuery(m_handle, statement) != 0)
            throw refused();
        ResultGuard guard{client, client.useResult(m_handle)};
        if (!guard.result) {
            if (client.errNo(m_handle) != 0)
                throw refused();
            continue;
        }
        const char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        QHash<QString, TFieldInfo*> listedDefaults;
        constexpr int kField = 0, kType = 1, kDefault = 4, kExtra = 5;
        while (client.fetchRow(guard.result, &values, &lengths) && values[kField]) {
            const QString column = m_server->decode(QByteArrayView(values[kField], qsizetype(lengths[kField])));
            TFieldInfo* info = FindFieldInfo(table + QLatin1Char('.') + column);
            if (!info)
                info = FindFieldInfo(column);
            if (!info)
                continue;
            if ((info->FieldType == mysqltype::kEnum || info->FieldType == mysqltype::kSet) && values[kType]) {
                const QString type = m_server->decode(QByteArrayView(values[kType], qsizetype(lengths[kType])));
                info->Values = typeMembers(type);
            }
            // A generated column's value is the server's to work out: a value written
            // for it is refused (1906), so it is never written.
            if (values[kExtra] && isGeneratedExtra(QByteArrayView(values[kExtra], qsizetype(lengths[kExtra]))))
                markGenerated(*info);
            if (values[kDefault] && info->DefaultValue.isEmpty()) {
                info->DefaultValue = QByteArray(values[kDefault], qsizetype(lengths[kDefault]));
                listedDefaults.insert(column, info);
            }
        }
        if (client.errNo(m_handle) != 0)
            throw refused();
        client.freeResult(guard.result);
        guard.result = nullptr;
        if (m_server->IntVer() >= TMySQLServer::kFirstWithQuotedDefaults)
            leaveExpressionDefaultsToTheServer(database, table, listedDefaults);
    }
}

// Read-only from now on: the fields made later take it from their definitions.
void TMySQLDatasetBase::markGenerated(TFieldInfo& info)
{
    info.Generated = true;
    for (size_t i = 0; i < m_fieldInfos.size(); ++i)
        if (m_fieldInfos[i].get() == &info)
            if (TField* field = FindField(m_fieldInfoNames.at(qsizetype(i))))
                field->SetReadOnly(true);
}

void TMySQLDatasetBase::leaveExpressionDefaultsToTheServer(const QString& database, const QString& table,
                                                           const QHash<QString, TFieldInfo*>& listedDefaults)
{
    if (listedDefaults.isEmpty())
        return;
    // SHOW COLUMNS lists an expression default as bare text, like a text default; a
    // new row would store that text, or be refused for a number or a date. The
    // catalog quotes a text and leaves an expression bare: such a column is left out
    // of the new row, so the server works its default out itself.
    MySqlClient& client = m_server->client();
    const QByteArray statement = m_server->encode(m_server->ColumnDefaultsSql(table, database));
    if (client.realQuery(m_handle, statement) != 0)
        return; // the listed defaults stay, as on servers without such a catalog
    ResultGuard guard{client, client.useResult(m_handle)};
    if (!guard.result)
        return;
    static const QRegularExpression plainNumber(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    while (client.fetchRow(guard.result, &values, &lengths) && values[0]) {
        if (!values[1])
            continue;
        const QString column = m_server->decode(QByteArrayView(values[0], qsizetype(lengths[0])));
        const QString shown = m_server->decode(QByteArrayView(values[1], qsizetype(lengths[1])));
        TFieldInfo* info = listedDefaults.value(column);
        if (!info || shown == QLatin1String("NULL") || shown.startsWith(QLatin1Char('\'')) || plainNumber.match(shown).hasMatch())
            continue;
        info->DefaultValue = QByteArray();
    }
}

void TMySQLDatasetBase::InternalInitFieldDefs()
{
    if (!m_recordsExist && m_local) {
        openLocal();
    } else if (!m_recordsExist) {
        CheckServer();
        ExecuteQuery();
    }
    std::vector<TFieldDef>& defs = FieldDefs();
    defs.clear();
    for (int i = 0; i < FieldInfoCount(); ++i) {
        const TFieldInfo& info = *m_fieldInfos[size_t(i)];
        TFieldDef def;
        def.name = m_fieldInfoNames[i];
        def.fieldNo = i + 1;
        def.dataType = fieldTypeFor(info, m_rawData);
        if (def.dataType == ftString || def.dataType == ftMemo || def.dataType == ftBlob)
            def.size = int(std::min<quint32>(info.Length, quint32(std::numeric_limits<int>::max())));
        if (info.TableName.isEmpty()) {
            def.readOnly = true;
            def.internalCalc = true;
        }
        if (info.Generated)
            def.readOnly = true;
        if (!m_rawData && (info.Flags & mysqlflag::kAutoIncrement)) {
            def.dataType = ftAutoInc;
            def.readOnly = true;
        }
        def.required = (info.Flags & mysqlflag::kNotNull) && def.dataType != ftAutoInc && !def.readOnly;
        defs.push_back(def);
    }
}

std::unique_ptr<TField> TMySQLDatasetBase::CreateFieldFor(const TFieldDef& def)
{
    if (def.dataType == ftString)
        return std::make_unique<TMySQLStringField>();
    return TDataSet::CreateFieldFor(def);
}

bool TMySQLDatasetBase::GetIsIndexField(const TField* field) const
{
    // Whole names: a column "id" is not an index field because "uid" is one.
    return m_multipleFields.split(QLatin1Char(',')).contains(field->FieldName(), Qt::CaseInsensitive);
}

} // namespace mysqlaccess
