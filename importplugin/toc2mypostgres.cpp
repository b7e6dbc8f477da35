// A PostgreSQL source: its sizes from its own catalog, types that hold its values,
// and the values read as the server writes them rather than as its driver converts.
#include "importplugin/toc2my.h"

#include "importplugin/catalog.h"
#include "importplugin/odbc/odbc.h"
#include "mysqlaccess/model/keywordtexts.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace ilquent {

using namespace mysqlaccess;

namespace {

// The widest decimal the target has, for a numeric declared without a size.
constexpr int kAnyNumericDigits = 65;
constexpr int kAnyNumericScale = 30;
// money holds -92233720368547758.08 to 92233720368547758.07.
constexpr int kMoneyDigits = 19;
constexpr int kMoneyScale = 2;
constexpr int kOidDigits = 10;
constexpr int kUuidCharacters = 36;
// The longest interval PostgreSQL writes in any of its styles
// ("@ 178000000 years 11 mons 2147483647 days 2562047788 hours 54.775807 secs ago").
constexpr int kIntervalCharacters = 100;

QString typeOf(const TocColumn& column)
{
    return column.TypeName.trimmed().toLower();
}

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

bool Toc2my::isPostgresSource() const
{
    return SourceDbms.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

void Toc2my::readPostgresSizes(odbc::Connection& source)
{
    // The driver gives a numeric without a size as numeric(28,6), a bit string's
    // size in bytes, and a text without a length (varchar, json, an array, xml, a
    // type of the user's) a size of 255; the server's catalog tells them as
    // declared, 0 for no length.
    std::map<std::tuple<QString, QString, QString>, std::pair<bool, qint64>> sizes;
    try {
        odbc::Statement statement(source);
        statement.execDirect(
            QStringLiteral("select table_schema, table_name, column_name, data_type, "
                           "coalesce(numeric_precision, character_maximum_length, 0) "
                           "from information_schema.columns where (data_type in ('numeric', 'bit', 'bit varying', "
                           "'json', 'jsonb', 'xml', 'ARRAY', 'USER-DEFINED') or (data_type = "
                           "'character varying' and character_maximum_length is null)) and "
                           "table_schema not in ('pg_catalog', 'information_schema')"));
        while (statement.fetch()) {
            const QString schema = statement.text(1);
            const QString table = statement.text(2);
            const QString column = statement.text(3);
            const bool numeric = statement.text(4) == QLatin1String("numeric");
            sizes[{schema, table, column}] = {numeric, statement.integer(5)};
        }
    } catch (const odbc::OdbcError&) {
        return;
    }
    for (TocTable& table : Sources)
        for (TocColumn& column : table.Columns) {
            const auto found = sizes.find({table.Schema, table.Name, column.Name});
            if (found == sizes.end())
                continue;
            const auto [numeric, size] = found->second;
            column.Precision = qint32(std::min<qint64>(size, std::numeric_limits<qint32>::max()));
            if (numeric && size == 0)
                column.Scale = 0;
        }
}

bool Toc2my::convertPostgresColumn(const TocColumn& source, TmyColumn& target) const
{
    const QString type = typeOf(source);
    const auto set = [&](const char* name, int length, int decimals) {
        target.TypeName = QLatin1String(name);
        target.Length = length;
        target.Decimals = decimals;
        return true;
    };
    if (type == QLatin1String("money"))
        return set(kTypeDecimal, kMoneyDigits, kMoneyScale);
    if (type == QLatin1String("numeric") && source.Precision == 0)
        return set(kTypeDecimal, kAnyNumericDigits, kAnyNumericScale);
    if (type == QLatin1String("oid") || type == QLatin1String("xid") || type == QLatin1String("cid")) {
        target.Unsigned = true;
        return set(kTypeInteger, kOidDigits, 0);
    }
    if (type == QLatin1String("uuid"))
        return set(kTypeVarchar, kUuidCharacters, 0);
    if (type == QLatin1String("interval"))
        return set(kTypeVarchar, kIntervalCharacters, 0);
    if (type == QLatin1String("bit") || type == QLatin1String("varbit"))
        return source.Precision > 0 ? set(kTypeVarchar, source.Precision, 0) : set(kTypeLongtext, 0, 0);
    // A text without a length holds values of any.
    if ((target.TypeName == QLatin1String(kTypeVarchar) || target.TypeName == QLatin1String(kTypeChar)) && source.Precision == 0)
        return set(kTypeLongtext, 0, 0);
    return false;
}

QString Toc2my::postgresSelectList(int tableIndex) const
{
    QStringList list;
    for (const TocColumn& column : Sources[tableIndex].Columns) {
        const QString name = quotedName(column.Name);
        const QString type = typeOf(column);
        QString expression = name;
        // money as its exact number, not the driver's double nor its locale's text.
        if (type == QLatin1String("money"))
            expression = name + QStringLiteral("::numeric");
        // As the server writes them: a uuid in its own letters, an infinite date or
        // time as "infinity" (which the target refuses, by row), a bit string and an
        // interval whole. A time zone's instant as its local time, as the driver gives it.
        else if (type == QLatin1String("timestamptz"))
            expression = name + QStringLiteral("::timestamp::text");
        else if (type == QLatin1String("uuid") || type == QLatin1String("date") || type == QLatin1String("timestamp")
                 || type == QLatin1String("interval") || type == QLatin1String("bit") || type == QLatin1String("varbit"))
            expression = name + QStringLiteral("::text");
        list << (expression == name ? name : expression + QStringLiteral(" as ") + name);
    }
    return list.join(QStringLiteral(", "));
}

} // namespace ilquent
