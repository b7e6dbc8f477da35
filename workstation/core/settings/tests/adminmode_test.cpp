/*
 * Tests the administrator mode in three ways: switching on and off with a scripted prompt and UI,
 * the text of the password update statement, and ChangePassword against a temporary private
 * database. The switch test runs a table of stored and typed passwords. For each row it checks
 * that the mode, the statement monitor and the boxes logged by the scripted UI agree with each
 * other.
 */
#include "workstation/core/settings/adminmode.h"

#include "testsupport/privatedb.h"
#include "testsupport/scriptedui.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/settings/passwordcipher.h"

#include <gtest/gtest.h>

#include <optional>

using namespace workstation;

namespace {

// Types one text, or cancels; the dialog's exact compare decides.
class TypedPrompt : public AdminPasswordPrompt {
public:
    std::optional<QString> typed;
    int asked = 0;
    // Counts every call, so a test can show that switching off never asks.
    bool enterPassword(const QString& adminPassword) override
    {
        ++asked;
        // An absent text stands for cancel and is never accepted, not even against an empty stored
        // password.
        return typed && *typed == adminPassword;
    }
};

// The lines the scripted UI logs for the two warning boxes, built with the same helpers, so whole
// lines are compared.
const QString kOnBox = platform::uiLogLine(platform::uiLogKind(platform::MsgIcon::Warning), QString(),
                                           QStringLiteral("Режим администратора включен"));
const QString kOffBox = platform::uiLogLine(platform::uiLogKind(platform::MsgIcon::Warning), QString(),
                                            QStringLiteral("Режим администратора выключен"));

TEST(AdminModeTest, SwitchOnAndOff)
{
    struct Case {
        QString stored;
        std::optional<QString> typed;
        bool on;
    };
    // Each row holds the stored password, the typed one (nullopt for cancel) and whether the mode
    // must end up on.
    const Case cases[] = {
        {QString(), QString(), true}, // a new workplace: empty lets empty in
        {QStringLiteral("Admin"), QStringLiteral("Admin"), true},
        {QStringLiteral("Admin"), QStringLiteral("admin"), false}, // case counts
        {QStringLiteral("Admin"), std::nullopt, false},            // cancelled
        {QStringLiteral("Admin"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString() + " / " + c.typed.value_or("<cancel>").toStdString());
        testsupport::ScopedScriptedUi ui;
        DbStatementMonitor monitor;
        AdminMode mode;
        // The password is stored through the cipher, so password() returning the stored text also
        // checks the round trip.
        mode.setStoredPassword(EncryptPassword(c.stored));
        EXPECT_EQ(c.stored, mode.password());
        TypedPrompt prompt;
        prompt.typed = c.typed;
        EXPECT_EQ(c.on, mode.Switch(*ui, prompt, &monitor));
        EXPECT_EQ(c.on, mode.active());
        EXPECT_EQ(c.on, monitor.active());
        // A refused switch shows no box at all.
        EXPECT_EQ(c.on ? QStringList{kOnBox} : QStringList{}, ui->lines);
        if (!c.on)
            continue;
        // Switching off asks for nothing.
        EXPECT_TRUE(mode.Switch(*ui, prompt, &monitor));
        EXPECT_FALSE(mode.active());
        EXPECT_FALSE(monitor.active());
        EXPECT_EQ(1, prompt.asked);
        EXPECT_EQ(QStringList({kOnBox, kOffBox}), ui->lines);
    }
}

TEST(AdminModeTest, PasswordUpdateStatement)
{
    // The quote and semicolon of the plain text appear only as cipher letters, so the statement
    // keeps a single quoted value.
    EXPECT_EQ(QStringLiteral("update workplace set admin_password='") + EncryptPassword(QStringLiteral("x'; drop"))
                  + QStringLiteral("' where depart=12 and number=3"),
              AdminMode::passwordUpdateSql(QStringLiteral("x'; drop"), 12, 3));
}

TEST(AdminModeTest, ChangeStoresTheEncryptedPassword)
{
    REQUIRE_PRIVATE_DB(db);
    // A fresh database, so the first ChangePassword finds no workplace table.
    testsupport::TempDatabase temp(db, QStringLiteral("wsadmin"));
    DbConnection connection;
    workstation::test::pointAtPrivateDb(connection, db, temp.name());
    DbQuery query(&connection);

    AdminMode mode;
    // No table yet: the update fails, but the password in memory has changed.
    EXPECT_THROW(mode.ChangePassword(QStringLiteral("first"), query, 12, 3), DbError);
    EXPECT_EQ(QStringLiteral("first"), mode.password());

    // Two rows of one department, so the update can be seen to reach only number 3.
    ASSERT_EQ(0,
              DbExecSQL(&query,
                        QStringLiteral("create table workplace (depart int, number int, admin_password char(64));"
                                       "insert into workplace values (12, 3, ''), (12, 4, '')"),
                        0, 1))
        << DbLastError(&query).toStdString();
    mode.ChangePassword(QStringLiteral("Новый"), query, 12, 3);
    ASSERT_EQ(0, DbExecSQL(&query, QStringLiteral("select number, admin_password from workplace order by number"), 1, 1));
    EXPECT_EQ(QStringLiteral("Новый"), DecryptPassword(DbGetString(&query, QStringLiteral("admin_password"))));
    query.next();
    // Row 4 still holds its empty password, so the where clause touched one row only.
    EXPECT_EQ(QString(), DbGetString(&query, QStringLiteral("admin_password")));
}

} // namespace
