/*
 * Builds a test's access services from whatever client and UI the test passes, filling each gap
 * with one it owns. Every public constructor delegates to the private one, which moves the owned
 * parts into the OwnedAccessParts base and binds AccessServices to the given object or, when none
 * is given, to the owned one.
 */
#include "testsupport/testaccess.h"

#include "mysqlaccess/client/mariadbclient.h"

namespace testsupport {

// OwnedAccessParts is the first base, so its members already hold the moved parts when
// dereferenced here; each null pointer needs a matching owned part.
TestAccess::TestAccess(OwnedAccessParts parts, mysqlaccess::MySqlClient* givenClient, platform::UiService* givenUi)
    : OwnedAccessParts(std::move(parts))
    , AccessServices(givenClient ? *givenClient : *m_ownClient, givenUi ? *givenUi : *m_ownUi)
{
}

TestAccess::TestAccess()
    : TestAccess({mysqlaccess::makeMariaDbClient(), std::make_unique<ScriptedUi>()}, nullptr, nullptr)
{
}

TestAccess::TestAccess(platform::UiService& testUi)
    : TestAccess({mysqlaccess::makeMariaDbClient(), nullptr}, nullptr, &testUi)
{
}

TestAccess::TestAccess(mysqlaccess::MySqlClient& testClient)
    : TestAccess({nullptr, std::make_unique<ScriptedUi>()}, &testClient, nullptr)
{
}

TestAccess::TestAccess(mysqlaccess::MySqlClient& testClient, platform::UiService& testUi)
    : TestAccess({}, &testClient, &testUi)
{
}

TestAccess::TestAccess(std::shared_ptr<mysqlaccess::StatementWait> wait, platform::UiService& testUi)
    : TestAccess({mysqlaccess::makeMariaDbClient(std::move(wait)), nullptr}, nullptr, &testUi)
{
}

TestAccess::~TestAccess() = default;

} // namespace testsupport
