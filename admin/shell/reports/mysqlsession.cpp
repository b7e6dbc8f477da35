/*
 * Connects the report designer's MySQL data layer to the program's connections. TReportServers
 * turns a name into a server offered by the windows, or into a default server made on demand, and
 * caches table names per database. TdaMySQLSession answers vocabulary and list questions through
 * it. TdaMySQLDataset probes a table or an SQL text for its columns and turns them into TppField
 * entries through MakeFields and PackDataType. TdaMySQLQueryDataView holds the query a data view's
 * SQL runs in.
 */
#include "admin/shell/reports/mysqlsession.h"

#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "mysqlaccess/readonlyquery.h"

#include <algorithm>

namespace quarim {

using mysqlaccess::TField;
using mysqlaccess::TFieldType;
using mysqlaccess::TMySQLDataset;
using mysqlaccess::TMySQLServer;

namespace {

// The query builder quotes identifiers that are among these words.
const char* const kReservedWordText
    = "action,add,aggregate,all,alter,after,and,as,asc,avg,avg_row_length,auto_increment,between,bigint,bit,binary,blob,"
      "bool,both,by,cascade,case,char,character,change,check,checksum,column,columns,comment,constraint,create,cross,"
      "current_date,current_time,current_timestamp,data,database,databases,date,datetime,day,day_hour,day_minute,"
      "day_second,dayofmonth,dayofweek,dayofyear,dec,decimal,default,delayed,delay_key_write,delete,desc,describe,"
      "distinct,distinctrow,double,drop,end,else,escape,escaped,enclosed,enum,explain,exists,fields,file,first,float,"
      "float4,float8,flush,foreign,from,for,full,function,global,grant,grants,group,having,heap,high_priority,hour,"
      "hour_minute,hour_second,hosts,identified,ignore,in,index,infile,inner,insert,insert_id,int,integer,interval,int1,"
      "int2,int3,int4,int8,into,if,is,isam,join,key,keys,kill,last_insert_id,leading,left,length,like,lines,limit,load,"
      "local,lock,logs,long,longblob,longtext,low_priority,max,max_rows,match,mediumblob,mediumtext,mediumint,middleint,"
      "min_rows,minute,minute_second,modify,month,monthname,myisam,natural,numeric,no,not,null,on,optimize,option,"
      "optionally,or,order,outer,outfile,pack_keys,partial,password,precision,primary,procedure,process,processlist,"
      "privileges,read,real,references,reload,regexp,rename,replace,restrict,returns,revoke,rlike,row,rows,second,"
      "select,set,show,shutdown,smallint,soname,sql_big_tables,sql_big_selects,sql_low_priority_updates,sql_log_off,"
      "sql_log_update,sql_select_limit,sql_small_result,sql_big_result,sql_warnings,straight_join,starting,status,"
      "string,table,tables,temporary,terminated,text,then,time,timestamp,tinyblob,tinytext,tinyint,trailing,to,type,"
      "use,using,unique,unlock,unsigned,update,usage,values,varchar,variables,varying,varbinary,with,write,when,where,"
      "year,year_month,zerofill";

// A text holding any of these is taken for a function call ("ATAN(" is listed twice).
const char* const kFunctionText
    = "ABS(,ACOS(,ADDDATE(,ASCII(,ASIN(,ATAN(,ATAN(,AVG(,BENCHMARK(,BIN(,BIT_AND(,BIT_COUNT(,BIT_OR(,CEILING(,CHAR(,"
      "CHAR_LENGTH(,CHARACTER_LENGTH(,COALESCE(,CONCAT(,CONV(,COS(,COT(,COUNT(,CURDATE(,CURRENT_DATE,CURRENT_TIME,"
      "CURRENT_TIMESTAMP,CURTIME(,DATABASE(,DATE_ADD(,DATE_FORMAT(,DATE_SUB(,DAYNAME(,DAYOFMONTH(,DAYOFWEEK(,DAYOFYEAR(,"
      "DECODE(,DEGREES(,ELT(,ENCODE(,ENCRYPT(,EXP(,EXPORT_SET(,EXTRACT(,FIELD(,FIND_IN_SET(,FLOOR(,FORMAT(,FROM_DAYS(,"
      "FROM_UNIXTIME(,GET_LOCK(,GREATEST(,HEX(,HOUR(,IF(,IFNULL(,INSERT(,INSTR(,INTERVAL(,ISNULL(,LAST_INSERT_ID(,"
      "LCASE(,LEAST(,LEFT(,LENGTH(,LOCATE(,LOG(,LOWER(,LPAD(,LTRIM(,MAKE_SET(,MAX(,MD(,MID(,MIN(,MINUTE(,MOD(,MONTH(,"
      "MONTHNAME(,NOW(,OCT(,OCTET_LENGTH(,ORD(,PASSWORD(,PERIOD_ADD(,PERIOD_DIFF(,PI(,POSITION(,POW(,POWER(,QUARTER(,"
      "RADIANS(,RAND(,RELEASE_LOCK(,REPEAT(,REPLACE(,REVERSE(,RIGHT(,ROUND(,RPAD(,RTRIM(,SEC_TO_TIME(,SECOND(,"
      "SESSION_USER(,SIGN(,SIN(,SOUNDEX(,SPACE(,SQRT(,STD(,STDDEV(,STRCMP(,SUBDATE(,SUBSTRING(,SUBSTRING_INDEX(,SUM(,"
      "SYSDATE(,SYSTEM_USER(,TAN(,TIME_FORMAT(,TIME_TO_SEC(,TO_DAYS(,TRIM(,TRUNCATE(,UCASE(,UNIX_TIMESTAMP(,UPPER(,"
      "USER(,VERSION(,WEEK(,WEEKDAY(,YEAR(";

// The condition is never true, so the probe gives a table's columns with no rows.
const QString kProbeTail = QStringLiteral(" WHERE 'c' <> 'c' ");

} // namespace

// --- Servers -------------------------------------------------------------------------

TReportServers::TReportServers(const mysqlaccess::AccessServices& access,
                               std::function<std::vector<TNamedServer>()> findComponents)
    : m_access(access)
    , m_findComponents(std::move(findComponents))
{
}

TReportServers::~TReportServers() = default;

// Made on first call and kept for the object's life; every name no window offers shares it.
TMySQLServer& TReportServers::DefaultMySQLServer()
{
    if (!m_default)
        m_default = std::make_unique<TMySQLServer>(m_access);
    return *m_default;
}

// A known server matches by its component name or by the database it is set to, first match in the
// order found. Otherwise the default server is returned, and its database setting is left as it
// is.
TMySQLServer& TReportServers::GetServerByName(const QString& name)
{
    for (const TNamedServer& known : m_known)
        if (known.Name == name || known.Server->DatabaseName() == name)
            return *known.Server;
    TMySQLServer& fallback = DefaultMySQLServer();
    // Example: the default is set to 'shop' and connected; asked for 'crm', it is closed, while
    // asked for 'shop', it stays open.
    if (fallback.DatabaseName() != name && fallback.Connected())
        fallback.Close();
    return fallback;
}

// Without a finder nothing happens and names is left untouched. Entries with no server are
// skipped. Every other entry's name is appended even when its server is already known, but a
// server enters m_known only once, compared by pointer.
void TReportServers::FindComponents(QStringList* names)
{
    if (!m_findComponents)
        return;
    for (const TNamedServer& found : m_findComponents()) {
        if (!found.Server)
            continue;
        if (names)
            names->append(found.Name);
        const bool known = std::any_of(m_known.begin(), m_known.end(),
                                       [&](const TNamedServer& entry) { return entry.Server == found.Server; });
        if (!known)
            m_known.push_back(found);
    }
}

// Linear search by exact name. The pointer stays valid only until CacheTables appends an entry or
// ClearMetaData runs, because either can move or free the vector's elements.
QStringList* TReportServers::CachedTables(const QString& databaseName)
{
    for (auto& [name, tables] : m_tables)
        if (name == databaseName)
            return &tables;
    return nullptr;
}

// Replaces an entry in place or appends one, so each database name appears once.
void TReportServers::CacheTables(const QString& databaseName, const QStringList& names)
{
    if (QStringList* cached = CachedTables(databaseName))
        *cached = names;
    else
        m_tables.emplace_back(databaseName, names);
}

// --- Session -------------------------------------------------------------------------

TdaMySQLSession::TdaMySQLSession(TReportServers& servers)
    : m_servers(servers)
{
}

// Split once from the comma text on first use and shared by every session.
const QStringList& TdaMySQLSession::ReservedWords()
{
    static const QStringList words = QString::fromLatin1(kReservedWordText).split(QLatin1Char(','));
    return words;
}

const QStringList& TdaMySQLSession::FunctionNames()
{
    static const QStringList names = QString::fromLatin1(kFunctionText).split(QLatin1Char(','));
    return names;
}

// The names are fetched only for a side effect: with an owner, FindComponents fills the known
// servers. The list itself is dropped.
void TdaMySQLSession::SetOwner(bool hasOwner)
{
    m_hasOwner = hasOwner;
    QStringList names;
    GetDatabaseNames(names);
}

// The type is ignored. The text is upper-cased and searched for each entry as a substring, so
// 'select max(x)' counts through 'MAX('. Entries without a parenthesis, such as CURRENT_DATE, also
// match the bare word.
bool TdaMySQLSession::IsSQLFunction(const QString& text, TppDatabaseType) const
{
    const QString upper = text.toUpper();
    return std::any_of(FunctionNames().begin(), FunctionNames().end(), [&](const QString& item) { return upper.contains(item); });
}

TppSQLType TdaMySQLSession::DefaultSQLType(TppDatabaseType) const
{
    return TppSQLType::sqSQL2;
}

// Appends only when an owner is set; the list is not cleared first.
void TdaMySQLSession::GetDatabaseNames(QStringList& list)
{
    if (m_hasOwner)
        m_servers.FindComponents(&list);
}

TppDatabaseType TdaMySQLSession::GetDatabaseType(const QString&) const
{
    return TppDatabaseType::dtMySQL;
}

// A cached list is appended without touching the server.
void TdaMySQLSession::GetTableNames(const QString& databaseName, QStringList& list)
{
    if (const QStringList* cached = m_servers.CachedTables(databaseName)) {
        list << *cached;
        return;
    }
    TMySQLServer& server = m_servers.GetServerByName(databaseName);
    // If the server still is not connected after opening, the list is left alone and nothing is
    // cached, so the next call tries again.
    if (!server.Connected())
        server.Open();
    if (!server.Connected())
        return;
    QStringList names;
    // The names come from the server's own database setting but are cached under the name asked
    // for.
    server.GetTableNames(server.DatabaseName(), names);
    m_servers.CacheTables(databaseName, names);
    list << names;
}

bool TdaMySQLSession::IsReservedWord(const QString& word, TppDatabaseType) const
{
    return ReservedWords().contains(word, Qt::CaseInsensitive);
}

quint32 TdaMySQLSession::ServerVersion() const
{
    // When no window offers "ThisDB", this gives the default server, which is closed first if it
    // is connected to another database.
    return m_servers.GetServerByName(kThisDB).IntVer();
}

QString TdaMySQLSession::GetSearchCriteriaDateFormat(TppDatabaseType) const
{
    // These formats are fixed, whatever the database type.
    return QStringLiteral("YYYY-MM-DD");
}

QString TdaMySQLSession::GetSearchCriteriaTimeFormat(TppDatabaseType) const
{
    return QStringLiteral("HH:MM:SS");
}

// --- Dataset -------------------------------------------------------------------------

TppDataType PackDataType(TFieldType type)
{
    // ftSmallint, ftInteger, ftWord and ftAutoInc all map to one integer type; any type not listed
    // falls to dtNotKnown.
    switch (type) {
    case mysqlaccess::ftString:
        return TppDataType::dtString;
    case mysqlaccess::ftSmallint:
    case mysqlaccess::ftInteger:
    case mysqlaccess::ftWord:
    case mysqlaccess::ftAutoInc:
        return TppDataType::dtInteger;
    case mysqlaccess::ftLargeint:
        return TppDataType::dtLargeInt;
    case mysqlaccess::ftBoolean:
        return TppDataType::dtBoolean;
    case mysqlaccess::ftFloat:
        return TppDataType::dtDouble;
    case mysqlaccess::ftDate:
        return TppDataType::dtDate;
    case mysqlaccess::ftTime:
        return TppDataType::dtTime;
    case mysqlaccess::ftDateTime:
        return TppDataType::dtDateTime;
    case mysqlaccess::ftMemo:
        return TppDataType::dtMemo;
    case mysqlaccess::ftBlob:
        return TppDataType::dtBLOB;
    default:
        return TppDataType::dtNotKnown;
    }
}

// Fields are appended; the vector is not cleared here. Length and display width both take the
// field's Size, and the numeric kinds are right-aligned.
void MakeFields(const TMySQLDataset& dataset, std::vector<TppField>& fields)
{
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const TField* field = dataset.Fields(i);
        TppField made;
        made.FieldAlias = field->FieldName();
        made.DataType = PackDataType(field->DataType());
        made.FieldLength = field->Size();
        made.DisplayWidth = field->Size();
        made.RightAligned = made.DataType == TppDataType::dtInteger || made.DataType == TppDataType::dtLargeInt
            || made.DataType == TppDataType::dtDouble;
        // Field info gives the underlying column and table only for the indexes it covers, so
        // fields beyond FieldInfoCount keep empty names. The table alias is the table name.
        if (i < dataset.FieldInfoCount()) {
            const mysqlaccess::TFieldInfo* info = dataset.FieldInfos(i);
            made.FieldName = info->FieldName;
            made.TableName = info->TableName;
            made.TableAlias = info->TableName;
        }
        // Only fields of kind fkData are linkable, selectable, searchable and sortable.
        const bool data = field->FieldKind() == mysqlaccess::fkData;
        made.Linkable = made.Selectable = made.Searchable = made.Sortable = data;
        fields.push_back(made);
    }
}

