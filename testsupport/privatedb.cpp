/*
 * Gives tests access to a private MariaDB server through the MySQL C client.
 * PrivateDb::fromEnvironment reads the server's address and accounts from environment variables,
 * and admin() copies it with the administrator's login. exec and execScript each open a fresh
 * connection through run(), send one query, drain every result and close; a failure becomes a
 * GoogleTest failure and a false return, not an exception. TempDatabase creates a uniquely named
 * database on construction and drops it on destruction.
 */
#include "testsupport/privatedb.h"

#include "mysqlaccess/names/mysqlnames.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <QRandomGenerator>

#include <unistd.h>

#include <memory>

namespace testsupport {
namespace {

struct MysqlCloser {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
using MysqlHandle = std::unique_ptr<MYSQL, MysqlCloser>;

// Returns null after recording a test failure when the connection fails; MysqlCloser still closes
// the handle then. An empty database name connects with no default database. multi sets
// CLIENT_MULTI_STATEMENTS so that a script's several statements travel as one query.
MysqlHandle connect(const PrivateDb& db, const QByteArray& database, bool multi)
{
    MysqlHandle handle(mysql_init(nullptr));
    const QByteArray host = db.host.toUtf8(), user = db.user.toUtf8(), password = db.password.toUtf8();
    if (!mysql_real_connect(handle.get(), host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), db.port, nullptr,
                            multi ? CLIENT_MULTI_STATEMENTS : 0)) {
        ADD_FAILURE() << "cannot connect to the private server: " << mysql_error(handle.get());
        return nullptr;
    }
    return handle;
}

// Reads and frees every result so the connection stays in sync.
bool drain(MYSQL* m)
{
    // mysql_next_result gives 0 when another result follows, -1 when none is left and a positive
    // value on error, so only -1 ends the loop with success. A null result with a nonzero field
    // count means a result set was due but could not be read.
    do {
        if (MYSQL_RES* r = mysql_store_result(m))
            mysql_free_result(r);
        else if (mysql_field_count(m) != 0)
            return false;
        const int next = mysql_next_result(m);
        if (next > 0)
            return false;
        if (next < 0)
            break;
    } while (true);
    return true;
}

} // namespace

std::optional<PrivateDb> PrivateDb::fromEnvironment()
{
    // An unset or empty port means no private server is configured; every other setting has a
    // default. A non-numeric port gives 0.
    if (qEnvironmentVariableIsEmpty("WINZELK_DB_PORT"))
        return std::nullopt;
    PrivateDb db;
    db.host = qEnvironmentVariable("WINZELK_DB_HOST", QStringLiteral("127.0.0.1"));
    db.port = qEnvironmentVariableIntValue("WINZELK_DB_PORT");
    db.socket = qEnvironmentVariable("WINZELK_DB_SOCKET");
    db.user = qEnvironmentVariable("WINZELK_DB_USER", QStringLiteral("winzelk"));
    db.password = qEnvironmentVariable("WINZELK_DB_PASSWORD", QStringLiteral("winzelk"));
    // Unset admin variables fall back to the test user's login.
    db.adminUser = qEnvironmentVariable("WINZELK_DB_ADMIN_USER", db.user);
    db.adminPassword = qEnvironmentVariable("WINZELK_DB_ADMIN_PASSWORD", db.password);
    return db;
}

PrivateDb PrivateDb::admin() const
{
    PrivateDb admin = *this;
    admin.user = adminUser;
    admin.password = adminPassword;
    return admin;
}

namespace {

bool run(const PrivateDb& db, const QByteArray& sql, const QByteArray& database, bool multi)
{
    auto handle = connect(db, database, multi);
    if (!handle)
        return false;
    // An error in the query itself or in any later result of a script both count as failure. The
    // connection closes when handle leaves scope either way.
    if (mysql_real_query(handle.get(), sql.constData(), sql.size()) != 0 || !drain(handle.get())) {
        // A single statement is echoed after the error message; a script is not.
        ADD_FAILURE() << (multi ? "script failed: " : "statement failed: ") << mysql_error(handle.get())
                      << (multi ? QByteArray() : "\n" + sql).constData();
        return false;
    }
    return true;
}

} // namespace

bool PrivateDb::exec(const QByteArray& sql, const QByteArray& database) const
{
    return run(*this, sql, database, false);
}

bool PrivateDb::execScript(const QByteArray& script, const QByteArray& database) const
{
    return run(*this, script, database, true);
}

// The name joins prefix, process id and a random number below 2^30: prefix "t", pid 4321 and 12345
// give "t_4321_12345". A failed create records a test failure but leaves the object usable, so the
// destructor still tries to drop the name.
TempDatabase::TempDatabase(const PrivateDb& db, const QString& prefix)
    : m_db(db)
    , m_name(QStringLiteral("%1_%2_%3").arg(prefix).arg(::getpid()).arg(QRandomGenerator::global()->bounded(1u << 30)))
{
    // A test on a database that is not there fails by itself; this says why.
    if (!m_db.exec("CREATE DATABASE " + mysqlaccess::BacktickedName(m_name).toUtf8()))
        ADD_FAILURE() << "cannot create the test database " << m_name.toStdString();
}

TempDatabase::~TempDatabase()
{
    // IF EXISTS keeps a database that was never created from making the drop fail.
    if (!m_db.exec("DROP DATABASE IF EXISTS " + mysqlaccess::BacktickedName(m_name).toUtf8()))
        ADD_FAILURE() << "cannot drop the test database " << m_name.toStdString();
}

} // namespace testsupport
