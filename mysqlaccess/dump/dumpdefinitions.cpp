// The parts of a table's definition that "show columns" and "show index" do not
// tell (generation expressions, foreign keys, checks), views, and the script's end.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/utils/backslashtext.h"

#include <QRegularExpression>

#include <algorithm>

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

QString TMySQLDump::showCreateText(const QString& statement, const char* column)
{
    TMySQLRowReader reader(*m_source);
    reader.Open(statement);
    QString text;
    if (reader.Next())
        text = reader.Text(column);
    while (reader.Next()) {}
    return text;
}

QString TMySQLDump::viewDefinition(const QString& view)
{
    return showCreateText(QStringLiteral("show create view ") + sourceQuoted(view), "Create View");
}

QStringList TMySQLDump::viewsInReadingOrder(const QStringList& views)
{
    m_viewDefinitions.clear();
    if (!has(toCreateTables))
        return views;
    for (const QString& view : views)
        m_viewDefinitions.insert(view, viewDefinition(view));
    // Each view after the views of the dump it names; the server writes every name
    // it reads in backticks. Names that only look alike move a view later, never
    // out of the script; a cycle keeps the order given.
    QStringList left = views;
    QStringList ordered;
    while (!left.isEmpty()) {
        const auto ready = std::find_if(left.cbegin(), left.cend(), [&](const QString& view) {
            const QString& definition = m_viewDefinitions[view];
            return std::none_of(left.cbegin(), left.cend(), [&](const QString& other) {
                return other != view
                    && definition.contains(QLatin1Char('`') + QString(other).replace(QLatin1Char('`'), QStringLiteral("``"))
                                           + QLatin1Char('`'));
            });
        });
        const qsizetype next = ready == left.cend() ? 0 : ready - left.cbegin();
        ordered << left.takeAt(next);
    }
    return ordered;
}

QString TMySQLDump::schemaCondition(const char* column)
{
    // A constant, not database(): the server then opens this database's tables
    // alone, however many others it holds.
    return QLatin1String(column) + QStringLiteral(" = '") + escaped(m_source->DatabaseName()) + QLatin1Char('\'');
}

const TMySQLDump::DatabaseFacts& TMySQLDump::databaseFacts()
{
    if (m_facts.read)
        return m_facts;
    m_facts.read = true;
    if (m_source->IntVer() < kFirstWithInformationSchema)
        return m_facts;
    {
        TMySQLRowReader reader(*m_source);
        // Columns the server reads from the definition alone: one query for the
        // database instead of a "show table status" (which opens it) per table.
        reader.Open(QStringLiteral("select TABLE_NAME, TABLE_TYPE, ENGINE, CREATE_OPTIONS, TABLE_COMMENT, TABLE_COLLATION "
                                   "from information_schema.TABLES where ")
                    + schemaCondition("TABLE_SCHEMA"));
        while (reader.Next()) {
            const QString name = reader.Text("TABLE_NAME");
            m_facts.allTables << name;
            if (reader.Text("TABLE_TYPE") == QLatin1String("VIEW")) {
                m_facts.views << name;
                continue;
            }
            TableStatus& status = m_facts.status[name];
            status.found = true;
            status.engine = reader.Text("ENGINE");
            status.createOptions = reader.Text("CREATE_OPTIONS");
            status.comment = reader.Text("TABLE_COMMENT");
            status.collation = reader.Text("TABLE_COLLATION");
        }
    }
    if (has(toCreateTables)) {
        readForeignKeys(m_facts);
        readChecks(m_facts);
        readStoredObjects(m_facts);
    }
    return m_facts;
}

void TMySQLDump::DumpView(const QString& view)
{
    const QString name = quoted(view);
    beginUpdate();
    add(CommentLine);
    add(FormatText(StructureComment, {BackslashEscaped(view)}));
    add(CommentLine);
    if (has(toDropTables))
        add(QStringLiteral("drop view if exists ") + name + QStringLiteral(";"));
    endUpdate();
    if (m_pumpMessages)
        pump();
    if (Stop && CheckStop())
        return;
    Progress(FormatText(StructureProgress, {BackslashEscaped(view)}), 0, 0);
    QString definition = m_viewDefinitions.value(view);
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
    if (m_source->IntVer() >= kFirstWithTimeZones)
        add(QStringLiteral("/*!40103 set time_zone = @old_time_zone */ ;"));
    add(QStringLiteral("/*!40101 set sql_mode = @old_sql_mode */ ;"));
    add(QStringLiteral("/*!40014 set foreign_key_checks = @old_foreign_key_checks */ ;"));
    endUpdate();
}

