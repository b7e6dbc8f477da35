/*
 * Checks the name rules of mysqlnames against a live MariaDB server, through the plain C client.
 * Every keyword the server lists that NameNeedsQuotes lets stand bare must parse both as a table
 * and as a select expression. Every word of ServerReservedWords, once quoted, must get as far as
 * the table lookup. Every name of testsupport::hardNames, once quoted, must create, fill and read
 * back its own table and column. The fixture skips when no private server is configured and runs
 * each test inside a temporary database.
 */
#include "mysqlaccess/names/mysqlnames.h"

#include "testsupport/hardnames.h"
#include "testsupport/privatedb.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <optional>

using namespace mysqlaccess;

namespace {

// 1064 is the server's syntax error, meaning the name was misread. 1146 means the table does not
// exist, which proves the name was parsed as a name.
constexpr unsigned kParseError = 1064;
constexpr unsigned kNoSuchTable = 1146;

struct Closer {
    // A handle from mysql_init is closed and freed this way whether or not it ever connected.
    void operator()(MYSQL* m) const { mysql_close(m); }
};

class ServerNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto db = testsupport::PrivateDb::fromEnvironment();
        if (!db)
            GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
        m_db = *db;
        m_handle.reset(mysql_init(nullptr));
        ASSERT_TRUE(mysql_real_connect(m_handle.get(), m_db.host.toUtf8().constData(), m_db.user.toUtf8().constData(),
                                       m_db.password.toUtf8().constData(), nullptr, m_db.port, nullptr, 0))
            << mysql_error(m_handle.get());
        // With utf8mb4 set, names beyond ASCII, such as Cyrillic ones, travel as UTF-8 both ways,
        // matching toUtf8 and fromUtf8 in the helpers.
        ASSERT_EQ(mysql_set_character_set(m_handle.get(), "utf8mb4"), 0);
        m_temp.emplace(m_db, QStringLiteral("names"));
        // The database name is always backticked, so the setup does not depend on QuotedName, the
        // very function under test.
        ASSERT_EQ(errorOf(QStringLiteral("use ") + BacktickedName(m_temp->name())), 0u);
    }
    // The server's error number for the statement, 0 when it ran.
    unsigned errorOf(const QString& sql)
    {
        const QByteArray bytes = sql.toUtf8();
        // The explicit length sends the statement exactly as encoded, whatever bytes the name
        // holds.
        if (mysql_real_query(m_handle.get(), bytes.constData(), bytes.size()) != 0)
            return mysql_errno(m_handle.get());
        // Any result set must be read and freed before the next query, or the connection refuses
        // it as out of sync.
        if (MYSQL_RES* result = mysql_store_result(m_handle.get()))
            mysql_free_result(result);
        return 0;
    }
    QStringList column(const QString& sql)
    {
        QStringList values;
        const QByteArray bytes = sql.toUtf8();
        // The failure is recorded together with the statement, and an empty list comes back so the
        // caller's comparison also fails.
        if (mysql_real_query(m_handle.get(), bytes.constData(), bytes.size()) != 0) {
            ADD_FAILURE() << mysql_error(m_handle.get()) << "\n" << bytes.constData();
            return values;
        }
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(m_handle.get()), mysql_free_result);
        while (MYSQL_ROW row = mysql_fetch_row(result.get()))
            values << QString::fromUtf8(row[0], qsizetype(mysql_fetch_lengths(result.get())[0]));
        return values;
    }

    testsupport::PrivateDb m_db;
    // This is optional because the temporary database can only be made in SetUp, after the skip
    // check and the connection.
    std::optional<testsupport::TempDatabase> m_temp;
    std::unique_ptr<MYSQL, Closer> m_handle;
};

// Every word the server will not take bare, as a table or in a select list, is
// quoted, and quoted it names a table the server looks for.
TEST_F(ServerNamesTest, EveryWordTheServerReservesIsQuoted)
{
    const QStringList keywords = column(QStringLiteral("select word from information_schema.keywords"));
    // Requiring more than 500 keywords keeps an empty or cut-short catalog from passing the loop
    // below without checking anything.
    ASSERT_GT(keywords.size(), 500);
    QStringList misread;
    for (const QString& word : keywords) {
        if (NameNeedsQuotes(word))
            continue;
        // Each word is tried bare both as a table and as a select expression. A parse error in
        // either place marks a word the server reserves but NameNeedsQuotes does not.
        if (errorOf(QStringLiteral("select * from ") + word) == kParseError
            || errorOf(QStringLiteral("select ") + word + QStringLiteral(" from dual")) == kParseError)
            misread << word;
    }
    EXPECT_TRUE(misread.isEmpty()) << misread.join(QLatin1Char(' ')).toStdString();
    for (const QString& word : ServerReservedWords())
        EXPECT_EQ(errorOf(QStringLiteral("select * from ") + QuotedName(word)), kNoSuchTable) << word.toStdString();
}

TEST_F(ServerNamesTest, HardNamesReachTheirTablesAndColumns)
{
    for (const QString& name : testsupport::hardNames()) {
        // The table and its column share the same quoted text, so each statement puts the name in
        // two positions.
        const QString table = QuotedName(name), field = QuotedName(name);
        ASSERT_EQ(errorOf(QStringLiteral("create table ") + table + QStringLiteral(" (") + field + QStringLiteral(" int)")), 0u)
            << name.toStdString();
        ASSERT_EQ(errorOf(QStringLiteral("insert into ") + table + QStringLiteral(" (") + field + QStringLiteral(") values (7)")),
                  0u);
        // The database and table qualifiers check that quoted names joined by dots are read as
        // separate parts.
        EXPECT_EQ(column(QStringLiteral("select ") + table + QLatin1Char('.') + field + QStringLiteral(" from ")
                         + QuotedName(m_temp->name()) + QLatin1Char('.') + table),
                  QStringList{QStringLiteral("7")})
            << name.toStdString();
        // Backticking a name that QuotedName left bare must still reach the same table and column.
        EXPECT_EQ(column(QStringLiteral("select ") + BacktickedName(name) + QStringLiteral(" from ") + BacktickedName(name)),
                  QStringList{QStringLiteral("7")});
    }
    // One table per hard name, and no more, must now exist in the temporary database.
    EXPECT_EQ(column(QStringLiteral("show tables")).size(), testsupport::hardNames().size());
}

} // namespace
