#pragma once

#include "workstation/core/modulescripts/accessprogress.h"
#include "workstation/core/modulescripts/commandtemplate.h"
#include "workstation/core/ports/modulecommandport.h"

#include <QString>

#include <map>
#include <memory>

namespace workstation {

class ModuleSender;
class PaymentListPort;
class StartupSettings;
class WorkJournal;

// One row of table `commands`.
struct MODULE_COMMAND {
    QString name;
    QString data;
};

// One row of table `scripts`.
struct ACCESS_SCRIPT {
    QString script;
    QString comment;
};

// The subscriber card that answer 553 fills. The null object has no card.
class SubscriberCardPort {
public:
    virtual ~SubscriberCardPort() = default;
    // Creates the card when it does not exist and fills it from the packet.
    virtual void Fill(const unsigned char* packet, int length)
    {
        (void)packet;
        (void)length;
    }
};

// The command and script maps, the script runner and the answers of the template
// commands. Runs on the user-interface thread; a "PROGRESS" wait is modal, and the
// answers that end it arrive nested inside it.
class ModuleScripts final : public ModuleCommandPort {
public:
    struct Services {
        ModuleSender& modules;
        WorkJournal& journal;
        const StartupSettings& settings;
        AccessProgressUi& ui;
        std::shared_ptr<PaymentListPort> paymentList;       // null: no list
        std::shared_ptr<SubscriberCardPort> subscriberCard; // null: no card
        int tickMs = AccessProgressWait::kTickMs;
    };

    explicit ModuleScripts(Services services);
    ~ModuleScripts() override;

    void LoadModuleCommands(DbConnection& connection) override;
    [[nodiscard("the hub journals a dropped answer")]] QString OnModuleAnswer(const unsigned char* packet, int length) override;
    void RunScript(int number) override;
    QString Variable(const QString& name) const override { return m_variables.Get(name); }
    void SetVariable(const QString& name, const QString& value) override { m_variables.Set(name, value); }
    void ClearVariables() override { m_variables.Clear(); }

    // A code or number that is not in the map gives an empty entry.
    MODULE_COMMAND Command(int code) const;
    ACCESS_SCRIPT Script(int number) const;
    void SetCommand(int code, MODULE_COMMAND command) { m_commands[code] = std::move(command); }
    void SetScript(int number, ACCESS_SCRIPT script) { m_scripts[number] = std::move(script); }
    const std::map<int, MODULE_COMMAND>& Commands() const { return m_commands; }

    ScriptVariables& Variables() { return m_variables; }

    [[nodiscard]] bool SendModuleCommand(int target, int code);
    bool ShowAccessProgress(const QString& caption, int timeout, int successCode, int failureCode, const QString& errorText);
    // The open wait's answer: false when no wait is open, the packet is missing or
    // shorter than its header, or its command is neither of the wait's codes.
    bool AnswerProgress(const unsigned char* packet, int length);
    // The wait now shown, else nullptr.
    AccessProgressWait* AccessProgressForm() const { return m_current; }

private:
    bool debug() const;
    void debugLine(const QString& text);
    void message(const QString& text);
    void runProgress(const QString& argument, bool& success);
    void runSet(const QString& argument, bool success);
    void journalSubscriberCard(const unsigned char* packet, int length);

    Services m_services;
    std::map<int, MODULE_COMMAND> m_commands;
    std::map<int, ACCESS_SCRIPT> m_scripts;
    ScriptVariables m_variables;
    AccessProgressWait* m_current = nullptr;
    int m_askedModule = 0; // the target of the last command sent
};

} // namespace workstation
