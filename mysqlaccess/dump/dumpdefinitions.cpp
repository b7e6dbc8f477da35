// What the dump learns of the whole source database at once, views, and the
// script's end.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/showncreate.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "mysqlaccess/utils/backslashtext.h"
#include "mysqlaccess/writeoutcome.h"

#include <QRegularExpression>

#include <algorithm>

namespace mysqlaccess {

namespace {
// The server's warning for a view it cannot read (ER_VIEW_INVALID).
constexpr unsigned kInvalidView = 1356;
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

QByteArray TMySQLDump::showCreateBytes(const QString& statement, const char* column)
{
    TMySQLRowReader reader(*m_source);
    reader.Open(statement);
    QByteArray bytes;
    if (reader.Next()) {
        const int index = reader.IndexOf(column);
        if (index >= 0 && !reader.IsNull(index))
            bytes = reader.Raw(index).toByteArray();
    }
    while (reader.Next()) {}
    return bytes;
}

QStringList TMySQLDump::viewsInReadingOrder(const QStringList& views)
{
    m_viewDefinitions.clear();
    if (!has(toCreateTables) || views.isEmpty())
        return views;
    readAsStored([&] {
        for (const QString& view : views) {
            TMySQLRowReader reader(*m_source);
            reader.Open(QStringLiteral("show create view ") + sourceQuoted(view));
            m_viewDefinitions.insert(view, storedDefinitionRow(reader, "Create View"));
            reader.Close();
            // A view whose tables or columns changed under it is shown as it was
            // made, with the server's warning; no server creates that definition
            // again, so the run says so rather than succeed. (A definer that no
            // longer exists is only a note: the script leaves the definer out.)
            const ServerChanges left = m_source->WarningsLeft(m_source->GetHandle());
            if (left.first.startsWith(QStringLiteral("%1 - ").arg(kInvalidView))) {
                m_invalidViews << view;
                Log(QStringLiteral("View ") + view + QStringLiteral(" is invalid on the source server (") + left.first
                        + QStringLiteral("): it is written as the server keeps it"),
                    false);
            }
        }
    });
    // Each view after the views of the dump it names; the server writes every name
    // it reads in backticks. Names that only look alike move a view later, never
    // out of the script; a cycle keeps the order given.
    QStringList left = views;
    QStringList ordered;
    while (!left.isEmpty()) {
        const auto ready = std::find_if(left.cbegin(), left.cend(), [&](const QString& view) {
            const QString& definition = m_viewDefinitions[view].create;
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

QString TMySQLDump::databaseDefaults()
{
    if (m_source->IntVer() < kFirstWithCharacterSets)
        return {};
    QString characterSet, collation;
    if (m_source->IntVer() >= kFirstWithInformationSchema) {
        // Named both: a target whose character set has another default collation
        // than the source's would take its own.
        TMySQLRowReader reader(*m_source);
        reader.Open(QStringLiteral("select DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME from information_schema.SCHEMATA "
                                   "where ")
                    + schemaCondition("SCHEMA_NAME"));
        if (reader.Next()) {
            characterSet = reader.Text("DEFAULT_CHARACTER_SET_NAME");
            collation = reader.Text("DEFAULT_COLLATION_NAME");
        }
        while (reader.Next()) {}
    } else {
        static const QRegularExpression shown(QStringLiteral("CHARACTER SET (\\w+)(?: COLLATE (\\w+))?"));
        const QRegularExpressionMatch found = shown.match(
            showCreateText(QStringLiteral("show create database ") + sourceQuoted(m_source->DatabaseName()), "Create Database"));
        characterSet = found.captured(1);
        collation = found.captured(2);
    }
    // Without them the target would take its server's defaults, and the stored
    // programs made in it another database collation.
    if (!IsPlainName(characterSet))
        throw Exception(QStringLiteral("Cannot read the character set of the database ") + m_source->DatabaseName());
    QString clause = QStringLiteral(" /*!40100 default character set ") + characterSet;
    if (IsPlainName(collation))
        clause += QStringLiteral(" collate ") + collation;
    return clause + QStringLiteral(" */");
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
            const QString type = reader.Text("TABLE_TYPE");
            if (type == QLatin1String("VIEW")) {
                m_facts.views << name;
                continue;
            }
            if (type == QLatin1String("SEQUENCE"))
                m_facts.sequences << name;
            else if (type == QLatin1String("SYSTEM VERSIONED"))
                m_facts.versioned << name;
            TableStatus& status = m_facts.status[name];
            status.found = true;
            status.engine = reader.Text("ENGINE");
            status.createOptions = reader.Text("CREATE_OPTIONS");
            status.comment = reader.Text("TABLE_COMMENT");
            status.collation = reader.Text("TABLE_COLLATION");
        }
    }
    if (has(toCreateTables))
        readStoredObjects(m_facts);
    return m_facts;
}

QString TMySQLDump::withOwnPackagesTargeted(const QString& bytes) const
{
    // The server names a package routine a view calls with its database, the view's
    // own too (`db`.`package`.`routine`(); without it the name would read as a
    // database's routine). One of the dumped database is named with the database
    // the script loads into, so a copy calls the copied package, not the source's.
    const QString source = QString::fromLatin1((BacktickedName(m_source->DatabaseName()) + QLatin1Char('.')).toUtf8());
    if (!bytes.contains(source))
        return bytes;
    const QString target = QString::fromLatin1((quoted(TargetDatabase) + QLatin1Char('.')).toUtf8());
    const QRegularExpression call(QRegularExpression::escape(source)
                                  + QStringLiteral("(?=`(?:[^`]|``)+`\\.`(?:[^`]|``)+`\\s*\\()"));
    return ReplacedOutsideLiterals(bytes, call, [&](const QRegularExpressionMatch&) { return target; });
}

QString TMySQLDump::withOwnColumnsAlone(const QString& bytes) const
{
    // A view whose definer no longer exists is shown with its columns named by the
    // source database (`db`.`t1`.`n`) beside a table named without it (`t1`); the
    // script leaves the definer out, so the view loads, but in another database
    // those names would be unknown. A column's table is found among the view's own.
    const QString source = QString::fromLatin1((BacktickedName(m_source->DatabaseName()) + QLatin1Char('.')).toUtf8());
    if (!bytes.contains(source))
        return bytes;
    const QRegularExpression column(QRegularExpression::escape(source)
                                    + QStringLiteral("(?=`(?:[^`]|``)+`\\.`(?:[^`]|``)+`(?!\\s*[(.]))"));
    return ReplacedOutsideLiterals(bytes, column, [&](const QRegularExpressionMatch&) { return QString(); });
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
    const StoredDefinition definition = m_viewDefinitions.value(view);
    // The bytes as the server keeps them, each a character of its own here.
    QByteArray text
        = withOwnColumnsAlone(withOwnPackagesTargeted(withOwnSequencesAlone(QString::fromLatin1(definition.bytes), true)))
              .toLatin1();
    // Read in this database the server writes the head without it; never taken on trust.
    text = withHeadInTarget(text, definition, "VIEW", QStringLiteral("view"), view);
    if (text.startsWith("CREATE "))
        text.replace(0, 6, "create");
    beginUpdate();
    addOwnSession(definition);
    add(text + " ;");
    addScriptSession(definition);
    add(QString());
    endUpdate();
    // The server writes the view's SQL SECURITY in its head, before VIEW.
    static const QRegularExpression invoker(
        QStringLiteral("^CREATE\\s+(?:ALGORITHM\\s*=\\s*[A-Z]+\\s+)?SQL\\s+SECURITY\\s+INVOKER\\s"),
        QRegularExpression::CaseInsensitiveOption);
    noteDefinerLeftOut(QStringLiteral("view"), view, definition.definer,
                       !invoker.match(QString::fromLatin1(definition.bytes)).hasMatch());
}

void TMySQLDump::WriteFooter()
{
    beginUpdate();
    if (m_source->IntVer() >= kFirstWithTimeZones) {
        add(QString::fromLatin1(kExplicitDefaultsRestored));
        add(QStringLiteral("/*!40103 set time_zone = @old_time_zone */ ;"));
    }
    add(QStringLiteral("/*!40101 set sql_mode = @old_sql_mode */ ;"));
    add(QStringLiteral("/*!40014 set foreign_key_checks = @old_foreign_key_checks */ ;"));
    endUpdate();
}

} // namespace mysqlaccess
