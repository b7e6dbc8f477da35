#pragma once

#include "mysqlaccess/ports/busycursor.h"
#include "mysqlaccess/ports/logindialog.h"
#include "mysqlaccess/ports/modelsettings.h"
#include "mysqlaccess/ports/statementwait.h"

#include <memory>

namespace mysqlaccess {

// What the access layer needs from the program that uses it. Every member has a
// default that works without windows; the program's entry fills in its own once at
// start-up, before the first connection, with installAccessServices.
struct AccessServices {
    std::shared_ptr<LoginDialog> loginDialog = makeCredentialsLoginDialog();
    std::shared_ptr<BusyCursor> busyCursor = makeNoBusyCursor();
    std::shared_ptr<ModelSettings> modelSettings = makeDefaultModelSettings();
    std::shared_ptr<StatementWait> statementWait = makeNoStatementWait();
};

const AccessServices& accessServices();
// A member left empty keeps its default.
void installAccessServices(AccessServices services);

// Shows the busy cursor for its lifetime.
class Hourglass {
public:
    Hourglass() { accessServices().busyCursor->begin(); }
    ~Hourglass() { accessServices().busyCursor->end(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

} // namespace mysqlaccess
