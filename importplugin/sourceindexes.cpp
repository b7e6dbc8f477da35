// Unique indexes the target cannot make as the source holds them: over an
// expression, or over only some rows.
#include "importplugin/toc2my.h"

#include "importplugin/odbc/odbc.h"

#include <map>
#include <utility>
#include <vector>

namespace ilquent {

namespace {

struct IndexShape {
    bool expression = false;
    bool partial = false;
};

QString sqliteName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// An escape string: the same text whatever standard_conforming_strings says.
QString postgresLiteral(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("E'") + escaped + QLatin1Char('\'');
}

// Index name -> shape, for the indexes that are partial or over an expression.
std::map<QString, IndexShape> sqliteShapes(odbc::Connection& source, const TocTable& table)
{
    std::map<QString, IndexShape> shapes;
    std::vector<std::pair<QString, bool>> indexes;
    {
        odbc::Statement list(source);
        list.execDirect(QStringLiteral("pragma index_list(%1)").arg(sqliteName(table.Name)));
        // seq, name, unique, origin, partial
        while (list.fetch())
            indexes.emplace_back(list.text(2), list.integer(5) != 0);
    }
    for (const auto& [name, partial] : indexes) {
        IndexShape shape;
        shape.partial = partial;
        odbc::Statement columns(source);
        columns.execDirect(QStringLiteral("pragma index_xinfo(%1)").arg(sqliteName(name)));
        // seqno, cid, name, desc, coll, key; an expression's cid is -2.
        while (columns.fetch())
            shape.expression = shape.expression || (columns.integer(6) != 0 && columns.integer(2) == -2);
        if (shape.expression || shape.partial)
            shapes[name] = shape;
    }
    return shapes;
}

std::map<QString, IndexShape> postgresShapes(odbc::Connection& source, const TocTable& table)
{
    std::map<QString, IndexShape> shapes;
    odbc::Statement statement(source);
    statement.execDirect(
        QStringLiteral("select c.relname, (i.indexprs is not null)::int, (i.indpred is not null)::int from pg_index i "
                       "join pg_class c on c.oid = i.indexrelid join pg_class t on t.oid = i.indrelid join pg_namespace n "
                       "on n.oid = t.relnamespace where t.relname = %1 and n.nspname = %2 and (i.indexprs is not null or "
                       "i.indpred is not null)")
            .arg(postgresLiteral(table.Name),
                 table.Schema.isEmpty() ? QStringLiteral("current_schema()") : postgresLiteral(table.Schema)));
    while (statement.fetch())
        shapes[statement.text(1)] = {statement.integer(2) != 0, statement.integer(3) != 0};
    return shapes;
}

} // namespace

void Toc2my::refineSourceIndexes(odbc::Connection& source)
{
    if (!isSqliteSource() && !isPostgresSource())
        return;
    for (TocTable& table : Sources) {
        std::map<QString, IndexShape> shapes;
        try {
            shapes = isSqliteSource() ? sqliteShapes(source, table) : postgresShapes(source, table);
        } catch (const odbc::OdbcError&) {
            continue;
        }
        TocIndexes kept;
        for (const TocIndex& index : table.Indexes) {
            const auto found = shapes.find(index.Name);
            if (found == shapes.end()) {
                kept.Add() = index;
                continue;
            }
            // A key over an expression has no column to stand for it.
            if (found->second.expression) {
                table.KeyNotes << QStringLiteral("Note: table %1, key %2: not created, it is over an expression")
                                      .arg(table.Name, index.Name);
                continue;
            }
            TocIndex& copy = kept.Add();
            copy = index;
            // Over some rows only, it keeps apart only those; over all it would refuse the others.
            if (copy.Unique) {
                copy.Unique = false;
                table.KeyNotes << QStringLiteral("Note: table %1, key %2: created not unique, the source keeps only some "
                                                 "of its rows apart")
                                      .arg(table.Name, index.Name);
            }
        }
        table.Indexes = std::move(kept);
    }
}

} // namespace ilquent
