// A user that may not see a trigger, stored program or event of what it dumps
// would have the server leave them out of its lists without a word: the run fails
// before it writes, naming what the user may not see and the privilege it needs,
// and leaves last night's script and the copy's target as they were.
#include "dumpfixture.h"

#include "mysqlaccess/mysqlserver.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

const QByteArray kLastNightsScript = "last night's script\r\n";

class DumpVisibility : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        run({QStringLiteral("create table t (id int primary key, v int)"), QStringLiteral("insert into t values (1, 1)"),
             QStringLiteral("create table u (id int)"), QStringLiteral("create view vw as select id from t"),
             QStringLiteral("create trigger tr before insert on t for each row set new.v = 2"),
             QStringLiteral("create procedure p() select 1"), QStringLiteral("create function f() returns int return 1"),
             QStringLiteral("create event ev on schedule every 1 day disable do select 1")});
        m_user = databaseName().right(24).toUtf8();
        m_role = m_user + "_r";
        m_innerRole = m_user + "_i";
        m_database = "`" + databaseName().toUtf8() + "`";
        // The database's name as a row for it alone, and a pattern that takes it.
        QByteArray escaped = databaseName().toUtf8();
        escaped.replace("_", "\\_");
        m_exact = "`" + escaped + "`";
        m_wildcard = "`" + escaped.left(escaped.size() - 1) + "%`";
    }
    void TearDown() override
    {
        if (!m_user.isEmpty()) {
            std::ignore = db().admin().exec("drop user if exists '" + m_user + "'@'%'");
            std::ignore = db().admin().exec("drop role if exists " + m_role);
            std::ignore = db().admin().exec("drop role if exists " + m_innerRole);
        }
    }
    // A user of its own with these grants ("%db" stands for the test's database,
    // "%exact" for a row of its name alone, "%wild" for a pattern that takes it),
    // of which those after a "role:" go to a default role of its own, those after
    // an "inner:" to a role granted to that one.
    void makeUser(const QStringList& grants)
    {
        ASSERT_TRUE(db().admin().exec("drop user if exists '" + m_user + "'@'%'"));
        ASSERT_TRUE(db().admin().exec("drop role if exists " + m_role));
        ASSERT_TRUE(db().admin().exec("drop role if exists " + m_innerRole));
        ASSERT_TRUE(db().admin().exec("create user '" + m_user + "'@'%' identified by 'pw'"));
        ASSERT_TRUE(db().admin().exec("create role " + m_role));
        ASSERT_TRUE(db().admin().exec("create role " + m_innerRole));
        ASSERT_TRUE(db().admin().exec("grant " + m_innerRole + " to " + m_role));
        ASSERT_TRUE(db().admin().exec("grant " + m_role + " to '" + m_user + "'@'%'"));
        ASSERT_TRUE(db().admin().exec("set default role " + m_role + " for '" + m_user + "'@'%'"));
        for (const QString& grant : grants) {
            QByteArray grantee = "'" + m_user + "'@'%'";
            QString text = grant;
            for (const auto& [prefix, role] : {std::pair{"role:", m_role}, std::pair{"inner:", m_innerRole}})
                if (text.startsWith(QLatin1String(prefix))) {
                    text = text.mid(qsizetype(strlen(prefix)));
                    grantee = role;
                }
            QByteArray sql = text.toUtf8();
            sql.replace("%db", m_database).replace("%exact", m_exact).replace("%wild", m_wildcard);
            ASSERT_TRUE(db().admin().exec("grant " + sql + " to " + grantee)) << sql.constData();
        }
    }
    // What the user sees of the triggers, events and view definitions.
    QStringList seenByUser()
    {
        const QString database = databaseName();
        QStringList seen;
        for (const auto& [kind, sql] :
             {std::pair{"triggers", "select count(*) from information_schema.triggers where trigger_schema = '%1'"},
              std::pair{"events", "select count(*) from information_schema.events where event_schema = '%1'"},
              std::pair{"views",
                        "select count(*) from information_schema.views where table_schema = '%1' and view_definition <> ''"}})
            if (queryAs(QString::fromUtf8(m_user), QStringLiteral("pw"), QString::fromLatin1(sql).arg(database))
                != QStringList{QStringLiteral("0")})
                seen << QLatin1String(kind);
        return seen;
    }
    QString runMessage(TMySQLDump& dump)
    {
        try {
            std::ignore = dump.Execute(false);
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }
    std::unique_ptr<TMySQLDump> userDump(TMySQLDumpTrgOptions options, const QStringList& tables)
    {
        auto dump = makeDump(optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toLogToFile) | options, tables);
        dump->Source().SetUserName(QString::fromUtf8(m_user));
        dump->Source().SetPassword(QStringLiteral("pw"));
        return dump;
    }

    // Whether the script holds a definition ("create … <what>"), in any case.
    bool carries(const char* what) const
    {
        const QRegularExpression create(QStringLiteral("create .*") + QLatin1String(what),
                                        QRegularExpression::CaseInsensitiveOption);
        return QString::fromUtf8(m_folder.read(QStringLiteral("dump.sql"))).contains(create);
    }

    QByteArray m_user, m_role, m_innerRole, m_database, m_exact, m_wildcard;
};

