#pragma once

#include "mysqlaccess/client/mysqlclient.h"
#include "mysqlaccess/ports/busycursor.h"
#include "mysqlaccess/ports/logindialog.h"
#include "mysqlaccess/ports/modelsettings.h"

#include <memory>

namespace platform {
class UiService;
}

namespace mysqlaccess {

// What the access layer needs from the program that uses it: the client library
// its connections talk through and the program's way of asking the user. The
// program's entry builds one before the first connection and hands it to every
// connection it makes (TMySQLServer holds it, so whatever works on a connection
// reaches it from there); a test builds its own. The other members default to what
// works without windows.
struct AccessServices {
    AccessServices(MySqlClient& client, platform::UiService& ui);

    MySqlClient& client;
    platform::UiService& ui;
    std::shared_ptr<LoginDialog> loginDialog; // by default asks through ui
    std::shared_ptr<BusyCursor> busyCursor = makeNoBusyCursor();
    std::shared_ptr<ModelSettings> modelSettings = makeDefaultModelSettings();
};

// Shows the busy cursor for its lifetime.
class Hourglass {
public:
    explicit Hourglass(const AccessServices& services)
        : m_cursor(services.busyCursor)
    {
        m_cursor->begin();
    }
    ~Hourglass() { m_cursor->end(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    std::shared_ptr<BusyCursor> m_cursor;
};

} // namespace mysqlaccess
