// The dataset's columns as the server describes them: the result's columns, the
// table's own description (invisible columns, FLOATs read whole, ENUM and SET
// members, defaults, generated columns) and the field definitions made of them.
#include "common/commatext/commatext.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/mysqlserver.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <memory>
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

// The result columns' field types; BIT and GEOMETRY carry bytes, a BLOB kind bytes
// or text by its character set.
TFieldType fieldTypeFor(const TFieldInfo& info, bool raw)
{
    using namespace mysqltype;
    const bool isUnsigned = info.Flags & mysqlflag::kUnsigned;
    switch (info.FieldType) {
    case kTinyBlob:
    case kMediumBlob:
    case kLongBlob:
    case kBlob:
        return HoldsBytes(info) ? ftBlob : ftMemo;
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

QString TMySQLDatasetBase::tableFieldList()
{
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
        if (column.type != mysqltype::kFloat || !DeclaredWithoutDecimals(column.decimals)) {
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
        if (m_server->IntVer() >= TMySQLServer::kFirstWithQuotedDefaults) {
            leaveExpressionDefaultsToTheServer(database, table, listedDefaults);
            readExactDefaults(table, listedDefaults);
        }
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
        info->ServerDefault = true;
    }
}

// SHOW COLUMNS and the catalog write a default in the catalog's own character set,
// with '?' for what it lacks (an emoji, a VARBINARY's byte 0xFF), and a BIT's as
// b'101': a new row takes the value itself, as DEFAULT() gives it through the
// connection. A value the connection's set cannot carry whole (an emoji over
// latin1) is left to the server; so is every one when they cannot be read.
void TMySQLDatasetBase::readExactDefaults(const QString& table, const QHash<QString, TFieldInfo*>& listedDefaults)
{
    QStringList reads;
    std::vector<TFieldInfo*> infos;
    const QString connection = connectionCharset();
    for (auto it = listedDefaults.cbegin(); it != listedDefaults.cend(); ++it) {
        TFieldInfo* info = it.value();
        if (info->ServerDefault)
            continue;
        const QString value = QStringLiteral("default(t.") + m_server->QuoteName(it.key()) + QLatin1Char(')');
        reads << value
              << (HoldsBytes(*info) ? QStringLiteral("1")
                                    : QStringLiteral("cast(convert(convert(%1 using %2) using utf8mb4) as binary) = "
                                                     "cast(convert(%1 using utf8mb4) as binary)")
                                          .arg(value, connection));
        infos.push_back(info);
    }
    if (infos.empty())
        return;
    const auto leaveAll = [&] {
        for (TFieldInfo* info : infos) {
            info->DefaultValue = QByteArray();
            info->ServerDefault = true;
        }
    };
    // The outer join makes the one row of defaults whether the table has rows or not.
    MySqlClient& client = m_server->client();
    const QByteArray statement = m_server->encode(QStringLiteral("select ") + reads.join(QLatin1Char(','))
                                                  + QStringLiteral(" from (select 1) winzelk_one left join ")
                                                  + m_server->QuoteName(table) + QStringLiteral(" t on 0"));
    if (client.realQuery(m_handle, statement) != 0) {
        leaveAll();
        return;
    }
    const ResultGuard guard{client, client.useResult(m_handle)};
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    if (!guard.result || !client.fetchRow(guard.result, &values, &lengths)) {
        leaveAll();
        return;
    }
    for (size_t i = 0; i < infos.size(); ++i) {
        const int at = 2 * int(i);
        const bool whole = values[at + 1] && QByteArrayView(values[at + 1], qsizetype(lengths[at + 1])) == "1";
        if (!values[at] || !whole) {
            infos[i]->DefaultValue = QByteArray();
            infos[i]->ServerDefault = true;
            continue;
        }
        infos[i]->DefaultValue = QByteArray(values[at], qsizetype(lengths[at]));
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
