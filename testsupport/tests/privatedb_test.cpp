/*
 * Checks that a TempDatabase creates a database prefixed with its given name and drops it when its
 * scope ends.
 */
#include "testsupport/privatedb.h"

#include <gtest/gtest.h>

TEST(PrivateDb, TempDatabaseIsCreatedAndDropped)
{
    REQUIRE_PRIVATE_DB(db);
    QByteArray name;
    {
        const testsupport::TempDatabase temp(db, QStringLiteral("fixture"));
        name = temp.name().toUtf8();
        EXPECT_TRUE(name.startsWith("fixture_"));
        EXPECT_TRUE(db.exec("CREATE TABLE t (i INT)", name));
        EXPECT_TRUE(db.execScript("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); SELECT * FROM t;", name));
    }
    // Creating it again succeeds only when it was dropped.
    EXPECT_TRUE(db.exec("CREATE DATABASE `" + name + "`"));
    // Drops the copy just made, leaving the server as before.
    EXPECT_TRUE(db.exec("DROP DATABASE `" + name + "`"));
}