const QStringList kWholeDatabase = {QStringLiteral("t"), QStringLiteral("u"), QStringLiteral("vw")};
const QString kReads = QStringLiteral("select, show view, lock tables on %db.*");

TEST_F(DumpVisibility, AUserThatMayNotSeeAKindFailsTheRunNamingIt)
{
    struct Case {
        const char* name;
        QStringList grants;
        QStringList hidden; // what the message names; none: the run succeeds
    };
    const QString triggers = QStringLiteral("the triggers of t");
    const QString programs = QStringLiteral("the stored programs (SELECT on mysql.proc)");
    const QString events = QStringLiteral("the events (the EVENT privilege)");
    const QString views = QStringLiteral("the definitions of the views vw (the SHOW VIEW privilege)");
    const QString reads = kReads;
    const Case cases[] = {
        {"reads alone", {reads}, {triggers, programs, events}},
        {"no show view",
         {QStringLiteral("select, lock tables, trigger, event on %db.*"), QStringLiteral("select on mysql.proc")},
         {views}},
        {"and triggers", {reads, QStringLiteral("trigger on %db.*")}, {programs, events}},
        {"and triggers of another table", {reads, QStringLiteral("trigger on %db.u")}, {triggers, programs, events}},
        {"and triggers and events", {reads, QStringLiteral("trigger, event on %db.*")}, {programs}},
        {"and programs and events",
         {reads, QStringLiteral("event on %db.*"), QStringLiteral("select on mysql.proc")},
         {triggers}},
        {"all",
         {reads, QStringLiteral("trigger on %db.t"), QStringLiteral("trigger on %db.u"), QStringLiteral("event on %db.*"),
          QStringLiteral("select on mysql.proc")},
         {}},
        {"all through its role",
         {reads, QStringLiteral("role:trigger, event on %db.*"), QStringLiteral("role:select on mysql.*")},
         {}},
        {"all of every database", {QStringLiteral("select, show view, lock tables, trigger, event on *.*")}, {}},
    };
    for (const Case& c : cases) {
        for (const bool copy : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (copy ? ", copy" : ", script"));
            makeUser(c.grants);
            testsupport::TempDatabase target(db(), QStringLiteral("dumpvistarget"));
            ASSERT_TRUE(m_folder.write(QStringLiteral("dump.sql"), kLastNightsScript));
            auto dump = userDump(copy ? optionBit(toDumpToServer) : optionBit(toDumpToFile), kWholeDatabase);
            dump->Target().SetDatabaseName(target.name());
            dump->TargetDatabase = target.name();
            QString message;
            try {
                std::ignore = dump->Execute(false);
            } catch (const Exception& e) {
                message = e.message();
            }
            if (c.hidden.isEmpty()) {
                EXPECT_EQ(message.toStdString(), "");
                const QStringList objects = copy
                    ? query(QStringLiteral(
                                "select concat(trigger_name) from information_schema.triggers where trigger_schema = '%1' "
                                "union all select routine_name from information_schema.routines where routine_schema = '%1' "
                                "union all select event_name from information_schema.events where event_schema = '%1'")
                                .arg(target.name()))
                    : QStringList();
                if (copy)
                    EXPECT_EQ(objects.join(u',').toStdString(), "tr,f,p,ev");
                else
                    for (const char* create : {"trigger `?tr\\b", "procedure `?p`?\\(", "function `?f`?\\(", "event `?ev\\b"})
                        EXPECT_TRUE(carries(create)) << create;
                continue;
            }
            for (const QString& what : {triggers, programs, events, views})
                EXPECT_EQ(message.contains(what), c.hidden.contains(what)) << what.toStdString() << "\n" << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(m_user))) << message.toStdString();
            EXPECT_EQ(m_folder.read(QStringLiteral("dump.sql")).toStdString(), kLastNightsScript.toStdString());
            EXPECT_EQ(query(QStringLiteral("show tables"), target.name()), QStringList());
        }
    }
}

// A part of the database carries its tables' triggers, not the stored programs
// and events: those need no privilege then.
TEST_F(DumpVisibility, APartOfTheDatabaseNeedsItsTablesTriggersAlone)
{
    makeUser({kReads, QStringLiteral("trigger on %db.t")});
    auto dump = userDump(optionBit(toDumpToFile), {QStringLiteral("t")});
    EXPECT_NO_THROW(std::ignore = dump->Execute(false));
    EXPECT_TRUE(carries("trigger `?tr\\b"));

    makeUser({kReads, QStringLiteral("trigger on %db.u")});
    auto refused = userDump(optionBit(toDumpToFile), {QStringLiteral("t")});
    EXPECT_THROW(std::ignore = refused->Execute(false), Exception);
}

