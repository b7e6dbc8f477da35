#pragma once

#include "workstation/cash/framework/cashcontext.h"
#include "workstation/cash/shift/shiftfigures.h"
#include "workstation/cash/shift/smena.h"
#include "workstation/cash/workplace/workplacerecord.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/journal/cashlogger.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace workstation {

class CWorksmena;
class ICash;

// Gives a strategy the shift data it works on.
// 217, the electronic report: the register's counter sum; run 0 when the register
// answered, then its result code (0: done) and text.
struct ElReport {
    int run = 1;
    unsigned char code = 1;
    QString text;
    double sum = 0;
};
ElReport runElReport(const CashContext& context);

class CInjectSmena {
public:
    virtual ~CInjectSmena() = default;
    void SetSmena(ISmena* smena) { m_theSmena = smena; }

protected:
    ISmena* m_theSmena = nullptr;
};

class ISmenaInit : public CInjectSmena {
public:
    virtual int Init() = 0;
};

class ISmenaOpen : public CInjectSmena {
public:
    virtual int Open(const QDate& date, int shiftNumber, int depart, int number, const QString& oper, int operId) = 0;
};

class ISmenaClose : public CInjectSmena {
public:
    virtual int Close() = 0;
};

// The first-shift remains the operator types in (money, MRV and agents); nothing
// when the dialog was cancelled.
class BeginRemainsPrompt {
public:
    virtual ~BeginRemainsPrompt() = default;
    virtual std::optional<std::pair<double, double>> Ask() { return std::nullopt; }
};

// What follows the Z report: the shift figures and the MC-12 results. The null
// object leaves the `report_mc12` row open.
class ShiftCloseResults {
public:
    virtual ~ShiftCloseResults() = default;
    virtual void Run(CWorksmena& shift) { (void)shift; }
};

// The shift controller: the shift data and its three strategies.
class CWorksmena : public CLogBase, public ShiftKey {
public:
    CWorksmena(ISmenaInit* init, ISmenaOpen* open, ISmenaClose* close, ICash* cash, ILogger* logger);
    void Init();
    int SmenaOpen();
    void SmenaClose();

    ISmena& Smena() { return m_smena; }
    const ISmena& Smena() const { return m_smena; }
    CWorksmenaManagerDatabase* Figures() const { return m_figures.get(); }
    // A fresh figures object on the shift's connection (all figures 0).
    CWorksmenaManagerDatabase& ResetFigures();
    // ShiftKey
    int CashId() const override;
    int Depart() const override { return m_smena.DEPART; }
    int Number() const override { return m_smena.NUMBER; }

private:
    ISmena m_smena;
    ISmenaInit* m_init;
    ISmenaOpen* m_open;
    ISmenaClose* m_close;
    std::unique_ptr<CWorksmenaManagerDatabase> m_figures;
};

// Fills the shift data from the workplace record.
class CWorksmenaInit : public ISmenaInit, private CLogBase {
public:
    CWorksmenaInit(ILogger* logger, WorkplaceRecord& record, const CashContext& context);
    int Init() override;

private:
    WorkplaceRecord& m_record;
    CashContext m_context;
};

class CWorksmenaOpen : public ISmenaOpen, protected CLogBase {
public:
    explicit CWorksmenaOpen(ILogger* logger)
        : CLogBase(logger)
    {
    }
    int Open(const QDate& date, int shiftNumber, int depart, int number, const QString& oper, int operId) override;
};

// Opens on the register, then writes the `report_mc12` row with the remains
// carried over from the last closed shift.
class CWorksmenaOpen2 : public CWorksmenaOpen {
public:
    CWorksmenaOpen2(ILogger* logger, const CashContext& context, BeginRemainsPrompt& remains);
    int Open(const QDate& date, int shiftNumber, int depart, int number, const QString& oper, int operId) override;
    int CheckSmenaOpen(int cashId, int depart, int number, int& shiftNumber);
    int TransfRestbgn(int cashId, int depart, int number, const QDate& date, int shiftNumber, int operId,
                      const QString& operName);

protected:
    CashContext m_context;

private:
    int newShiftNumber(int cashId, int depart, int number);
    DbQuery m_query;
    BeginRemainsPrompt& m_remains;
};

// The above, then the counter reading into a new `report_km6` row.
class CWorksmenaOpen3 : public CWorksmenaOpen2 {
public:
    using CWorksmenaOpen2::CWorksmenaOpen2;
    int Open(const QDate& date, int shiftNumber, int depart, int number, const QString& oper, int operId) override;
    int insert_km6(double counterSum);

private:
    DbQuery m_query2;
};

class CWorksmenaClose : public ISmenaClose, protected CLogBase {
public:
    explicit CWorksmenaClose(ILogger* logger)
        : CLogBase(logger)
    {
    }
    int Close() override;
};

// The Z report, then the shift results whatever it returned.
class CWorksmenaClose2 : public CWorksmenaClose {
public:
    CWorksmenaClose2(ILogger* logger, ShiftCloseResults& results, CWorksmena*& shift);
    int Close() override;

private:
    ShiftCloseResults& m_results;
    CWorksmena*& m_shift;
};

// The counter reading, then the above; the reading goes into `report_km6` once the Z report is printed.
class CWorksmenaClose3 : public CWorksmenaClose2 {
public:
    CWorksmenaClose3(ILogger* logger, ShiftCloseResults& results, CWorksmena*& shift, const CashContext& context);
    int Close() override;
    int update_km6(int cashId, int shiftNumber, int depart, int number, double counterSum);

private:
    CashContext m_context;
    DbQuery m_query;
};

} // namespace workstation
