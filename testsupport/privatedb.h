#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace testsupport {

// The private MariaDB server that tools/test starts; its address comes from the
// environment (WINZELK_DB_HOST, _PORT, _SOCKET, _USER, _PASSWORD).
struct PrivateDb {
    QString host;
    unsigned port = 0;
    QString socket;
    QString user;
    QString password;
    // The server's administrator: what the programs' user may not do (users and
    // their rights, the server's files, its global settings) is done as it.
    QString adminUser;
    QString adminPassword;

    static std::optional<PrivateDb> fromEnvironment();
    // The same server as its administrator.
    PrivateDb admin() const;
    // Runs statements (';'-separated is not split: one statement per call) as the
    // test user; fails the current test on error.
    bool exec(const QByteArray& sql, const QByteArray& database = {}) const;
    // Runs a whole script file through the server (multi-statement).
    bool execScript(const QByteArray& script, const QByteArray& database = {}) const;
};

// Skips the current test when no private server is configured.
#define REQUIRE_PRIVATE_DB(var)                                                                                                  \
    auto var##_opt = ::testsupport::PrivateDb::fromEnvironment();                                                                \
    if (!var##_opt)                                                                                                              \
        GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";                                        \
    const ::testsupport::PrivateDb& var = *var##_opt

// A database of its own for one test, dropped when the object goes.
class TempDatabase {
public:
    TempDatabase(const PrivateDb& db, const QString& prefix = QStringLiteral("t"));
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    const QString& name() const { return m_name; }

private:
    PrivateDb m_db;
    QString m_name;
};

} // namespace testsupport
