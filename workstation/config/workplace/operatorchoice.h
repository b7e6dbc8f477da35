#pragma once

#include "workstation/config/workplace/workplaceconfig.h"

#include <QString>

namespace platform {
class UiService;
}

namespace workstation {

// What choosing the operator needs of the main window and the cash subsystem.
class OperatorChoiceHost {
public:
    virtual ~OperatorChoiceHost() = default;
    // Whether the identified register's shift is open at this workplace: -1, 0 or 1.
    virtual int CheckOpenSmena() = 0;
    // The main window's operator record read again.
    virtual bool ReadOperInfo() = 0;
    virtual bool UseCash() const = 0;
    virtual bool CashModuleConnected() const = 0;
    // The main window's shift opening.
    virtual void OpenShift() = 0;
    // The cash framework's trace.
    virtual void Trace(const QString& text) = 0;
    // The non-modal message window with the application title.
    virtual void ShowMsg(const QString& text) = 0;
};

// What the dialog shows while the operator is chosen.
class OperatorChoiceView {
public:
    virtual ~OperatorChoiceView() = default;
    // The pages give way to the waiting label.
    virtual void ShowWaiting() = 0;
    // The dialog's controls from a fresh read.
    virtual void Show(const WorkplaceSnapshot& read) = 0;
};

// "Открыть смену" of the workplace dialog: stores the chosen operator, has the main
// window read it again and, with a register in use, opens its shift.
class OperatorChoice {
public:
    // Stays: the dialog stays open; Closed: it ends without OK (the shift could not
    // be changed); Ok, Cancel: its result.
    enum class Result { Stays, Closed, Ok, Cancel };

    OperatorChoice(platform::UiService& ui, WorkplaceConfig& config, OperatorChoiceHost& host, OperatorChoiceView& view);

    Result Run(int operId, const WorkplaceSnapshot& read);

private:
    platform::UiService& m_ui;
    WorkplaceConfig& m_config;
    OperatorChoiceHost& m_host;
    OperatorChoiceView& m_view;
};

} // namespace workstation
