// The parts of a table's definition that "show columns" and "show index" do not
// tell (generation expressions, foreign keys, checks), views, and the script's end.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/model/admtables.h"

#include <QRegularExpression>

namespace mysqlaccess {
namespace {

constexpr quint32 kFirstWithInformationSchema = 50003; // 5.0.3
const QString kDefinitionIndent = QStringLiteral("   ");

// A rule of a foreign key as written after "on delete" or "on update"; the
// default (RESTRICT) is left out, as the server's own definition does.
QString ruleText(const QString& word, const QString& rule)
{
    if (rule.isEmpty() || rule.compare(QLatin1String("RESTRICT"), Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral(" on ") + word + QLatin1Char(' ') + rule.toLower();
}

} // namespace

QStringList TMySQLDump::viewNames()
{
    QStringList views;
    if (m_source->IntVer() < kFirstWithInformationSchema || Tables.isEmpty())
        return views;
    TMySQLRowReader reader(*m_source);
    reader.Open(QStringLiteral("select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = database() "
                               "and TABLE_TYPE = 'VIEW'"));
    while (reader.Next())
        views << reader.Text("TABLE_NAME");
    return views;
}

void TMySQLDump::DumpView(const QString& view)
{
    const QString name = quoted(view);
    beginUpdate();
    add(CommentLine);
    add(FormatText(StructureComment, {view}));
    add(CommentLine);
    if (has(toDropTables))
        add(QStringLiteral("drop view if exists ") + name + QStringLiteral(";"));
    endUpdate();
    if (m_pumpMessages)
        pump();
    if (Stop && CheckStop())
        return;
    Progress(FormatText(StructureProgress, {view}), 0, 0);
    QString definition;
    {
        TMySQLRowReader reader(*m_source);
        reader.Open(QStringLiteral("show create view ") + sourceQuoted(view));
        if (reader.Next())
            definition = reader.Text("Create View");
        while (reader.Next()) {}
    }
    // Names of the view's own database are written without it, so the view reads
    // the copied tables; the definer is left out, since the target's user may not
    // name another one.
    static const QRegularExpression definer(QStringLiteral(" DEFINER=`(?:[^`]|``)*`@`(?:[^`]|``)*`"));
    definition.replace(definer, QString());
    definition.replace(QRegularExpression(QStringLiteral("^CREATE ")), QStringLiteral("create "));
    beginUpdate();
    add(definition + QStringLiteral(" ;"));
    add(QString());
    endUpdate();
}

void TMySQLDump::WriteFooter()
{
    beginUpdate();
    add(QStringLiteral("/*!40101 set sql_mode = @old_sql_mode */ ;"));
    add(QStringLiteral("/*!40014 set foreign_key_checks = @old_foreign_key_checks */ ;"));
    endUpdate();
}

QHash<QString, QString> TMySQLDump::generationExpressions(const QString& table)
{
    QHash<QString, QString> expressions;
    TMySQLRowReader reader(*m_source);
    reader.Open(QStringLiteral("select COLUMN_NAME, GENERATION_EXPRESSION from information_schema.COLUMNS "
                               "where TABLE_SCHEMA = database() and TABLE_NAME = '")
                + escaped(table) + QLatin1Char('\''));
    while (reader.Next())
        expressions.insert(reader.Text("COLUMN_NAME"), reader.Text("GENERATION_EXPRESSION"));
    return expressions;
}

QStringList TMySQLDump::foreignKeyLines(const QString& table)
{
    QStringList lines;
    if (m_source->IntVer() < kFirstWithInformationSchema)
        return lines;
    TMySQLRowReader reader(*m_source);
    reader.Open(QStringLiteral("select k.CONSTRAINT_NAME, k.COLUMN_NAME, k.REFERENCED_TABLE_SCHEMA, k.REFERENCED_TABLE_NAME, "
                               "k.REFERENCED_COLUMN_NAME, r.UPDATE_RULE, r.DELETE_RULE "
                               "from information_schema.KEY_COLUMN_USAGE k join information_schema.REFERENTIAL_CONSTRAINTS r "
                               "on r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA and r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
                               "and r.TABLE_NAME = k.TABLE_NAME "
                               "where k.TABLE_SCHEMA = database() and k.TABLE_NAME = '")
                + escaped(table)
                + QStringLiteral("' and k.REFERENCED_TABLE_NAME is not null order by k.CONSTRAINT_NAME, k.ORDINAL_POSITION"));
    QString current;
    QStringList columns, referenced;
    QString target, rules;
    const auto finish = [&] {
        if (current.isEmpty())
            return;
        lines << kDefinitionIndent + QStringLiteral("constraint ") + quoted(current) + QStringLiteral(" foreign key (")
                + columns.join(QStringLiteral(", ")) + QStringLiteral(") references ") + target + QStringLiteral(" (")
                + referenced.join(QStringLiteral(", ")) + QLatin1Char(')') + rules + QLatin1Char(',');
        columns.clear();
        referenced.clear();
    };
    while (reader.Next()) {
        const QString constraint = reader.Text("CONSTRAINT_NAME");
        if (constraint != current) {
            finish();
            current = constraint;
            const QString schema = reader.Text("REFERENCED_TABLE_SCHEMA");
            // A table of the dumped database is named alone, so the key follows the copy.
            target = (schema == m_source->DatabaseName() ? QString() : quoted(schema) + QLatin1Char('.'))
                + quoted(reader.Text("REFERENCED_TABLE_NAME"));
            rules = ruleText(QStringLiteral("delete"), reader.Text("DELETE_RULE"))
                + ruleText(QStringLiteral("update"), reader.Text("UPDATE_RULE"));
        }
        columns << quoted(reader.Text("COLUMN_NAME"));
        referenced << quoted(reader.Text("REFERENCED_COLUMN_NAME"));
    }
    finish();
    return lines;
}

QStringList TMySQLDump::checkLines(const QString& table, QHash<QString, QString>& columnChecks)
{
    QStringList lines;
    if (m_source->IntVer() < kFirstWithInformationSchema)
        return lines;
    TMySQLRowReader reader(*m_source);
    try {
        reader.Open(QStringLiteral("select * from information_schema.CHECK_CONSTRAINTS where CONSTRAINT_SCHEMA = database() "
                                   "and TABLE_NAME = '")
                    + escaped(table) + QLatin1Char('\''));
    } catch (const EDatabaseError&) {
        // A server without check constraints (or without the table's name in the view).
        return lines;
    }
    while (reader.Next()) {
        const QString constraint = reader.Text("CONSTRAINT_NAME");
        const QString clause = reader.Text("CHECK_CLAUSE");
        if (reader.Text("LEVEL").compare(QLatin1String("Column"), Qt::CaseInsensitive) == 0)
            columnChecks.insert(constraint, clause);
        else
            lines << kDefinitionIndent + QStringLiteral("constraint ") + quoted(constraint) + QStringLiteral(" check (") + clause
                    + QStringLiteral("),");
    }
    return lines;
}

} // namespace mysqlaccess
