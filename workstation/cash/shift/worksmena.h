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

// A shift change sent to the register whose outcome is not known yet: the register
// was given up on (its late answer may come) or went with it (what it did is unknown).
enum class InDoubt { Awaited, Unknown };

// What came of a late answer to a shift change given up on.
enum class LateOutcome {
    NothingAwaited, // no change of this kind was waiting for it
    Refused,        // the register refused: nothing changed
    Recorded,       // the register did it, and the database follows
    NotRecorded     // the register did it, the database could not follow (told)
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

// What an opening asks and writes: the shift and the register's readings taken
// before the register opened it.
struct OpeningAsked {
    QDate date;
    int depart = 0;
    int number = 0;
    QString oper;
    int operId = 0;
    int shiftNumber = 0;
    double counterSum = 0;
    // The register as identified when the opening was sent: its late answer is written
    // under it, whatever is identified by then.
    int cashId = 0;
    int registrationNumber = 0;
    int factoryNumber = 0;
    ShiftNumbering numbering = ShiftNumbering::Register;
};

// The shift a Z report was sent for: its late answer closes that one.
struct ClosingAsked {
    int cashId = 0;
    int depart = 0;
    int number = 0;
    int shiftNumber = 0;
    double counterSum = 0;
};

// Numbers the shift (the register's state goes first: its answer is its data, so
// no done owed from before can be taken for the opening's), opens it on the
// register, then writes the `report_mc12` row with the remains carried over from
// the last closed shift. An opening the register left unanswered is written once
// its late done comes; one the register went with is asked of the operator first.
class CWorksmenaOpen2 : public CWorksmenaOpen {
public:
    CWorksmenaOpen2(ILogger* logger, const CashContext& context, BeginRemainsPrompt& remains);
    int Open(const QDate& date, int shiftNumber, int depart, int number, const QString& oper, int operId) override;
    int CheckSmenaOpen(int cashId, int depart, int number, int& shiftNumber);
    int TransfRestbgn(int cashId, int depart, int number, const QDate& date, int shiftNumber, int operId,
                      const QString& operName);
    // The register answered the opening given up on.
    LateOutcome LateAnswer(int code, const QString& text);
    // The register went owing the opening's answer.
    void LateAnswerGone();
    std::optional<InDoubt> Doubt() const { return m_doubt; }
    // The shift number the opening writes (or wrote).
    int AskedShiftNumber() const { return m_asked.shiftNumber; }

protected:
    // What must be read before the register opens the shift; false (told) stops the opening.
    virtual bool readyToOpen(OpeningAsked& asked)
    {
        (void)asked;
        return true;
    }
    // The register opened the shift: the database follows.
    virtual int opened(const OpeningAsked& asked);
    CashContext m_context;

private:
    // The new shift's number into `asked`; false (told) when none can be given safely.
    bool newShiftNumber(OpeningAsked& asked);
    // An opening in doubt: the operator says whether the register's shift is open.
    bool openOnRegisterSaysOperator();
    // The register refused the opening: the operator says whether its shift is open already.
    bool refusedAsOpenSaysOperator();
    DbQuery m_query;
    BeginRemainsPrompt& m_remains;
    OpeningAsked m_asked;
    std::optional<InDoubt> m_doubt;
};

// The above, the counter reading first (the register's sum does not change with
// the opening), then a new `report_km6` row: no shift is opened without it.
class CWorksmenaOpen3 : public CWorksmenaOpen2 {
public:
    using CWorksmenaOpen2::CWorksmenaOpen2;
    int Open(const QDate& date, int shiftNumber, int depart, int number, const QString& oper, int operId) override;
    int insert_km6(const OpeningAsked& asked);

protected:
    bool readyToOpen(OpeningAsked& asked) override;
    int opened(const OpeningAsked& asked) override;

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

// The Z report, then, once the register printed it, the shift results.
class CWorksmenaClose2 : public CWorksmenaClose {
public:
    CWorksmenaClose2(ILogger* logger, ShiftCloseResults& results, CWorksmena*& shift);
    int Close() override;

protected:
    // The register printed the Z: the database follows.
    virtual int closed();

private:
    ShiftCloseResults& m_results;
    CWorksmena*& m_shift;
};

// The counter reading, then the above; the reading goes into `report_km6` once the
// Z report is printed. A Z the register left unanswered closes the shift once its
// late done comes. Before every Z the register's shift number (222) tells whether
// the shift's Z was printed already (the register went with it, or the program
// ended); after one the register went with and cannot tell of, the operator does:
// a Z is never printed twice unasked.
class CWorksmenaClose3 : public CWorksmenaClose2 {
public:
    CWorksmenaClose3(ILogger* logger, ShiftCloseResults& results, CWorksmena*& shift, const CashContext& context);
    int Close() override;
    // Non-zero also when no KM-6 row of the shift was there to end.
    int update_km6(const ClosingAsked& asked);
    LateOutcome LateAnswer(int code, const QString& text);
    void LateAnswerGone();
    // The register is back after going with the Z: whether it printed it is settled
    // now (its shift number says, or the operator), before a receipt can go into a
    // shift the register has closed. Recorded: the shift is closed in the database;
    // Refused: the Z was not printed and the shift stays open; NothingAwaited: no Z
    // was in doubt, or the register could not be asked (the doubt stays).
    LateOutcome SettleDoubt();
    // At start, of a shift open in the database that the register numbered: its
    // number saying the shift's Z was printed (the program ended before it heard),
    // the shift is closed in the database (Recorded/NotRecorded); else nothing.
    LateOutcome SettlePrintedBefore();
    // At start, of the shift open in the database: a Z its row keeps in doubt (sent
    // before the program ended, its outcome never heard) is in doubt again, to be
    // settled before a receipt. True when one was.
    bool RestoreDoubt();
    // Whether an open shift of the workplace keeps a Z in doubt in its row, restored
    // here or not (the register not identified yet): receipts wait for it either way.
    bool RowKeepsDoubt() const;
    std::optional<InDoubt> Doubt() const { return m_doubt; }

protected:
    int closed() override;

private:
    // What the register's shift number says of the shift's Z.
    enum class ZOnRegister { Printed, NotPrinted, CannotTell };
    struct RegisterSays {
        ZOnRegister z = ZOnRegister::CannotTell;
        bool numberKnown = false; // the register answered with its shift number
        int number = 0;
        int read = kNotRead; // the number as answered (0: no Z yet), kNotRead when none was
    };
    static constexpr int kNotRead = -1;
    // `before`: the register's number read before a Z in doubt was sent; one more
    // says that Z was printed, the same that it was not, whoever numbered the shift.
    RegisterSays askRegister(int before = kNotRead);
    // What the register said of its shift number, for the operator's question.
    static QString numberAnswerText(const RegisterSays& says);
    // Whether the shift's Z was printed already: the register's shift number says, or,
    // for a Z in doubt or a shift whose numbering is not known, the operator.
    bool zPrintedBefore(bool inDoubt);
    // The Z's doubt kept with the shift's row (the register's number before it), or
    // cleared once its outcome is known; false (journalled) when it could not be written.
    bool keepDoubt(std::optional<int> registerBefore);
    // The doubt ended: cleared from the row, for a printed Z only once the row is
    // closed (a close the database did not take is recorded at the next settlement).
    void doubtSettled(bool printed);
    CashContext m_context;
    DbQuery m_query;
    ClosingAsked m_asked;
    std::optional<InDoubt> m_doubt;
    // The register's number read before the Z in doubt, and before the Z about to go.
    int m_registerBefore = kNotRead;
    int m_registerNow = kNotRead;
    // Restored after a restart: the counter as the Z left it is read again.
    bool m_counterKnown = true;
    // The register did the Z sent last: its closing was recorded (or tried).
    bool m_recorded = false;
    // A Z asked for settles a doubt itself: no settlement runs inside its steps.
    bool m_closing = false;
};

} // namespace workstation
