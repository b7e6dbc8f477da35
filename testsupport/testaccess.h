#pragma once

#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/ports/statementwait.h"
#include "testsupport/scriptedui.h"

#include <memory>

namespace testsupport {

// What a test's own client and UI are kept in until its access services go.
struct OwnedAccessParts {
    std::unique_ptr<mysqlaccess::MySqlClient> m_ownClient;
    std::unique_ptr<ScriptedUi> m_ownUi;
};

// The access services a test makes its connections with, as a program's main
// does: a MariaDB client of its own unless it passes a scripted one, and a
// ScriptedUi of its own that answers every box with its default unless it
// passes the one it checks.
class TestAccess : private OwnedAccessParts, public mysqlaccess::AccessServices {
public:
    TestAccess();
    explicit TestAccess(platform::UiService& testUi);
    explicit TestAccess(mysqlaccess::MySqlClient& testClient);
    TestAccess(mysqlaccess::MySqlClient& testClient, platform::UiService& testUi);
    // A MariaDB client whose calls from the window's thread run under `wait`.
    TestAccess(std::shared_ptr<mysqlaccess::StatementWait> wait, platform::UiService& testUi);
    ~TestAccess();
    TestAccess(const TestAccess&) = delete;
    TestAccess& operator=(const TestAccess&) = delete;

private:
    TestAccess(OwnedAccessParts parts, mysqlaccess::MySqlClient* givenClient, platform::UiService* givenUi);
};

} // namespace testsupport
