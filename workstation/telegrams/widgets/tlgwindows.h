#pragma once

#include "workstation/core/ports/payinseam.h"
#include "workstation/telegrams/entry/tlgentry.h"
#include "workstation/telegrams/list/tlglist.h"
#include "workstation/telegrams/services/tlgwindowhooks.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace workstation {

class TAllTlgForm;
class TCRSQueryForm;
class TDictioneriesForm;
class TInputTlgViewForm;
class TTlgForm;
class TTlgStat;
class TelegramServices;
struct TlgPrintSettings;

// The telegram windows of the program: the list window, made once, and the entry
// form while it is open; the payment dialog is the payment entry window.
class TlgWindows : public TlgWindowHooks {
public:
    // Without dialogs (UI_LOG) no window waits: the list and entry forms are made
    // but not run, and the delivery date counts as cancelled.
    // `payIn` is the payment dialog (the payments subsystem's); without one the
    // telegrams are stored but cannot be paid.
    TlgWindows(TelegramServices& telegrams, std::shared_ptr<PayInSeam> payIn, bool dialogs);
    ~TlgWindows() override;

    bool ShowAllTlgForm(QWidget* owner) override;
    // The statistics window, made when missing, shown modally; it frees itself when closed.
    bool ShowTlgStat(QWidget* owner) override;
    // "Запрос КСС": made, shown modally and freed.
    void ShowCRSQuery(QWidget* owner);
    // "Словари": made, shown modally and freed.
    void ShowDictionaries(QWidget* owner);
    void RefreshTlgList(int flag) override;
    int WriteTlgToDB() override;

    // OpenNewTlg: the entry form for a new telegram, run modally over `owner`.
    void OpenNewTlg(QWidget* owner);
    // OpenTlgForEdit, OpenTlgForView, OpenTlgCopy: the list's current row.
    void OpenStored(QWidget* owner, TlgFormMode mode);
    // AnnulTlg: the annulment telegram of the row; the row is marked annulled
    // once that telegram was sent.
    void AnnulTlg(QWidget* owner, int id);
    // The view window on a stored text.
    void ViewText(QWidget* owner, const QString& text);
    // PrintTlg with the workplace's printer and the settings file's stand-ins.
    bool PrintTlg(const QString& text);
    TlgPrintSettings PrintSettings() const;

    // The list window, made on first use.
    TAllTlgForm& AllTlgForm();
    // The entry form while it is open (between its opening and its close).
    TTlgForm* OpenForm() const;
    // The statistics window while it exists.
    TTlgStat* StatForm() const;
    // Tests drive the service query dialog here instead of a modal run.
    void SetCRSQueryRunner(std::function<void(TCRSQueryForm&)> runner) { m_runCRSQuery = std::move(runner); }
    void SetDictionariesRunner(std::function<void(TDictioneriesForm&)> runner) { m_runDictionaries = std::move(runner); }
    // Tests drive the opened windows here instead of a modal run.
    void SetEntryRunner(std::function<void(TTlgForm&)> runner) { m_runEntry = std::move(runner); }
    void SetViewRunner(std::function<void(TInputTlgViewForm&)> runner) { m_runView = std::move(runner); }
    void SetPrintHook(std::function<void(const QString&)> print) { m_print = std::move(print); }
    void SetOtherShiftChooser(std::function<std::optional<TlgShift>()> choose) { m_chooseShift = std::move(choose); }

private:
    TTlgForm* makeForm(QWidget* owner);
    // Runs the open form; true when it closed with OK.
    bool runForm();

    TelegramServices& m_telegrams;
    std::shared_ptr<PayInSeam> m_payIn;
    bool m_dialogs;
    QPointer<TAllTlgForm> m_list;
    QPointer<TTlgForm> m_form;
    QPointer<TTlgStat> m_stat;
    std::function<void(TCRSQueryForm&)> m_runCRSQuery;
    std::function<void(TDictioneriesForm&)> m_runDictionaries;
    std::function<void(TTlgForm&)> m_runEntry;
    std::function<void(TInputTlgViewForm&)> m_runView;
    std::function<void(const QString&)> m_print;
    std::function<std::optional<TlgShift>()> m_chooseShift;
};

} // namespace workstation