TdaMySQLDataset::TdaMySQLDataset(TReportServers& servers)
    : m_servers(servers)
{
}

TdaMySQLDataset::~TdaMySQLDataset() = default;

QString TdaMySQLDataset::ProbeSQL(const TMySQLServer& server, const QString& tableName)
{
    // Before the server answers its version is not known: quote, as every server
    // that reads backticks needs it for such names.
    if (server.Connected())
        return QStringLiteral("SELECT * FROM ") + server.QuoteName(tableName) + kProbeTail;
    return QStringLiteral("SELECT * FROM ") + mysqlaccess::BacktickedName(tableName) + kProbeTail;
}

// The dataset is made and set up read-only only once. Its server is looked up by the current
// database name on every call, so a new name or a newly known server takes effect here.
TMySQLDataset& TdaMySQLDataset::Query()
{
    if (!m_query) {
        m_query = std::make_unique<TMySQLDataset>();
        mysqlaccess::SetUpReadOnlyQuery(*m_query);
    }
    m_query->SetServer(&m_servers.GetServerByName(m_databaseName));
    return *m_query;
}

void TdaMySQLDataset::SetDatabaseName(const QString& name)
{
    m_databaseName = name;
    // Calling Query points the dataset at the new name's server at once.
    Query();
}

void TdaMySQLDataset::SetDataName(const QString& tableName)
{
    m_dataName = tableName;
    TMySQLDataset& query = Query();
    // The dataset is closed before its SQL is replaced. The probe quotes the table name according
    // to whether the server found for the current database is connected.
    query.Close();
    query.SetSQL(ProbeSQL(m_servers.GetServerByName(m_databaseName), tableName));
}

