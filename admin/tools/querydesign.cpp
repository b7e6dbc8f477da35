/*
 * Window-free rules of the query designer: the page a start mode opens on, the pages a statement
 * kind offers, captions and settings sections, EXPLAIN statements or a refusal for the editor's
 * lines, explanation column widths, a new query's name check, and writing query files. PlanExplain
 * checks every statement before any is planned. Both saves write the file before they touch the
 * model and throw Exception on failure.
 */
#include "admin/tools/querydesign.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "admin/tools/dbconsole.h"
#include "admin/tools/sqlview.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/parser/mysqlparser.h"

#include <QDir>
#include <QRegularExpression>

#include <map>

namespace quarim::querydesign {

using namespace mysqlaccess;

namespace {

// Both saves report a failed write through this message, which the outcome builds from the fixed
// prefix and the file's name.
QString cannotCreate(const QString& fileName, const platform::Outcome& written)
{
    return written.text(QStringLiteral("Cannot create file"), fileName);
}

} // namespace

Page StartPage(int mode)
{
    // Example: mode 2 gives pgResult, 3 gives pgExplain, and 0, 1 or any other value gives pgSQL.
    switch (mode) {
    case 2:
        return pgResult;
    case 3:
        return pgExplain;
    default:
        return pgSQL;
    }
}

QueryPages PagesFor(quint8 queryType)
{
    // A script gets the result page but no explanation; only SELECT gets both.
    return {RunShowsRows(queryType), queryType == qtSelect};
}

bool RunShowsRows(quint8 queryType)
{
    return queryType == qtSelect || queryType == qtScript;
}

QString Caption(const QString& connectionName, const QString& databaseName, const QString& queryName)
{
    return QStringLiteral("[Query Design] Srv: ") + OneRowName(connectionName) + QStringLiteral(" Db: ")
        + OneRowName(databaseName) + QStringLiteral(" Query: ")
        + (queryName.isEmpty() ? QStringLiteral("New Query") : OneRowName(queryName));
}

QString PlacementSection(const QString& connectionName, const QString& databaseName, const QString& queryName)
{
    if (!queryName.isEmpty())
        return dbconsole::QueryPlacementKey(connectionName, databaseName, queryName);
    // All unsaved queries of one database share this one section under their connection and
    // database.
    return RegKeyServers + QLatin1Char('/') + connectionName + QLatin1Char('/') + databaseName + QLatin1Char('/')
        + dbconsole::kQueryFormPos;
}

QString SaveChangesQuestion(const QString& queryName)
{
    return QStringLiteral("Do you want to save your changes to the query \"")
        + (queryName.isEmpty() ? QStringLiteral("New Query") : queryName) + QStringLiteral("\"?");
}

ExplainPlan PlanExplain(const QStringList& lines)
{
    QStringList statements = lines;
    SplitSQLStatements(statements);
    ExplainPlan plan;
    for (QString statement : statements) {
        statement = statement.trimmed();
        // Every trailing semicolon goes, so "select 1 ; ;" becomes "select 1", and exactly one is
        // added back below.
        while (statement.endsWith(QLatin1Char(';')))
            statement = statement.chopped(1).trimmed();
        // A statement left empty, such as a stray semicolon, is skipped rather than refused.
        if (statement.isEmpty())
            continue;
        // A parenthesised SELECT (a UNION's first part) is a SELECT too.
        QString head = statement;
        while (head.startsWith(QLatin1Char('(')))
            head = head.mid(1).trimmed();
        // The first word is the first run of letters and underscores, so "SELECT*FROM t" yields
        // "SELECT"; the compare ignores case.
        const QString word = head.section(QRegularExpression(QStringLiteral("[^A-Za-z_]")), 0, 0, QString::SectionSkipEmpty);
        if (word.compare(QLatin1String("select"), Qt::CaseInsensitive) != 0) {
            // One non-SELECT discards the statements already planned, so nothing at all is sent;
            // the message quotes at most 200 characters of it.
            return {{},
                    QStringLiteral("Only SELECT statements can be explained; nothing was sent to the server.\n\n")
                        + statement.left(200)};
        }
        plan.statements << QStringLiteral("EXPLAIN ") + statement + QLatin1Char(';');
    }
    if (plan.statements.isEmpty())
        plan.refusal = QStringLiteral("There is no SELECT statement to explain.");
    return plan;
}

std::optional<int> ExplainWidth(const QString& fieldName)
{
    static const std::map<QString, int> widths = {
        {QStringLiteral("table"), 8}, {QStringLiteral("type"), 4},    {QStringLiteral("possible_keys"), 15},
        {QStringLiteral("key"), 12},  {QStringLiteral("key_len"), 4}, {QStringLiteral("ref"), 12},
        {QStringLiteral("rows"), 4},  {QStringLiteral("extra"), 12},
    };
    // Keys are lower case, so "Possible_Keys" finds 15, while a name such as "id" is absent.
    const auto at = widths.find(fieldName.toLower());
    if (at == widths.end())
        return std::nullopt;
    return at->second;
}

NameCheck CheckNewName(const TAdmDatabase& database, const QString& name)
{
    // A blank or whitespace-only name is Empty and ends the save before any further check.
    if (name.trimmed().isEmpty())
        return NameCheck::Empty;
    // The name becomes a file of the database's folder: one path component only.
    if (!dbconsole::ValidSaveName(name) || database.FindQuery(name))
        return NameCheck::Refused;
    return NameCheck::Free;
}

TAdmQuery* SaveNewQuery(TAdmDatabase& database, const QString& name, const QStringList& lines)
{
    const QString folder = database.SaveFolder();
    // The folder and the file must both exist before the query joins Queries, so a throw at either
    // step adds nothing.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create folder \"%1\".").arg(folder));
    const QString fileName = folder + QLatin1Char('/') + name + kQueryExt;
    if (const platform::Outcome written = sqlview::WriteLines(fileName, lines); !written)
        throw Exception(cannotCreate(fileName, written));
    TAdmQuery* query = database.Queries.AddItem(&database);
    query->SetQueryType(GetSQLType(lines));
    query->Name = name;
    query->FileName = fileName;
    return query;
}

void SaveQueryLines(TAdmQuery& query, const QStringList& lines)
{
    // SQL takes the lines before the write, so a failed write leaves SQL holding them while the
    // query type stays as it was.
    query.SQL = lines;
    if (const platform::Outcome written = sqlview::WriteLines(query.FileName, lines); !written)
        throw Exception(cannotCreate(query.FileName, written));
    query.SetQueryType(GetSQLType(lines));
}

} // namespace quarim::querydesign
