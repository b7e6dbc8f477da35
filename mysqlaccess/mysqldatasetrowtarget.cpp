// Which row of which table a result row is, for its edit or delete, and the guard
// that such a write changes exactly that row. A row is named by its table's whole
// primary key or a unique key over NOT NULL columns, under the server's own column
// names: a key flag on one column of a composite key, an alias over another column
// or a view's key repeated by a join would each aim the write at other rows too.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/parser/mysqlparser.h"

#include <QRegularExpression>

#include <set>

namespace mysqlaccess {
namespace {

// "Rows matched: 1  Changed: 0  Warnings: 0" for an UPDATE; -1 when not told.
qint64 rowsMatched(const QByteArray& info)
{
    static const QRegularExpression matched(QStringLiteral("Rows matched:\\s*(\\d+)"));
    const QRegularExpressionMatch m = matched.match(QString::fromLatin1(info));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

const QString kUpdate = QStringLiteral("UPDATE");
const QString kDelete = QStringLiteral("DELETE");

// Sets whose '?' may stand for a character of the column they lack.
bool mayLoseCharacters(const QString& charset)
{
    static const QStringList whole
        = {QStringLiteral("utf8mb4"), QStringLiteral("utf16"), QStringLiteral("utf16le"), QStringLiteral("utf32")};
    return !whole.contains(charset, Qt::CaseInsensitive);
}

// Sets in which a byte below 0x80 is always that ASCII character, never part of another.
bool asciiAlwaysItself(const QString& charset)
{
    static const QStringList sharing = {QStringLiteral("sjis"), QStringLiteral("cp932"), QStringLiteral("gbk"),
                                        QStringLiteral("big5"), QStringLiteral("gb18030")};
    return !sharing.contains(charset, Qt::CaseInsensitive);
}

} // namespace

// One index of a table, as SHOW KEYS lists it.
struct TMySQLDatasetBase::TableKey {
    QString name;
    bool unique = false;
    bool nullable = false;
    QStringList columns;
};

QString TMySQLDatasetBase::writtenName(const TFieldInfo& info) const
{
    return m_server->QuoteName(info.OrgName.isEmpty() ? info.FieldName : info.OrgName);
}

const QString& TMySQLDatasetBase::WriteRefusal()
{
    return rowTarget().refusal;
}

const QString& TMySQLDatasetBase::WriteTable()
{
    return rowTarget().table;
}

const TMySQLDatasetBase::RowTarget& TMySQLDatasetBase::rowTarget()
{
    if (!m_rowTarget.known) {
        try {
            m_rowTarget = identifyRows();
        } catch (const EDatabaseError& e) {
            m_rowTarget = {};
            m_rowTarget.refusal = QStringLiteral("The keys of the result's table cannot be read (%1), so its rows "
                                                 "cannot be written back.")
                                      .arg(e.message());
        }
        m_rowTarget.known = true;
    }
    return m_rowTarget;
}

std::optional<QByteArray> TMySQLDatasetBase::serverValue(const QString& sql)
{
    // Rows still coming on the dataset's own connection keep it busy.
    MySqlHandle* handle = m_result ? m_server->GetHandle() : m_handle;
    MySqlClient& client = m_server->client();
    if (client.realQuery(handle, m_server->encode(sql)) != 0)
        RaiseMySQLError(client, handle, {}, m_server->IntVer());
    const ResultGuard guard{client, client.useResult(handle)};
    if (!guard.result)
        return std::nullopt;
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    if (!client.fetchRow(guard.result, &values, &lengths) || !values[0])
        return std::nullopt;
    return QByteArray(values[0], qsizetype(lengths[0]));
}

TMySQLDatasetBase::RowTarget TMySQLDatasetBase::identifyRows()
{
    RowTarget target;
    if (m_local)
        return target;
    if (!m_server || !m_handle) {
        target.refusal = QStringLiteral("The result has no connection to write its rows back through.");
        return target;
    }
    const std::optional<ResultSource> source = resultSource(target.refusal);
    if (!source)
        return target;
    const QString& table = source->table;
    const QString database = source->database.isEmpty() ? m_databaseName : source->database;
    target.plainName = table;
    target.table = database.isEmpty() ? m_server->QuoteName(table)
                                      : m_server->QuoteName(database) + QLatin1Char('.') + m_server->QuoteName(table);
    std::vector<TableKey> keys;
    if (!readTableKeys(target.table, keys)) {
        target.refusal = QStringLiteral("The keys of %1 cannot be read (the table may be gone), so the result's rows cannot "
                                        "be written back.")
                             .arg(table);
        target.table.clear();
        return target;
    }
    const CatalogNames catalog{database.isEmpty() ? QStringLiteral("database()")
                                                  : QLatin1Char('\'') + m_server->EscapeString(database) + QLatin1Char('\''),
                               QLatin1Char('\'') + m_server->EscapeString(table) + QLatin1Char('\'')};
    target.transactional = tableIsTransactional(catalog);
    target.shownCharsets = shownCharsets();
    if (const QString other = charsetOtherThanConnection(target.shownCharsets); !other.isEmpty()) {
        target.refusal = other;
        return target;
    }
    if (const QString other = sessionCharsetOtherThanConnection(); !other.isEmpty()) {
        target.refusal = other;
        return target;
    }
    if (const QString other = textColumnOverBytes(catalog, table); !other.isEmpty()) {
        target.refusal = other;
        return target;
    }

    const KeyChoice choice = chooseKey(keys, table);
    if (!choice.columns.empty()) {
        target.key = choice.columns;
        return target;
    }
    if (choice.notWhollyShown) {
        target.refusal = QStringLiteral("The result does not hold the whole key of %1 (%2), and a row cannot be named "
                                        "without it, so the rows cannot be written back.")
                             .arg(table, choice.notWhollyShown->columns.join(QStringLiteral(", ")));
        return target;
    }
    // Without a key a row is named by all it holds: only a whole table read as
    // it is (every column, the invisible ones too) shows all of a row.
    std::set<QString> shown;
    for (const auto& info : m_fieldInfos)
        if (info->OrgTable == table)
            shown.insert(info->OrgName.toLower());
    const TableShape shape = tableShape(catalog);
    if (shape.columns != qint64(shown.size()) || m_tableName.compare(table, Qt::CaseInsensitive) != 0) {
        target.refusal = QStringLiteral("%1 has no primary key and no unique key over NOT NULL columns, so a row of "
                                        "the result cannot be named and the rows cannot be written back.")
                             .arg(table);
        return target;
    }
    // A view's rows alike may be other rows of its tables.
    target.alikeAllowed = shape.type == QLatin1String("BASE TABLE");
    return target;
}

// The first unique key over NOT NULL columns that the result holds whole, as the
// result's columns; or the first such key it holds in part, to name in the refusal.
TMySQLDatasetBase::KeyChoice TMySQLDatasetBase::chooseKey(const std::vector<TableKey>& keys, const QString& table) const
{
    const auto resultColumn = [&](const QString& column) {
        for (int i = 0; i < FieldInfoCount(); ++i) {
            const TFieldInfo& info = *m_fieldInfos[size_t(i)];
            if (info.OrgTable == table && info.OrgName.compare(column, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    KeyChoice choice;
    for (const TableKey& key : keys) {
        if (!key.unique || key.nullable)
            continue;
        std::vector<int> columns;
        for (const QString& column : key.columns)
            if (const int at = resultColumn(column); at >= 0)
                columns.push_back(at);
        if (columns.size() == size_t(key.columns.size())) {
            choice.columns = std::move(columns);
            return choice;
        }
        if (!choice.notWhollyShown)
            choice.notWhollyShown = &key;
    }
    return choice;
}

std::optional<TMySQLDatasetBase::ResultSource> TMySQLDatasetBase::resultSource(QString& refusal) const
{
    // Columns of the result by the table they come from.
    std::set<std::pair<QString, QString>> sources;
    for (const auto& info : m_fieldInfos)
        if (!info->OrgTable.isEmpty() && !IsWorkTable(info->OrgTable))
            sources.insert({info->Database, info->OrgTable});
    if (sources.empty()) {
        refusal = QStringLiteral("No column of the result comes from a table as it is (each is an expression, a group's "
                                 "value or a union's), so its rows cannot be written back.");
        return std::nullopt;
    }
    if (sources.size() > 1) {
        QStringList names;
        for (const auto& source : sources)
            names << source.second;
        refusal = QStringLiteral("The result's columns come from %1 tables (%2): one of its rows is no row of one table, "
                                 "so it cannot be written back.")
                      .arg(sources.size())
                      .arg(names.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    const ResultSource source{sources.begin()->first, sources.begin()->second};
    if (isMadeByStatement(source)) {
        refusal = QStringLiteral("%1 is a table the statement makes itself (a derived table or a WITH query), not a table "
                                 "of the database: the result's rows cannot be written back.")
                      .arg(source.table);
        return std::nullopt;
    }
    return source;
}

// The server describes the columns of a derived table or a WITH query under its
// alias (a merged one under the database of the table read), or, once it made the
// rows up itself, under no database: either may name a real table that the rows
// are not of.
bool TMySQLDatasetBase::isMadeByStatement(const ResultSource& source) const
{
    const bool namesDatabases = m_server->IntVer() >= TMySQLServer::kFirstWithPreparedStatements;
    if (namesDatabases && source.database.isEmpty())
        return true;
    const QStringList madeTables = DerivedTableNames(m_lastSQL);
    return madeTables.contains(QStringLiteral("*")) || madeTables.contains(source.table, Qt::CaseInsensitive);
}

bool TMySQLDatasetBase::readTableKeys(const QString& quotedTable, std::vector<TableKey>& keys)
{
    MySqlClient& client = m_server->client();
    MySqlHandle* handle = m_result ? m_server->GetHandle() : m_handle;
    if (client.realQuery(handle, m_server->encode(QStringLiteral("show keys from ") + quotedTable)) != 0)
        return false;
    const ResultGuard guard{client, client.useResult(handle)};
    constexpr int kNonUnique = 1, kKeyName = 2, kColumnName = 4, kNull = 9;
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    while (guard.result && client.fetchRow(guard.result, &values, &lengths)) {
        const auto text
            = [&](int i) { return values[i] ? m_server->decode(QByteArrayView(values[i], qsizetype(lengths[i]))) : QString(); };
        const QString name = text(kKeyName);
        if (keys.empty() || keys.back().name != name)
            keys.push_back({name, text(kNonUnique) == QLatin1String("0"), false, {}});
        keys.back().columns << text(kColumnName);
        keys.back().nullable = keys.back().nullable || text(kNull) == QLatin1String("YES");
    }
    return true;
}

// A table of an engine without transactions cannot take a write back.
bool TMySQLDatasetBase::tableIsTransactional(const CatalogNames& catalog)
{
    const std::optional<QByteArray> transactions
        = serverValue(QStringLiteral("select e.TRANSACTIONS from information_schema.TABLES t join information_schema.ENGINES e "
                                     "on e.ENGINE=t.ENGINE where t.TABLE_SCHEMA=")
                      + catalog.database + QStringLiteral(" and t.TABLE_NAME=") + catalog.table);
    return !transactions || *transactions == "YES";
}

TMySQLDatasetBase::TableShape TMySQLDatasetBase::tableShape(const CatalogNames& catalog)
{
    const QString where
        = QStringLiteral(" where TABLE_SCHEMA=") + catalog.database + QStringLiteral(" and TABLE_NAME=") + catalog.table;
    TableShape shape;
    bool ok = false;
    if (const std::optional<QByteArray> columns
        = serverValue(QStringLiteral("select count(*) from information_schema.COLUMNS") + where))
        shape.columns = columns->toLongLong(&ok);
    if (!ok)
        shape.columns = -1;
    if (const std::optional<QByteArray> type
        = serverValue(QStringLiteral("select TABLE_TYPE from information_schema.TABLES") + where))
        shape.type = QString::fromLatin1(*type);
    return shape;
}

// The character set each text column of the result came in, by the number the
// server gave it; empty for bytes, numbers and moments, and where the server does
// not say.
std::vector<QString> TMySQLDatasetBase::shownCharsets()
{
    std::vector<QString> names(static_cast<size_t>(FieldInfoCount()));
    QStringList numbers;
    for (const auto& info : m_fieldInfos)
        if (info->CharsetNr != 0 && info->CharsetNr != kBinaryCharset && !numbers.contains(QString::number(info->CharsetNr)))
            numbers << QString::number(info->CharsetNr);
    if (numbers.isEmpty())
        return names;
    const std::optional<QByteArray> known
        = serverValue(QStringLiteral("select group_concat(ID, ' ', CHARACTER_SET_NAME) from information_schema.COLLATIONS "
                                     "where ID in (")
                      + numbers.join(QLatin1Char(',')) + QLatin1Char(')'));
    QHash<unsigned, QString> byNumber;
    for (const QByteArray& pair : known.value_or(QByteArray()).split(',')) {
        const QList<QByteArray> parts = pair.split(' ');
        bool ok = false;
        const unsigned number = parts.value(0).toUInt(&ok);
        if (ok && parts.size() == 2)
            byNumber.insert(number, QString::fromLatin1(parts[1]));
    }
    for (int i = 0; i < FieldInfoCount(); ++i)
        names[size_t(i)] = byNumber.value(m_fieldInfos[size_t(i)]->CharsetNr);
    return names;
}

bool TMySQLDatasetBase::shownMayLoseCharacters(int column)
{
    const std::vector<QString>& charsets = rowTarget().shownCharsets;
    return size_t(column) < charsets.size() && !charsets[size_t(column)].isEmpty() && mayLoseCharacters(charsets[size_t(column)]);
}

// Text of another set than the one the connection's texts are read and written in
// (a SET NAMES typed, or the server's init_connect) would be shown as other
// characters and its values sent as others still.
QString TMySQLDatasetBase::charsetOtherThanConnection(const std::vector<QString>& charsets) const
{
    const QString connection = serverCharsetName(connectionCharset());
    for (int i = 0; i < FieldInfoCount() && size_t(i) < charsets.size(); ++i) {
        const QString& shown = charsets[size_t(i)];
        if (shown.isEmpty() || serverCharsetName(shown) == connection)
            continue;
        return QStringLiteral("%1 comes in the character set %2, but the connection's texts are read and written as %3 "
                              "(a SET NAMES or the server's init_connect changed its set), so the rows cannot be written "
                              "back: open the connection with the character set %2.")
            .arg(m_fieldInfos[size_t(i)]->FieldName, shown, connection);
    }
    return {};
}

// Over a connection of the set binary every text comes as bytes, and a value typed
// goes as the bytes of its UTF-8 form: right for a UTF-8 column, other characters
// in a column of any other set, so such a column is not written.
QString TMySQLDatasetBase::textColumnOverBytes(const CatalogNames& catalog, const QString& table)
{
    if (serverCharsetName(connectionCharset()) != QLatin1String("binary"))
        return {};
    QStringList names;
    for (const auto& info : m_fieldInfos)
        if (info->OrgTable == table && !info->OrgName.isEmpty())
            names << QLatin1Char('\'') + m_server->EscapeString(info->OrgName) + QLatin1Char('\'');
    if (names.isEmpty())
        return {};
    const std::optional<QByteArray> other
        = serverValue(QStringLiteral("select concat(COLUMN_NAME, ' ', CHARACTER_SET_NAME) from information_schema.COLUMNS where "
                                     "TABLE_SCHEMA=%1 and TABLE_NAME=%2 and COLUMN_NAME in (%3) and CHARACTER_SET_NAME not in "
                                     "('binary', 'utf8', 'utf8mb3', 'utf8mb4') limit 1")
                          .arg(catalog.database, catalog.table, names.join(QLatin1Char(','))));
    if (!other)
        return {};
    const QString column = QString::fromUtf8(*other).section(QLatin1Char(' '), 0, -2);
    const QString set = QString::fromUtf8(*other).section(QLatin1Char(' '), -1);
    return QStringLiteral("The connection's character set is binary, which sends a text as the bytes of its UTF-8 form, "
                          "but %1 holds %2 text, so the rows cannot be written back: open the connection with the "
                          "character set %2.")
        .arg(column, set);
}

// A SET typed in the SQL window may change the set the server reads statements in
// without the program knowing: its texts, encoded in the connection's set, would be
// read as other characters and stored so.
QString TMySQLDatasetBase::sessionCharsetOtherThanConnection()
{
    const QString connection = serverCharsetName(connectionCharset());
    const QString session = QString::fromLatin1(
        serverValue(QStringLiteral("select concat_ws(' ', @@character_set_client, @@character_set_connection)"))
            .value_or(QByteArray()));
    const QStringList sets = session.split(QLatin1Char(' '));
    static const QStringList names = {QStringLiteral("character_set_client"), QStringLiteral("character_set_connection")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString set = serverCharsetName(sets.value(i));
        if (set == connection)
            continue;
        return QStringLiteral("The session's %1 is %2, but the program sends its texts as %3 (a SET typed in the SQL "
                              "window changed it), so the rows cannot be written back: SET NAMES %3 first.")
            .arg(names[i], set.isEmpty() ? QStringLiteral("unknown") : set, connection);
    }
    return {};
}

qint64 TMySQLDatasetBase::countBoundRows(const QString& table, const QString& condition, size_t boundBefore)
{
    const std::vector<QByteArray> bound = m_boundValues
        ? std::vector<QByteArray>(m_boundValues->begin() + qsizetype(boundBefore), m_boundValues->end())
        : std::vector<QByteArray>();
    return countRows(table, condition, bound);
}

// Each key column by the value the row holds. The key is unique under its columns'
// own collations, so that comparison finds one row at most; a number as a number,
// so that no text of it stands for a value near it. A TIMESTAMP is shown in the
// session's time zone, where the hour the clocks go back shows two moments alike,
// and a FLOAT read as text has six digits: each is matched by the text shown, so
// that every row it may stand for is found and the write refused.
QString TMySQLDatasetBase::keyCondition(RowView old)
{
    QStringList parts;
    std::vector<ShownMark> marked;
    for (const int column : m_rowTarget.key) {
        const TFieldInfo& info = *m_fieldInfos[size_t(column)];
        const QString name = writtenName(info);
        if (old.isNull(column)) {
            parts << QLatin1Char('(') + name + QStringLiteral(" IS NULL)");
            continue;
        }
        // A FLOAT the server wrote with six digits may stand for several values.
        if (info.FieldType == mysqltype::kFloat && !info.FloatAsDouble && info.WithoutDecimals()) {
            parts << equality(QStringLiteral("CAST(") + name + QStringLiteral(" AS CHAR)"), literal(old, column, true));
            continue;
        }
        if (const QString charset
            = size_t(column) < m_rowTarget.shownCharsets.size() ? m_rowTarget.shownCharsets[size_t(column)] : QString();
            !charset.isEmpty() && mayLoseCharacters(charset) && old.value(column).contains('?')) {
            marked.push_back({column, parts.size()});
            parts << QLatin1Char('(') + shownTextMatch(name, old.value(column), charset) + QLatin1Char(')');
            continue;
        }
        const SqlValueLiteral value = literal(old, column);
        if (info.FieldType == mysqltype::kTimestamp)
            parts << QLatin1Char('(') + name + QStringLiteral(" BETWEEN ") + value.text()
                    + QStringLiteral(" - INTERVAL 1 DAY AND ") + value.text() + QStringLiteral(" + INTERVAL 1 DAY AND ")
                    + equalTo(QStringLiteral("CAST(") + name + QStringLiteral(" AS CHAR)"), value) + QLatin1Char(')');
        else
            parts << equality(name, value);
    }
    if (!marked.empty())
        nameByStoredBytes(parts, marked);
    return parts.join(QStringLiteral(" AND "));
}

// A key text shown with '?' is named by the bytes the table holds for it, read from
// the one row that shows so (a write never converts the column: a strict server
// refuses a character the conversion lacks); rows showing alike cannot be told apart.
void TMySQLDatasetBase::nameByStoredBytes(QStringList& parts, const std::vector<ShownMark>& marked)
{
    QStringList reads{QStringLiteral("count(*)")};
    for (const ShownMark& mark : marked) {
        const QString name = writtenName(*m_fieldInfos[size_t(mark.column)]);
        reads << QStringLiteral("min(cast(") + name + QStringLiteral(" as binary))")
              << QStringLiteral("min(charset(") + name + QStringLiteral("))");
    }
    CheckServer();
    DrainResult();
    MySqlClient& client = m_server->client();
    const QByteArray statement
        = m_server->encode(QStringLiteral("select ") + reads.join(QLatin1Char(',')) + QStringLiteral(" from ") + m_rowTarget.table
                           + QStringLiteral(" where ") + parts.join(QStringLiteral(" AND ")));
    if (client.realQuery(m_handle, statement) != 0)
        RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
    const ResultGuard guard{client, client.useResult(m_handle)};
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    if (!guard.result || !client.fetchRow(guard.result, &values, &lengths) || !values[0])
        throw EDatabaseError(
            QStringLiteral("The server did not say how many rows of %1 match the row shown.").arg(m_rowTarget.plainName));
    requireOneRow(QByteArray(values[0], qsizetype(lengths[0])).toLongLong(), false);
    for (size_t i = 0; i < marked.size(); ++i) {
        const int bytesAt = 1 + 2 * int(i);
        const QByteArrayView bytes(values[bytesAt], qsizetype(lengths[bytesAt]));
        const QString charset = QString::fromLatin1(QByteArrayView(values[bytesAt + 1], qsizetype(lengths[bytesAt + 1])));
        const QString name = writtenName(*m_fieldInfos[size_t(marked[i].column)]);
        parts[marked[i].part] = equality(name, textHexLiteral(bytes, charset));
    }
}

// The one rule of a shown row's write: exactly one row. The rows are counted before
// the statement goes, for an engine that cannot take a write back and for a
// statement with bound values, whose matched rows the server may not tell (an
// UPDATE then tells only those it changed); the rows the write matched are checked
// after it, taken back first where the engine can.
void TMySQLDatasetBase::requireOneRow(qint64 rows, bool written)
{
    if (rows == 1)
        return;
    if (rows == 0)
        throw EDatabaseError(RowNotFoundText());
    const RowTarget& target = rowTarget();
    if (!written)
        throw EDatabaseError(QStringLiteral("%1 rows of %2 match the row shown, and they cannot be told apart (a FLOAT "
                                            "shown rounded, a TIMESTAMP in the hour the clocks go back, a text shown with "
                                            "? for characters the connection's set lacks): nothing was changed.")
                                 .arg(rows)
                                 .arg(target.plainName));
    if (!target.transactional)
        throw EDatabaseError(QStringLiteral("The write matched %1 rows of %2, not only the one shown, and the table's engine "
                                            "cannot take it back: check the table.")
                                 .arg(rows)
                                 .arg(target.plainName));
    throw EDatabaseError(QStringLiteral("The write matched %1 rows of %2, not only the one shown: it was taken back, and "
                                        "nothing was changed.")
                             .arg(rows)
                             .arg(target.plainName.isEmpty() ? QStringLiteral("the table") : target.plainName));
}

// A character the connection's set lacks is shown as '?', so a key shown with one
// may be 'абв' as well as '???'; as a text it would name the '???' row. It is
// matched by what it shows instead, every row the server shows alike counted (only
// one may be written); the LIKE, '?' as any one character, keeps the search on the
// key's index up to the first of them.
QString TMySQLDatasetBase::shownTextMatch(const QString& name, QByteArrayView shown, const QString& charset) const
{
    const QString exact
        = equalTo(QStringLiteral("CAST(CONVERT(") + name + QStringLiteral(" USING ") + charset + QStringLiteral(") AS BINARY)"),
                  bytesLiteral(shown));
    if (!asciiAlwaysItself(charset))
        return exact;
    QByteArray pattern;
    for (const char c : shown) {
        if (c == '!' || c == '%' || c == '_')
            pattern += '!';
        pattern += c == '?' ? '_' : c;
    }
    return name + QStringLiteral(" LIKE ") + textHexLiteral(pattern, charset).text() + QStringLiteral(" ESCAPE '!' AND ") + exact;
}

bool TMySQLDatasetBase::ShownTextMayHideCharacters(const TField* field) const
{
    const TFieldInfo* info = FieldInfoOf(field);
    if (!info || m_local || !m_server || HoldsBytes(*info))
        return false;
    return IsStringKind(info->FieldType) && mayLoseCharacters(connectionCharset());
}

std::optional<QString> TMySQLDatasetBase::StoredText(qint64 index, const TField* field, QString& reason)
{
    const TFieldInfo* info = FieldInfoOf(field);
    const RowView row = GetRow(index);
    if (!info || !row.isValid())
        return std::nullopt;
    const RowTarget& target = rowTarget();
    if (!target.refusal.isEmpty()) {
        reason = target.refusal;
        return std::nullopt;
    }
    if (info->OrgName.isEmpty() || info->OrgTable != target.plainName) {
        reason = QStringLiteral("%1 is no column of %2 as it is").arg(info->FieldName, target.plainName);
        return std::nullopt;
    }
    const int column = field->FieldNo() - 1;
    const std::optional<QByteArrayView> shown = row.valueOrNull(column);
    if (!shown)
        return std::nullopt;
    try {
        const QString condition = shownRowCondition(row);
        const QString name = writtenName(*info);
        // The row must still show what it showed: the text through the connection's
        // own conversion is the one shown.
        const std::optional<QByteArray> stored = serverValue(
            QStringLiteral("select if(cast(convert(%1 using %2) as binary) = %3, hex(convert(%1 using utf8mb4)), null) "
                           "from %4 where %5")
                .arg(name, connectionCharset(), bytesLiteral(*shown).text(), target.table, condition));
        if (!stored) {
            reason = QStringLiteral("the row of %1 no longer holds what is shown").arg(target.plainName);
            return std::nullopt;
        }
        return QString::fromUtf8(QByteArray::fromHex(*stored));
    } catch (const EDatabaseError& e) {
        reason = e.message();
        return std::nullopt;
    }
}

QString TMySQLDatasetBase::shownRowCondition(RowView old)
{
    const RowTarget& target = rowTarget();
    if (!target.refusal.isEmpty())
        throw EDatabaseError(target.refusal);
    refuseRowShownAsTyped(old);
    if (target.key.empty())
        return rowWithoutKey(old);
    const size_t boundBefore = m_boundValues ? m_boundValues->size() : 0;
    const QString condition = keyCondition(old);
    requireOneRow(countBoundRows(target.table, condition, boundBefore), false);
    // A held-back write follows earlier ones not sent yet, which the table does not hold.
    if (!m_cachedUpdates)
        refuseChangedSinceRead(condition, old);
    return condition;
}

// The one way a shown row is written: in a transaction of its own (or a savepoint
// of the user's), kept only when exactly one row was matched. On an engine without
// transactions the rows were counted before, and what cannot be taken back is said.
void TMySQLDatasetBase::sendOneRowStatement(const QByteArray& statement, const std::vector<QByteArray>& bound,
                                            const QString& verb)
{
    MySqlClient& client = m_server->client();
    const auto run = [&](const char* sql) {
        if (client.realQuery(m_handle, QByteArray(sql)) != 0)
            RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
        if (MySqlResult* result = client.useResult(m_handle))
            client.freeResult(result);
    };
    std::optional<QByteArray> inTransaction;
    if (client.realQuery(m_handle, QByteArrayLiteral("select @@in_transaction")) != 0)
        RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
    if (const ResultGuard guard{client, client.useResult(m_handle)}; guard.result) {
        const char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        if (client.fetchRow(guard.result, &values, &lengths) && values[0])
            inTransaction = QByteArray(values[0], qsizetype(lengths[0]));
    }
    const bool nested = inTransaction == QByteArray("1");
    run(nested ? "savepoint winzelk_shown_row" : "start transaction");
    const char* undo = nested ? "rollback to savepoint winzelk_shown_row" : "rollback";
    try {
        sendStatement(statement, bound);
    } catch (...) {
        try {
            run(undo);
        } catch (const std::exception&) {
            // The statement's own failure is the one to tell.
        }
        throw;
    }
    const qint64 affected = m_rowsAffected.toLongLong();
    qint64 matched = verb == kUpdate ? rowsMatched(m_boundInfo ? *m_boundInfo : client.info(m_handle)) : affected;
    // Without the server's count of matched rows an UPDATE tells only those changed.
    const bool unknown = matched < 0;
    if (unknown)
        matched = affected;
    if (matched == 1 || (unknown && matched == 0)) {
        run(nested ? "release savepoint winzelk_shown_row" : "commit");
        return;
    }
    run(undo);
    requireOneRow(matched, true);
}

} // namespace mysqlaccess