// DEFAULT() needs the SELECT privilege on its column: an account that may read
// some columns of a table only still dumps its structure, each default it may read
// exactly and the others as SHOW CREATE TABLE shows them.
TEST_F(DumpVisibility, AStructureReadableInPartKeepsItsDefaults)
{
    runAsAdmin(
        {QStringLiteral("create table dv (id int primary key, b varbinary(4) default 0x00FF, c varchar(5) default 'hid')")});
    makeUser({QStringLiteral("select (id, b) on %db.dv"), QStringLiteral("lock tables, trigger on %db.*")});
    auto dump = makeDump(optionBit(toCreateTables) | optionBit(toLogToFile) | optionBit(toDumpToFile), {QStringLiteral("dv")});
    dump->Source().SetUserName(QString::fromUtf8(m_user));
    dump->Source().SetPassword(QStringLiteral("pw"));
    EXPECT_EQ(runMessage(*dump).toStdString(), "");
    const QString script = QString::fromUtf8(m_folder.read(QStringLiteral("dump.sql")));
    EXPECT_TRUE(script.contains(QLatin1String("`b` varbinary(4) DEFAULT x'00FF'"))) << qPrintable(script);
    EXPECT_TRUE(script.contains(QLatin1String("`c` varchar(5) DEFAULT 'hid'"))) << qPrintable(script);
}

// The server applies, of the database rows that match, only the most specific one,
// for the user and for its roles (merged) each: a privilege of a less specific row
// is not held, and the run fails as if it were not granted at all. Each case is
// first checked against what the server lets the user see.
TEST_F(DumpVisibility, OnlyTheMostSpecificDatabaseRowCountsAsTheServerJudges)
{
    struct Case {
        const char* name;
        QStringList grants;
        QStringList hidden; // of triggers, events, views
    };
    const QString programs = QStringLiteral("select on mysql.proc");
    const Case cases[] = {
        {"TRIGGER on a pattern beside the database's row",
         {QStringLiteral("select, event, show view, lock tables on %exact.*"), QStringLiteral("trigger on %wild.*"), programs},
         {QStringLiteral("triggers")}},
        {"EVENT on a pattern beside the database's row",
         {QStringLiteral("select, trigger, show view, lock tables on %exact.*"), QStringLiteral("event on %wild.*"), programs},
         {QStringLiteral("events")}},
        {"SHOW VIEW on a pattern beside the database's row",
         {QStringLiteral("select, trigger, event, lock tables on %exact.*"), QStringLiteral("show view on %wild.*"), programs},
         {QStringLiteral("views")}},
        {"all on the pattern alone", {QStringLiteral("select, trigger, event, show view, lock tables on %wild.*"), programs}, {}},
        {"the role's pattern beside the user's row",
         {QStringLiteral("select, show view, lock tables on %exact.*"), QStringLiteral("role:trigger, event on %wild.*"),
          programs},
         {}},
        {"the role's own rows",
         {QStringLiteral("role:select, show view, lock tables on %exact.*"), QStringLiteral("role:trigger, event on %wild.*"),
          programs},
         {QStringLiteral("triggers"), QStringLiteral("events")}},
        {"a role on the role, its pattern beside the role's row",
         {QStringLiteral("role:select, event, show view, lock tables on %exact.*"), QStringLiteral("inner:trigger on %wild.*"),
          programs},
         {QStringLiteral("triggers")}},
        {"a role on the role, its row more specific than the role's pattern",
         {QStringLiteral("role:select, lock tables on %wild.*"),
          QStringLiteral("inner:select, trigger, event, show view, lock tables on %exact.*"), programs},
         {}},
    };
    const std::pair<QString, QString> named[] = {
        {QStringLiteral("triggers"), QStringLiteral("the triggers of t")},
        {QStringLiteral("events"), QStringLiteral("the events (the EVENT privilege)")},
        {QStringLiteral("views"), QStringLiteral("the definitions of the views vw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeUser(c.grants);
        QStringList expectedSeen;
        for (const auto& [kind, text] : named)
            if (!c.hidden.contains(kind))
                expectedSeen << kind;
        ASSERT_EQ(seenByUser(), expectedSeen) << "the server's own verdict";

        ASSERT_TRUE(m_folder.write(QStringLiteral("dump.sql"), kLastNightsScript));
        auto dump = userDump(optionBit(toDumpToFile), kWholeDatabase);
        const QString message = runMessage(*dump);
        for (const auto& [kind, text] : named)
            EXPECT_EQ(message.contains(text), c.hidden.contains(kind)) << text.toStdString() << "\n" << message.toStdString();
        if (c.hidden.isEmpty())
            EXPECT_TRUE(carries("trigger `?tr\\b") && carries("event `?ev\\b")) << message.toStdString();
        else
            EXPECT_EQ(m_folder.read(QStringLiteral("dump.sql")).toStdString(), kLastNightsScript.toStdString());
    }
}

} // namespace
