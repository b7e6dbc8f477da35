#include "mysqlaccess/mysqldataset.h"

#include "common/commatext/commatext.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/parser/mysqlparser.h"

#include <QRegularExpression>

#include <algorithm>
#include <thread>
#include <utility>

namespace mysqlaccess {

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
    m_rowsShownAsTyped.clear();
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
    m_floatColumns.clear();
    QStringList statements = m_sql;
    SplitSQLStatements(statements);
    m_statementWarnings = {};
    m_warningsByStatement.clear();
    m_statementsRun = statements.size();
    m_failedStatement = 0;
    m_resultsNotShown = 0;
    try {
        runStatements(statements);
    } catch (...) {
        m_failedStatement = m_statementAt;
        throw;
    }
}

void TMySQLDatasetBase::runStatements(const QStringList& statements)
{
    MySqlClient& client = m_server->client();
    m_statementAt = 0;
    for (qsizetype number = 1; number <= statements.size(); ++number) {
        m_statementAt = number;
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
        if (number > 1) {
            // A failure among the rows of the statement before is that statement's.
            m_statementAt = number - 1;
            finishStatementRows();
            m_statementAt = number;
            // The grid shows the last statement's result: an earlier one's further
            // results are no more of it than its first.
            m_resultsNotShown = 0;
        } else {
            DrainResult();
        }
        // Rows that come as the cursor moves keep the connection busy: its zone is
        // read while it is free.
        m_streamZone = QString();
        m_momentsCheckedInZone.reset();
        if (number == statements.size() && m_resultType != rtLocal)
            m_streamZone = sessionTimeZone();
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
        m_statementBeingRead = number;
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
    m_resultsNotShown += m_server->ReadFurtherResults(m_handle);
}

// The warnings of the statement whose rows (or none) just ended, by its place.
void TMySQLDatasetBase::keepRowsWarnings()
{
    const qsizetype number = std::exchange(m_statementBeingRead, 0);
    if (number == 0 || !m_server || !m_handle)
        return;
    if (const ServerChanges left = m_server->WarningsLeft(m_handle); left.any()) {
        m_statementWarnings.add(left);
        m_warningsByStatement.push_back({number, left});
    }
}

QString TMySQLDatasetBase::FailedStatementPlace() const
{
    if (m_failedStatement == 0 || m_statementsRun < 2)
        return {};
    return QStringLiteral("Statement %1 of %2").arg(m_failedStatement).arg(m_statementsRun);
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
    m_statementBeingRead = 0;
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

} // namespace mysqlaccess
