#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/ports/workplaceport.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/telegrams/exchange/tlgexchange.h"
#include "workstation/telegrams/services/tlgexchangesettings.h"
#include "workstation/telegrams/services/tlgwindowhooks.h"
#include "workstation/telegrams/services/tlgworkplace.h"

#include <memory>

namespace workstation {

// The telegram subsystem as the core sees it: the exchange folders' settings, the
// workplace's telegram settings, the folder scans and the payment link of a row.
// The windows are handed over once they can be built (they need the payments).
class TelegramServices : public TelegramPort, private TlgExchangeHost {
public:
    // `workplace` gives the operator on duty that received rows record.
    TelegramServices(const CoreServices& core, std::shared_ptr<WorkplacePort> workplace);

    void ReadSettings(TExtIniFile& settings) override;
    bool LoadWorkplace(Host& host) override;
    bool DatabaseInUse() const override;

    void ScanOutTlgFiles() override;
    int ScanInTlgFiles() override;
    void AllowScanIn() override { m_exchange.AllowScanIn(); }
    void SetTlgPayment(int tlgId, int paymentId) override;
    bool ShowAllTlgForm(QWidget* owner) override { return m_windows->ShowAllTlgForm(owner); }
    bool ShowTlgStat(QWidget* owner) override { return m_windows->ShowTlgStat(owner); }
    void RefreshTlgList(int flag) override { m_windows->RefreshTlgList(flag); }
    int WriteTlgToDB() override { return m_windows->WriteTlgToDB(); }

    // Called once by the program's entry, after the payments are built.
    void BindWindows(std::shared_ptr<TlgWindowHooks> windows);
    // LoadTlgWorkplace again, for the entry form (the main window's host).
    void ReloadWorkplace(bool withTown);
    const CoreServices& Core() const { return m_core; }
    // The operator on duty, as rows record it.
    TlgOperator CurrentOperator() const { return Operator(); }
    // The operator on duty with the workplace's printer.
    OperatorOnDuty Duty() const { return m_workplace ? m_workplace->Operator() : OperatorOnDuty{}; }
    // The headline dialog's stencils into the workplace's row (administrator mode).
    void SaveHeadlineStencils(const QString& stencil, const QString& mStencil);
    // The reference editor's file stencil into the workplace's row (administrator mode).
    void SaveFileStencil(const QString& stencil);

    // The workplace's telegram settings read last, shared with the entry forms.
    const std::shared_ptr<TlgWorkplaceState>& WorkplaceState() const { return m_state; }
    const TlgExchangeSettings& ExchangeSettings() const { return m_exchangeSettings; }

    // The workplace's row of `tlg_workplace`, on the telegram connection.
    DbQuery& WorkplaceQuery() { return m_workplaceQuery; }
    TlgFileExchange& Exchange();

private:
    // TlgExchangeHost
    void SetExchangeStatus(const QString& text) override;
    void RefreshTlgList() override { m_windows->RefreshTlgList(0); }
    TlgOperator Operator() const override;

    const CoreServices& m_core;
    std::shared_ptr<WorkplacePort> m_workplace;
    const QString m_rootDir;
    DbConnection& m_connection;
    DbQuery m_workplaceQuery;
    DbQuery m_query;
    TlgFileExchange m_exchange;
    std::shared_ptr<TlgWindowHooks> m_windows = std::make_shared<TlgWindowHooks>();
    Host* m_host = nullptr;
    std::shared_ptr<TlgWorkplaceState> m_state = std::make_shared<TlgWorkplaceState>();
    TlgExchangeSettings m_exchangeSettings;
};

} // namespace workstation
