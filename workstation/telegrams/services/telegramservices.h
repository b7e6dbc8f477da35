#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/ports/workplaceport.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/telegrams/exchange/tlgexchange.h"

#include <memory>

namespace workstation {

// The telegram subsystem as the core sees it: the exchange folders' settings, the
// workplace's telegram settings, the folder scans and the payment link of a row.
// The telegram windows are still the port's null ones.
class TelegramServices : public TelegramPort, private TlgExchangeHost {
public:
    // `workplace` gives the operator on duty that received rows record.
    TelegramServices(const CoreServices& core, std::shared_ptr<WorkplacePort> workplace);

    void ReadSettings(const QString& settingsPath) override;
    bool LoadWorkplace(Host& host) override;
    bool DatabaseInUse() const override;

    void ScanOutTlgFiles() override;
    int ScanInTlgFiles() override;
    void AllowScanIn() override { m_exchange.AllowScanIn(); }
    void SetTlgPayment(int tlgId, int paymentId) override;

    // The workplace's row of `tlg_workplace`, on the telegram connection.
    DbQuery& WorkplaceQuery() { return m_workplaceQuery; }
    TlgFileExchange& Exchange();

private:
    // TlgExchangeHost
    void SetExchangeStatus(const QString& text) override;
    void RefreshTlgList() override {} // no list window yet
    TlgOperator Operator() const override;

    const CoreServices& m_core;
    std::shared_ptr<WorkplacePort> m_workplace;
    const QString m_rootDir;
    DbConnection& m_connection;
    DbQuery m_workplaceQuery;
    DbQuery m_query;
    TlgFileExchange m_exchange;
};

} // namespace workstation
