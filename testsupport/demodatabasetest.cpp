/*
 * Loads the demo schema once per suite if the environment names a server; tests skip without one
 * and fail if loading failed.
 */
#include "testsupport/demodatabasetest.h"

#include "testsupport/demoschema.h"

namespace testsupport {

void DemoDatabaseTest::SetUpTestSuite()
{
    s_db = PrivateDb::fromEnvironment();
    if (s_db)
        s_loaded = loadDemoSchema(*s_db);
}

void DemoDatabaseTest::SetUp()
{
    if (!s_db)
        GTEST_SKIP() << "no private database server";
    ASSERT_TRUE(s_loaded);
}

} // namespace testsupport
