#pragma once

#include "workstation/telegrams/services/tlgwindowhooks.h"
#include "workstation/telegrams/widgets/formpayinseam.h"

#include <QPointer>

#include <functional>

namespace workstation {

class TAllTlgForm;
class TTlgForm;
class TelegramServices;

// The telegram windows of the program: the list window, made once, and the entry
// form while it is open; the payment dialog is the payment entry window.
class TlgWindows : public TlgWindowHooks {
public:
    // Without dialogs (UI_LOG) no window waits: the list and entry forms are made
    // but not run, and the delivery date counts as cancelled.
    TlgWindows(TelegramServices& telegrams, FormPayInSeam::ServicesSource payments, bool dialogs,
               FormPayInSeam::ModalRunner runPayment = {});
    ~TlgWindows() override;

    bool ShowAllTlgForm(QWidget* owner) override;
    void RefreshTlgList(int flag) override;
    int WriteTlgToDB() override;

    // OpenNewTlg: the entry form for a new telegram, run modally over `owner`.
    void OpenNewTlg(QWidget* owner);
    // The list window, made on first use.
    TAllTlgForm& AllTlgForm();
    // The entry form while it is open (between OpenNewTlg's start and its close).
    TTlgForm* OpenForm() const;
    // Tests drive the opened entry form here instead of a modal run.
    void SetEntryRunner(std::function<void(TTlgForm&)> runner) { m_runEntry = std::move(runner); }
    void SetPrintHook(std::function<void(const QString&)> print) { m_print = std::move(print); }

private:
    TelegramServices& m_telegrams;
    FormPayInSeam m_payIn;
    bool m_dialogs;
    QPointer<TAllTlgForm> m_list;
    QPointer<TTlgForm> m_form;
    std::function<void(TTlgForm&)> m_runEntry;
    std::function<void(const QString&)> m_print;
};

} // namespace workstation