const QHash<QString, QString>& TMySQLDump::generationExpressions(const QString& table)
{
    if (!m_facts.expressionsRead) {
        m_facts.expressionsRead = true;
        TMySQLRowReader reader(*m_source);
        reader.Open(QStringLiteral("select TABLE_NAME, COLUMN_NAME, GENERATION_EXPRESSION from information_schema.COLUMNS where ")
                    + schemaCondition("TABLE_SCHEMA") + QStringLiteral(" and GENERATION_EXPRESSION is not null"));
        while (reader.Next())
            m_facts.expressions[reader.Text("TABLE_NAME")].insert(reader.Text("COLUMN_NAME"),
                                                                  reader.Text("GENERATION_EXPRESSION"));
    }
    static const QHash<QString, QString> kNone;
    const auto found = m_facts.expressions.constFind(table);
    return found == m_facts.expressions.cend() ? kNone : *found;
}

void TMySQLDump::readForeignKeys(DatabaseFacts& facts)
{
    // The two views are read apart: joined, the server reads every database's keys.
    QHash<QString, QString> rules; // table + NUL + constraint -> " on delete … on update …"
    {
        TMySQLRowReader reader(*m_source);
        reader.Open(QStringLiteral("select TABLE_NAME, CONSTRAINT_NAME, UPDATE_RULE, DELETE_RULE "
                                   "from information_schema.REFERENTIAL_CONSTRAINTS where ")
                    + schemaCondition("CONSTRAINT_SCHEMA"));
        while (reader.Next())
            rules.insert(reader.Text("TABLE_NAME") + QChar(0) + reader.Text("CONSTRAINT_NAME"),
                         ruleText(QStringLiteral("delete"), reader.Text("DELETE_RULE"))
                             + ruleText(QStringLiteral("update"), reader.Text("UPDATE_RULE")));
    }
    TMySQLRowReader reader(*m_source);
    reader.Open(
        QStringLiteral("select TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, REFERENCED_TABLE_NAME, "
                       "REFERENCED_COLUMN_NAME from information_schema.KEY_COLUMN_USAGE where ")
        + schemaCondition("TABLE_SCHEMA")
        + QStringLiteral(" and REFERENCED_TABLE_NAME is not null order by TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION"));
    QString table, constraint, target;
    QStringList columns, referenced;
    const auto finish = [&] {
        if (constraint.isEmpty())
            return;
        facts.foreignKeys[table] << kDefinitionIndent + QStringLiteral("constraint ") + quoted(constraint)
                + QStringLiteral(" foreign key (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") references ") + target
                + QStringLiteral(" (") + referenced.join(QStringLiteral(", ")) + QLatin1Char(')')
                + rules.value(table + QChar(0) + constraint) + QLatin1Char(',');
        columns.clear();
        referenced.clear();
    };
    while (reader.Next()) {
        const QString rowTable = reader.Text("TABLE_NAME");
        const QString rowConstraint = reader.Text("CONSTRAINT_NAME");
        if (rowTable != table || rowConstraint != constraint) {
            finish();
            table = rowTable;
            constraint = rowConstraint;
            const QString schema = reader.Text("REFERENCED_TABLE_SCHEMA");
            // A table of the dumped database is named alone, so the key follows the copy.
            target = (schema == m_source->DatabaseName() ? QString() : quoted(schema) + QLatin1Char('.'))
                + quoted(reader.Text("REFERENCED_TABLE_NAME"));
        }
        columns << quoted(reader.Text("COLUMN_NAME"));
        referenced << quoted(reader.Text("REFERENCED_COLUMN_NAME"));
    }
    finish();
}

void TMySQLDump::readChecks(DatabaseFacts& facts)
{
    TMySQLRowReader reader(*m_source);
    try {
        reader.Open(QStringLiteral("select * from information_schema.CHECK_CONSTRAINTS where ")
                    + schemaCondition("CONSTRAINT_SCHEMA"));
    } catch (const EDatabaseError&) {
        // A server without check constraints.
        return;
    }
    const bool hasTable = reader.IndexOf("TABLE_NAME") >= 0;
    while (reader.Next()) {
        if (!hasTable)
            continue;
        const QString table = reader.Text("TABLE_NAME");
        const QString constraint = reader.Text("CONSTRAINT_NAME");
        const QString clause = reader.Text("CHECK_CLAUSE");
        if (reader.Text("LEVEL").compare(QLatin1String("Column"), Qt::CaseInsensitive) == 0)
            facts.columnChecks[table].insert(constraint, clause);
        else
            facts.checks[table] << kDefinitionIndent + QStringLiteral("constraint ") + quoted(constraint)
                    + QStringLiteral(" check (") + clause + QStringLiteral("),");
    }
}

} // namespace mysqlaccess
