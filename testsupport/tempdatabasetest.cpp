#include "testsupport/tempdatabasetest.h"

namespace testsupport {

void TempDatabaseTest::SetUp()
{
    m_db = PrivateDb::fromEnvironment();
    if (!m_db)
        GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
    m_temp.emplace(*m_db, m_prefix);
    SetUpDatabase();
}

} // namespace testsupport