bool TdaMySQLDataset::Active() const
{
    return m_query && m_query->Active();
}

void TdaMySQLDataset::SetActive(bool value)
{
    // Going through Query makes sure the dataset exists and points at the current server before it
    // opens or closes.
    Query().SetActive(value);
}

void TdaMySQLDataset::BuildFieldList(std::vector<TppField>& fields)
{
    // The list is cleared first. An open dataset is used as it is, and a closed one is opened with
    // whatever SQL it holds.
    fields.clear();
    TMySQLDataset& query = Query();
    if (!query.Active())
        query.Open();
    MakeFields(query, fields);
}

void TdaMySQLDataset::GetFieldNamesForSQL(QStringList& list, const QStringList& sql)
{
    list.clear();
    // Each call opens its own read-only dataset on the current database's server, freed on return;
    // the designer's query is untouched.
    const std::unique_ptr<TMySQLDataset> dataset = mysqlaccess::OpenReadOnlyQuery(m_servers.GetServerByName(m_databaseName), sql);
    for (int i = 0; i < dataset->FieldCount(); ++i)
        list << dataset->Fields(i)->FieldName();
}

void TdaMySQLDataset::GetFieldsForSQL(std::vector<TppField>& fields, const QStringList& sql)
{
    fields.clear();
    // Like GetFieldNamesForSQL, this uses a dataset of its own, so the query that Query returns
    // keeps its state.
    const std::unique_ptr<TMySQLDataset> dataset = mysqlaccess::OpenReadOnlyQuery(m_servers.GetServerByName(m_databaseName), sql);
    MakeFields(*dataset, fields);
}

// --- Query data view -----------------------------------------------------------------

TdaMySQLQueryDataView::TdaMySQLQueryDataView(TReportServers& servers, const QString& databaseName)
    : m_servers(servers)
    , m_query(std::make_unique<TMySQLDataset>())
{
    // Set up and pointed at a server here, so Query() can be used before any SQLChanged.
    mysqlaccess::SetUpReadOnlyQuery(*m_query);
    m_query->SetServer(&m_servers.GetServerByName(databaseName));
}

TdaMySQLQueryDataView::~TdaMySQLQueryDataView() = default;

void TdaMySQLQueryDataView::SQLChanged(const QString& databaseName, const QString& sqlText)
{
    // Closing first keeps the new SQL off a result that is still open.
    m_query->Close();
    // The server is cleared before the lookup's server is set, so it is set again even when the
    // lookup gives the same one.
    m_query->SetServer(nullptr);
    m_query->SetServer(&m_servers.GetServerByName(databaseName));
    m_query->SetSQL(sqlText);
}

} // namespace quarim
