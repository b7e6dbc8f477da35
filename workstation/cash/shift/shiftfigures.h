#pragma once

#include "workstation/core/journal/cashlogger.h"

#include <QString>

namespace workstation {

class DbConnection;
class DbQuery;
struct ISmena;

// The vendor groups of the money figures.
inline const QString kVendorGroupMrv = QStringLiteral("Mrv");
inline const QString kVendorGroupAgents = QStringLiteral("Agents");

// The money figures of one shift (or one day) in roubles, split into the
// company's own payment types ("Mrv") and those of agent vendors ("Agents"),
// and the register's data from `cashlist`. The names are the columns of
// `report_mc12` and the head attributes of the shift documents.
class CWorksmenaManagerDatabase : public CLogBase {
public:
    CWorksmenaManagerDatabase(ILogger* logger, DbConnection* connection, const ISmena& shift);

    // Cash payments of the shift, its row's remains and encashment, the remains at the end.
    void LoadDataMC12();
    // Revenue and refunds of the shift's cashless payments.
    void LoadDataMC12beznal();
    // Cash payments of the whole day at the workplace: the day's first remains and
    // the sum of its encashments.
    void LoadDataForSvodSpav();
    void LoadCashData();

    double restbgn_mrv = 0;
    double restbgn_agents = 0;
    double encash_mrv = 0;
    double encash_agents = 0;
    double restend_mrv = 0;
    double restend_agents = 0;
    double refund_mrv = 0;
    double refund_agents = 0;
    double revenue_mrv = 0;
    double revenue_mrv_cost = 0;
    double revenue_mrv_nds = 0;
    double revenue_agents = 0;
    double revenue_agents_cost = 0;
    double revenue_agents_nds = 0;

private:
    // Opens sql; a failure is logged and gives false.
    bool open(DbQuery& query, const QString& sql) const;
    bool readRevenue(const QString& sql);
    bool readRefunds(const QString& sql);
    void computeRemainsAtEnd();
    int cashId() const;
    // The shift's own payments, as a condition on temp_payments.
    QByteArray shiftPayments() const;

    DbConnection* m_connection;
    const ISmena& m_shift;
};

} // namespace workstation
