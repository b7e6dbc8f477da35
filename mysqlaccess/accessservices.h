#pragma once

#include "mysqlaccess/ports/logindialog.h"

#include <memory>

namespace mysqlaccess {

// What the access layer needs from the program that uses it. Every member has a
// default that works without windows; the program's entry fills in its own once at
// start-up, before the first connection, with installAccessServices.
struct AccessServices {
    std::shared_ptr<LoginDialog> loginDialog = makeCredentialsLoginDialog();
};

const AccessServices& accessServices();
// A member left empty keeps its default.
void installAccessServices(AccessServices services);

} // namespace mysqlaccess
