#include "mysqlaccess/accessservices.h"

#include "platform/uiservice.h"

namespace mysqlaccess {
namespace {

class CredentialsLoginDialog final : public LoginDialog {
public:
    std::optional<Values> ask(const Values& defaults) override
    {
        const auto answer = platform::ui().login(QStringLiteral("Database Login"),
                                                 {defaults.userName, defaults.password});
        if (!answer)
            return std::nullopt;
        return Values{defaults.server, defaults.port, answer->user, answer->password};
    }
};

AccessServices& installed()
{
    static AccessServices services;
    return services;
}

} // namespace

std::shared_ptr<LoginDialog> makeCredentialsLoginDialog()
{
    return std::make_shared<CredentialsLoginDialog>();
}

const AccessServices& accessServices()
{
    return installed();
}

void installAccessServices(AccessServices services)
{
    if (!services.loginDialog)
        services.loginDialog = makeCredentialsLoginDialog();
    installed() = std::move(services);
}

} // namespace mysqlaccess
