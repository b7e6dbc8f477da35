// What a database keeps beside its tables: functions, procedures, packages,
// triggers and events, each written as the server shows its definition, in an
// order that loads.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/showncreate.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "mysqlaccess/utils/backslashtext.h"

#include <QRegularExpression>

#include <algorithm>

namespace mysqlaccess {
namespace {

// The end mark of a stored program's statement in the script: its body holds ";".
const QString kProgramDelimiter = QStringLiteral(";;");

struct ObjectKind {
    const char* word;         // as in "show create <word>" and "drop <word>"
    const char* label;        // in the script's comment lines
    const char* createColumn; // the definition's column of "show create"
};

// The stored programs information_schema.ROUTINES lists, in the order a script
// creates them: a package's body needs its package. Functions and procedures may
// call packages that come later (calls are found when they run).
const ObjectKind kRoutineKinds[] = {
    {"function", "Function", "Create Function"},
    {"procedure", "Procedure", "Create Procedure"},
    {"package", "Package", "Create Package"},
    {"package body", "Package body", "Create Package Body"},
};
const ObjectKind kTrigger{"trigger", "Trigger", "SQL Original Statement"};
const ObjectKind kEvent{"event", "Event", "Create Event"};

// Where a routine's kind comes in the script; past the known ones for a kind the
// dump does not know.
qsizetype routineRank(const QString& word)
{
    const auto known = std::find_if(std::cbegin(kRoutineKinds), std::cend(kRoutineKinds),
                                    [&](const ObjectKind& kind) { return word == QLatin1String(kind.word); });
    return known - std::cbegin(kRoutineKinds);
}

bool isKnownRoutineKind(const QString& word)
{
    return routineRank(word) < qsizetype(std::size(kRoutineKinds));
}

// The name too, so the one program left out can be found.
Exception unknownKind(const QString& word, const QString& name)
{
    return Exception(QStringLiteral("The dump does not know stored programs of the kind \"") + word + QStringLiteral("\": ")
                     + name);
}

const ObjectKind& kindOf(const QString& word, const QString& name)
{
    if (word == QLatin1String(kTrigger.word))
        return kTrigger;
    if (word == QLatin1String(kEvent.word))
        return kEvent;
    if (isKnownRoutineKind(word))
        return kRoutineKinds[routineRank(word)];
    // Never guessed as another kind: its definition would be read and written wrong.
    throw unknownKind(word, name);
}

// A name as its callers write it: in backticks, or bare before "(".
bool callsName(const QString& text, const QString& name)
{
    const QString quotedName
        = QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
    if (text.contains(quotedName, Qt::CaseInsensitive))
        return true;
    const QRegularExpression bare(QStringLiteral("\\b") + QRegularExpression::escape(name) + QStringLiteral("\\s*\\("),
                                  QRegularExpression::CaseInsensitiveOption);
    return bare.match(text).hasMatch();
}

} // namespace

void TMySQLDump::readObjectRows(quint32 firstVersion, const QString& sql, const std::function<void(TMySQLRowReader&)>& each)
{
    // Only a server before the list's table goes without it: any other failure to
    // read it fails the run, which would otherwise leave every such object out.
    if (m_source->IntVer() < firstVersion)
        return;
    TMySQLRowReader reader(*m_source);
    reader.Open(sql);
    while (reader.Next())
        each(reader);
}

void TMySQLDump::readStoredObjects(DatabaseFacts& facts)
{
    // In the order they fire: created in that order they keep it. A trigger lives in
    // its table's database; by that column the server reads this database's alone.
    readObjectRows(
        kFirstWithTriggersTable,
        QStringLiteral("select TRIGGER_NAME, EVENT_OBJECT_TABLE from information_schema.TRIGGERS where ")
            + schemaCondition("EVENT_OBJECT_SCHEMA")
            + QStringLiteral(" order by EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER"),
        [&](TMySQLRowReader& reader) { facts.triggers[reader.Text("EVENT_OBJECT_TABLE")] << reader.Text("TRIGGER_NAME"); });
}

// Routines and events are read only where the dump needs them: a whole database,
// or views and triggers of a part that may call them. Every kind the server lists
// is kept, those the dump does not know too: a whole database's dump fails on them
// rather than leave them out.
const std::vector<TMySQLDump::StoredObject>& TMySQLDump::routines()
{
    if (!m_facts.routinesRead) {
        m_facts.routinesRead = true;
        // In the server's order, by its collation: a sort here by letters would
        // order names with "_" or beyond ASCII otherwise, and change the script.
        readObjectRows(kFirstWithRoutinesTable,
                       QStringLiteral("select ROUTINE_TYPE, ROUTINE_NAME, SECURITY_TYPE from information_schema.ROUTINES where ")
                           + schemaCondition("ROUTINE_SCHEMA") + QStringLiteral(" order by ROUTINE_TYPE, ROUTINE_NAME"),
                       [&](TMySQLRowReader& reader) {
                           m_facts.routines.push_back(
                               {reader.Text("ROUTINE_TYPE").toLower(), reader.Text("ROUTINE_NAME"), QString(),
                                reader.Text("SECURITY_TYPE").compare(QLatin1String("INVOKER"), Qt::CaseInsensitive) == 0});
                       });
        std::stable_sort(m_facts.routines.begin(), m_facts.routines.end(),
                         [](const StoredObject& a, const StoredObject& b) { return routineRank(a.kind) < routineRank(b.kind); });
    }
    return m_facts.routines;
}

const std::vector<TMySQLDump::StoredObject>& TMySQLDump::events()
{
    if (!m_facts.eventsRead) {
        m_facts.eventsRead = true;
        readObjectRows(kFirstWithEventsTable,
                       QStringLiteral("select EVENT_NAME from information_schema.EVENTS where ") + schemaCondition("EVENT_SCHEMA")
                           + QStringLiteral(" order by EVENT_NAME"),
                       [&](TMySQLRowReader& reader) {
                           m_facts.events.push_back({QStringLiteral("event"), reader.Text("EVENT_NAME"), {}});
                       });
    }
    return m_facts.events;
}

bool TMySQLDump::wholeDatabase()
{
    const DatabaseFacts& facts = databaseFacts();
    // A database without tables is whole with none named: its routines and events go.
    return std::all_of(facts.allTables.cbegin(), facts.allTables.cend(),
                       [&](const QString& table) { return Tables.contains(table); });
}

QString TMySQLDump::storedDefinition(const QString& kind, const QString& name)
{
    const auto found = m_facts.definitions.constFind(kind + QChar(0) + name);
    if (found != m_facts.definitions.cend())
        return found->create;
    return {};
}

void TMySQLDump::readAsStored(const std::function<void()>& reads)
{
    // As mariadb-dump reads them: converted, a literal's bytes of another character
    // set than the definition's would come back as question marks.
    m_source->ExecSQL(QStringLiteral("set character_set_results = binary"));
    try {
        reads();
    } catch (const std::exception&) {
        try {
            m_source->ExecSQL(QStringLiteral("set character_set_results = ") + m_source->CharacterSet());
        } catch (const std::exception&) {
            // The read's own failure is the one to tell.
        }
        throw;
    }
    m_source->ExecSQL(QStringLiteral("set character_set_results = ") + m_source->CharacterSet());
}

TMySQLDump::StoredDefinition TMySQLDump::storedDefinitionRow(TMySQLRowReader& reader, const char* createColumn)
{
    StoredDefinition definition;
    if (reader.Next()) {
        const int create = reader.IndexOf(createColumn);
        if (create < 0 || reader.IsNull(create))
            throw Exception(QStringLiteral("No rights to read the definition of ") + QString::fromLatin1(reader.Raw(0)));
        // The definer is left out: the target's user may not name another one.
        definition.definer = OwnDefiner(reader.Raw(create).toByteArray());
        definition.bytes = WithoutOwnDefiner(reader.Raw(create).toByteArray());
        definition.create = QString::fromUtf8(definition.bytes);
        const auto text = [&](const char* column) {
            const int i = reader.IndexOf(column);
            return i < 0 || reader.IsNull(i) ? QString() : QString::fromLatin1(reader.Raw(i));
        };
        definition.sqlMode = text("sql_mode");
        definition.timeZone = text("time_zone");
        definition.characterSetClient = text("character_set_client");
        definition.collationConnection = text("collation_connection");
        definition.databaseCollation = text("Database Collation");
    }
    while (reader.Next()) {}
    return definition;
}

void TMySQLDump::readStoredDefinitions(const QString& kind, const QStringList& names)
{
    QStringList missing;
    for (const QString& name : names)
        if (!m_facts.definitions.contains(kind + QChar(0) + name))
            missing << name;
    if (missing.isEmpty())
        return;
    const ObjectKind& what = kindOf(kind, missing.first());
    readAsStored([&] {
        for (const QString& name : std::as_const(missing)) {
            TMySQLRowReader reader(*m_source);
            reader.Open(QStringLiteral("show create ") + QLatin1String(what.word) + QLatin1Char(' ') + sourceQuoted(name));
            m_facts.definitions.insert(kind + QChar(0) + name, storedDefinitionRow(reader, what.createColumn));
        }
    });
}

void TMySQLDump::addOwnSession(const StoredDefinition& definition)
{
    if (!IsPlainName(definition.characterSetClient) || !IsPlainName(definition.collationConnection))
        return;
    add(QStringLiteral("set @saved_cs_client = @@character_set_client, @saved_col_connection = @@collation_connection, "
                       "character_set_client = ")
        + definition.characterSetClient + QStringLiteral(", collation_connection = ") + definition.collationConnection
        + QStringLiteral(" ;"));
}

void TMySQLDump::addScriptSession(const StoredDefinition& definition)
{
    if (!IsPlainName(definition.characterSetClient) || !IsPlainName(definition.collationConnection))
        return;
    add(QStringLiteral("set character_set_client = @saved_cs_client, collation_connection = @saved_col_connection ;"));
}

void TMySQLDump::addOwnDatabaseCollation(const StoredDefinition& definition)
{
    // Made in a database of another default (a copy into an existing latin1
    // database), a parameter declared without a character set took that one, and
    // text the source's program took was refused. Changed only where it differs, so
    // a load into a database like the source's needs no ALTER right.
    if (!IsPlainName(definition.databaseCollation))
        return;
    add(QStringLiteral("set @saved_collation_database = @@collation_database, @collation_change = "
                       "if(@@collation_database = '%1', 'do 0', 'alter database collate %1') ;")
            .arg(definition.databaseCollation));
    add(QStringLiteral("prepare collation_change from @collation_change ;"));
    add(QStringLiteral("execute collation_change ;"));
    add(QStringLiteral("deallocate prepare collation_change ;"));
}

void TMySQLDump::addScriptDatabaseCollation(const StoredDefinition& definition)
{
    if (!IsPlainName(definition.databaseCollation))
        return;
    add(QStringLiteral("set @collation_change = if(@@collation_database = @saved_collation_database, 'do 0', "
                       "concat('alter database collate ', @saved_collation_database)) ;"));
    add(QStringLiteral("prepare collation_change from @collation_change ;"));
    add(QStringLiteral("execute collation_change ;"));
    add(QStringLiteral("deallocate prepare collation_change ;"));
}

QByteArray TMySQLDump::withHeadInTarget(const QByteArray& bytes, const StoredDefinition& definition, const char* keyword,
                                        const QString& kind, const QString& name) const
{
    // The target's name in the definition's own character set: ASCII is the same in
    // every one a client may talk, the rest only in UTF-8.
    const QByteArray target = BacktickedName(TargetDatabase).toUtf8();
    const bool utf8 = definition.characterSetClient.startsWith(QLatin1String("utf8"), Qt::CaseInsensitive);
    const bool writable = utf8 || std::all_of(target.cbegin(), target.cend(), [](char c) { return uchar(c) < 0x80; });
    const std::optional<QByteArray> text = WithHeadInDatabase(bytes, keyword, kind == QLatin1String("trigger"), target);
    if (!text)
        throw Exception(QStringLiteral("Cannot read the head of the %1 %2, which may name its own database: it would not "
                                       "be made in the database %3.")
                            .arg(kind, BackslashEscaped(name), BackslashEscaped(TargetDatabase)));
    if (*text != bytes && !writable)
        throw Exception(QStringLiteral("The %1 %2 names its database in its head, in the character set %3, in which the "
                                       "database %4 cannot be named.")
                            .arg(kind, BackslashEscaped(name), definition.characterSetClient, BackslashEscaped(TargetDatabase)));
    return *text;
}

void TMySQLDump::DumpStoredObject(const QString& kind, const QString& name)
{
    if (m_pumpMessages)
        pump();
    if (Stop && CheckStop())
        return;
    readStoredDefinitions(kind, {name});
    const StoredDefinition definition = m_facts.definitions.value(kind + QChar(0) + name);
    const ObjectKind& what = kindOf(kind, name);
    beginUpdate();
    add(CommentLine);
    add(QStringLiteral("# ") + QLatin1String(what.label) + QLatin1Char(' ') + BackslashEscaped(name));
    add(CommentLine);
    addOwnDatabaseCollation(definition);
    // The body was read in the mode and zone it was made in, and is kept with them;
    // the drop goes in that mode too, the only one some servers know packages in.
    add(QStringLiteral("set @saved_sql_mode = @@sql_mode, sql_mode = '") + escaped(definition.sqlMode) + QStringLiteral("' ;"));
    // A trigger goes with its table's drop; a drop by its name alone would take the
    // target's trigger of that name on another table, which the copy does not replace.
    if (has(toDropTables) && kind != QLatin1String("trigger"))
        add(QStringLiteral("drop ") + QLatin1String(what.word) + QStringLiteral(" if exists ") + quoted(name)
            + QStringLiteral(" ;"));
    if (!definition.timeZone.isEmpty())
        add(QStringLiteral("set @saved_time_zone = @@time_zone, time_zone = '") + escaped(definition.timeZone)
            + QStringLiteral("' ;"));
    addOwnSession(definition);
    add(QStringLiteral("delimiter ") + kProgramDelimiter);
    // Routines, packages and events the server writes without their database.
    add((kind == QLatin1String("trigger") ? withHeadInTarget(definition.bytes, definition, "TRIGGER", kind, name)
                                          : definition.bytes)
        + ' ' + kProgramDelimiter.toLatin1());
    add(QStringLiteral("delimiter ;"));
    addScriptSession(definition);
    if (!definition.timeZone.isEmpty())
        add(QStringLiteral("set time_zone = @saved_time_zone ;"));
    add(QStringLiteral("set sql_mode = @saved_sql_mode ;"));
    addScriptDatabaseCollation(definition);
    add(QString());
    endUpdate();
    Log(QStringLiteral("Get ") + QLatin1String(what.word) + QStringLiteral(" definition for: ") + name, true);
    // Triggers and events always run with their definer's rights.
    const auto routine = std::find_if(m_facts.routines.cbegin(), m_facts.routines.cend(),
                                      [&](const StoredObject& object) { return object.kind == kind && object.name == name; });
    noteDefinerLeftOut(kind, name, definition.definer, routine == m_facts.routines.cend() || !routine->invokerRights);
}

void TMySQLDump::DumpTriggers(const QString& table)
{
    if (!has(toCreateTables))
        return;
    readStoredDefinitions(QStringLiteral("trigger"), databaseFacts().triggers.value(table));
    for (const QString& trigger : databaseFacts().triggers.value(table)) {
        DumpStoredObject(QStringLiteral("trigger"), trigger);
        if (Stop)
            return;
        m_writtenTriggers.insert(trigger, table);
    }
}

void TMySQLDump::DumpRoutines(bool whole)
{
    if (!has(toCreateTables))
        return;
    const DatabaseFacts& facts = databaseFacts();
    if (whole) {
        for (const StoredObject& routine : routines())
            if (!isKnownRoutineKind(routine.kind))
                throw unknownKind(routine.kind, routine.name);
        for (const ObjectKind& what : kRoutineKinds) {
            const QString kind = QLatin1String(what.word);
            QStringList names;
            for (const StoredObject& routine : routines())
                if (routine.kind == kind)
                    names << routine.name;
            readStoredDefinitions(kind, names);
        }
        for (const StoredObject& routine : routines()) {
            DumpStoredObject(routine.kind, routine.name);
            if (Stop)
                return;
        }
        return;
    }
    // A part of the database: what its views and triggers call and the dump leaves
    // out is named in the log, so a failing load can be told from the log.
    QStringList callers;
    for (const QString& table : Tables) {
        if (const auto view = m_viewDefinitions.constFind(table); view != m_viewDefinitions.cend())
            callers << view->create;
        readStoredDefinitions(QStringLiteral("trigger"), facts.triggers.value(table));
        for (const QString& trigger : facts.triggers.value(table))
            callers << storedDefinition(QStringLiteral("trigger"), trigger);
    }
    if (callers.isEmpty())
        return;
    for (const StoredObject& routine : routines())
        if (std::any_of(callers.cbegin(), callers.cend(), [&](const QString& text) { return callsName(text, routine.name); }))
            Log(QStringLiteral("Not in the dump: ") + routine.kind + QLatin1Char(' ') + routine.name
                    + QStringLiteral(", which its views or triggers call"),
                false);
}

void TMySQLDump::DumpEvents()
{
    if (!has(toCreateTables))
        return;
    QStringList names;
    for (const StoredObject& event : events())
        names << event.name;
    readStoredDefinitions(QStringLiteral("event"), names);
    for (const StoredObject& event : events()) {
        DumpStoredObject(event.kind, event.name);
        if (Stop)
            return;
    }
}

} // namespace mysqlaccess
