#pragma once

#include "testsupport/privatedb.h"

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

// A test on a database of its own on the private server (named after the test
// suite), dropped after the test; skipped when no server is configured. Tests put
// their tables in SetUpDatabase(), which runs only when the database is there.
class TempDatabaseTest : public ::testing::Test {
protected:
    void SetUp() final;
    virtual void SetUpDatabase() {}

    const PrivateDb& db() const { return *m_db; }
    QString databaseName() const { return m_temp->name(); }
    // Runs one statement in the test's database.
    bool exec(const QByteArray& sql) const { return m_db->exec(sql, databaseName().toUtf8()); }
    // The same as the server's administrator (users, grants, another definer).
    bool execAsAdmin(const QByteArray& sql) const { return m_db->admin().exec(sql, databaseName().toUtf8()); }

private:
    std::optional<PrivateDb> m_db;
    std::optional<TempDatabase> m_temp;
};

} // namespace testsupport
