#pragma once

#include "testsupport/privatedb.h"

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

// A test on a database of its own on the private server, dropped after the test;
// skipped when no server is configured. Tests put their tables in
// SetUpDatabase(), which runs only when the database is there.
class TempDatabaseTest : public ::testing::Test {
protected:
    explicit TempDatabaseTest(QString prefix = QStringLiteral("t")) : m_prefix(std::move(prefix)) {}

    void SetUp() final;
    virtual void SetUpDatabase() {}

    const PrivateDb& db() const { return *m_db; }
    QString databaseName() const { return m_temp->name(); }
    // Runs one statement in the test's database.
    bool exec(const QByteArray& sql) const { return m_db->exec(sql, databaseName().toUtf8()); }

private:
    QString m_prefix;
    std::optional<PrivateDb> m_db;
    std::optional<TempDatabase> m_temp;
};

} // namespace testsupport
