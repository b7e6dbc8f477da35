#include "mysqlaccess/accessservices.h"

#include "platform/uiservice.h"

namespace mysqlaccess {
namespace {

class CredentialsLoginDialog final : public LoginDialog {
public:
    std::optional<Values> ask(const Values& defaults) override
    {
        const auto answer = platform::ui().login(QStringLiteral("Database Login"), {defaults.userName, defaults.password});
        if (!answer)
            return std::nullopt;
        return Values{defaults.server, defaults.port, answer->user, answer->password};
    }
};

class NoBusyCursor final : public BusyCursor {
public:
    void begin() override {}
    void end() override {}
};

class DefaultModelSettings final : public ModelSettings {
public:
    QStringList reservedWords() const override { return {}; }
    bool useInteractiveClient() const override { return true; }
};

class NoStatementWait final : public StatementWait {
public:
    void wait(const std::function<bool(int)>& waitFor, const std::function<void()>&) override { waitFor(-1); }
    bool runsOffThread() const override { return false; }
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

std::shared_ptr<BusyCursor> makeNoBusyCursor()
{
    return std::make_shared<NoBusyCursor>();
}

std::shared_ptr<ModelSettings> makeDefaultModelSettings()
{
    return std::make_shared<DefaultModelSettings>();
}

std::shared_ptr<StatementWait> makeNoStatementWait()
{
    return std::make_shared<NoStatementWait>();
}

const AccessServices& accessServices()
{
    return installed();
}

void installAccessServices(AccessServices services)
{
    if (!services.loginDialog)
        services.loginDialog = makeCredentialsLoginDialog();
    if (!services.busyCursor)
        services.busyCursor = makeNoBusyCursor();
    if (!services.modelSettings)
        services.modelSettings = makeDefaultModelSettings();
    if (!services.statementWait)
        services.statementWait = makeNoStatementWait();
    installed() = std::move(services);
}

} // namespace mysqlaccess
