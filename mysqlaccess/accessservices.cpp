/*
 * Provides the defaults an AccessServices is built with: a login dialog that asks through the
 * program's UiService, a busy cursor that does nothing, and settings with no reserved words that
 * choose the interactive client. It also provides a statement wait that waits on the call itself.
 * Each factory returns a new shared object.
 */
#include "mysqlaccess/accessservices.h"

#include "mysqlaccess/ports/statementwait.h"
#include "platform/uiservice.h"

namespace mysqlaccess {
namespace {

class CredentialsLoginDialog final : public LoginDialog {
public:
    explicit CredentialsLoginDialog(platform::UiService& ui)
        : m_ui(ui)
    {
    }

    std::optional<Values> ask(const Values& defaults) override
    {
        const auto answer = m_ui.login(QStringLiteral("Database Login"), {defaults.userName, defaults.password});
        if (!answer)
            return std::nullopt;
        // Only the user name and password come from the answer; the server and port stay as in the
        // defaults. A cancelled login gives no values at all.
        return Values{defaults.server, defaults.port, answer->user, answer->password};
    }

private:
    platform::UiService& m_ui;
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
    // The call is waited for on the calling thread, which is why runsOffThread answers false.
    void wait(const WaitedCall& call) override { call.waitFor(-1); }
    bool runsOffThread() const override { return false; }
};

} // namespace

std::shared_ptr<LoginDialog> makeCredentialsLoginDialog(platform::UiService& ui)
{
    return std::make_shared<CredentialsLoginDialog>(ui);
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

AccessServices::AccessServices(MySqlClient& programClient, platform::UiService& programUi)
    : client(programClient)
    , ui(programUi)
    , loginDialog(makeCredentialsLoginDialog(programUi))
{
}

} // namespace mysqlaccess
