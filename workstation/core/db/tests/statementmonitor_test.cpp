/*
 * Tests DbStatementMonitor. maskPasswords replaces the values assigned to password columns in
 * traced SQL. While the monitor is active, each trace goes to its sink and into a bounded list of
 * recent entries.
 */
#include "workstation/core/db/statementmonitor.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace workstation;

namespace {

TEST(StatementMonitorTest, MasksPasswordValues)
{
    struct Case {
        const char* sql;
        const char* traced;
    };
    // The cases cover single and double quotes, an unquoted number, mixed-case column names, a
    // password() call, and multi-row insert values matched by column position. They also cover an
    // escaped quote inside a value, and a select that names the column without assigning it, which
    // stays unchanged.
    const Case cases[] = {
        {"update workplace set admin_password='abcd' where depart=1", "update workplace set admin_password='***' where depart=1"},
        {"UPDATE w SET cash_oper_password = \"1;2\", x=1", "UPDATE w SET cash_oper_password = '***', x=1"},
        {"update w set Cash_Admin_Password=30", "update w set Cash_Admin_Password='***'"},
        {"set password = password('it''s')", "set password = '***'"},
        {"insert into w (depart, admin_password, n) values (1, 'sec,ret', 2), (3, 'x', 4)",
         "insert into w (depart, admin_password, n) values (1, '***', 2), (3, '***', 4)"},
        {"insert into w set admin_password='q\\'x', number=2", "insert into w set admin_password='***', number=2"},
        {"select admin_password from workplace where depart=1", "select admin_password from workplace where depart=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.traced), DbStatementMonitor::maskPasswords(QString::fromUtf8(c.sql))) << c.sql;
}

TEST(StatementMonitorTest, KeepsTheLastHundredOnlyWhileActive)
{
    DbStatementMonitor monitor;
    QStringList sunk;
    monitor.setSink([&](const QString& s) { sunk << s; });
    // Before setActive(true), a trace reaches neither the sink nor the entries.
    monitor.trace(QStringLiteral("select 0"));
    EXPECT_TRUE(sunk.isEmpty());
    monitor.setActive(true);
    for (int i = 1; i <= 105; ++i)
        monitor.trace(QStringLiteral("select %1").arg(i));
    EXPECT_EQ(105, sunk.size());
    // The sink gets all 105 traces, but the entries keep only kMaxEntries, dropping the oldest
    // first. A front of "select 6" means 5 were dropped.
    ASSERT_EQ(size_t(DbStatementMonitor::kMaxEntries), monitor.entries().size());
    EXPECT_EQ(QStringLiteral("select 6"), monitor.entries().front());
}

} // namespace
