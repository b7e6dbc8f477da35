#include "testsupport/tempdatabasetest.h"

namespace testsupport {

namespace {
// Leaves room for the process id and the random part within the server's 64 characters.
constexpr int kMaxPrefix = 30;
} // namespace

void TempDatabaseTest::SetUp()
{
    m_db = PrivateDb::fromEnvironment();
    if (!m_db)
        GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_temp.emplace(*m_db, QString::fromLatin1(test->test_suite_name()).toLower().left(kMaxPrefix));
    SetUpDatabase();
}

} // namespace testsupport
