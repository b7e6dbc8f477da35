#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace platform {
class UiService;
}

namespace mysqlaccess {

// The "Database Login" dialog: the server, the port, the user name and the password.
// The layer asks through this so it links no widgets; the program supplies the window.
class LoginDialog {
public:
    struct Values {
        QString server;
        QString port;
        QString userName;
        QString password;
    };

    virtual ~LoginDialog() = default;
    // The values as confirmed, nothing when cancelled.
    virtual std::optional<Values> ask(const Values& defaults) = 0;
};

// Without a window: asks for the user name and the password alone through the UI
// service (so UI_LOG and scripted tests see a "login" request) and keeps the server
// and the port as given.
std::shared_ptr<LoginDialog> makeCredentialsLoginDialog(platform::UiService& ui);

} // namespace mysqlaccess
