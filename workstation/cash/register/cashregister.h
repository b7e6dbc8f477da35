#pragma once

#include "workstation/cash/framework/cashcontext.h"
#include "workstation/cash/framework/cashrequest.h"
#include "workstation/cash/framework/dbhelper.h"
#include "workstation/core/journal/cashlogger.h"

#include <QString>

#include <optional>

namespace workstation {

class CCashInfo;
class CCashRequest;
class DbQuery;
class IRequest3;

// Texts of the shift status in the status bar.
namespace shiftstatus {
inline const QString kOpen = QStringLiteral("Смена ОТКРЫТА");
inline const QString kClosed = QStringLiteral("Смена ЗАКРЫТА");
inline const QString kUnknown = QStringLiteral("Статус смены не определен: ");
inline const QString kCheckRegister = QStringLiteral(". Проверте ККМ и перезапустите Dovrant");
} // namespace shiftstatus

// The shift status text of the main window (status panel 3): empty until the
// shift state is first shown or a shift action sets it.
class ShiftStatusText : public WaitCountdown {
public:
    explicit ShiftStatusText(MainWindowService& window)
        : m_window(window)
    {
    }
    const QString& Text() const { return m_text; }
    void Set(const QString& text);
    void Show();
    // The register's long waits count down in its place: the window takes no input meanwhile.
    void Left(const QString& what, int seconds) override;
    void Over() override { Show(); }

private:
    MainWindowService& m_window;
    QString m_text;
};

// What came of the shift's opening or closing on the register (non-zero: the
// shift did not change as asked, or not yet).
namespace shiftchange {
inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;         // refused, or never sent: nothing changed
inline constexpr int kUnanswered = 2;      // given up: the register may still do it and answer late
inline constexpr int kRegisterWent = 3;    // sent, and the register went: it may have done it
inline constexpr int kRegisterRefused = 4; // the register itself refused: nothing changed
inline bool inDoubt(int result)
{
    return result == kUnanswered || result == kRegisterWent;
}
} // namespace shiftchange

// Gives the cash id of the register to use.
class ICashAccess {
public:
    virtual ~ICashAccess() = default;
    virtual int GetCashID() = 0;
};

// The one cash-register object: the cash id m_ID (0 while no register is
// identified) and the register's numbers.
class ICash : public CLogBase {
public:
    using CLogBase::CLogBase;
    virtual void Init() = 0;
    virtual int SmenaOpen() = 0;
    virtual int SmenaClose() = 0;
    virtual int GetSmenaNumberKKM(int& shiftNumber) = 0;
    // The shift changed on the register without a request of this run's answering
    // it in time (a late answer, a Z printed before the register went): the status says so.
    virtual void ShowShiftChanged(bool open) { (void)open; }

    // The cash id for a payment or the shift data.
    int CanAccess();
    void SetAccess(ICashAccess* access) { m_access = access; }

    int m_ID = 0;
    int factoryNumber = 0;
    int registrationNumber = 0;
    QString name;

private:
    ICashAccess* m_access = nullptr;
};

// Tries, in seconds, of the register's requests.
namespace cashtries {
inline constexpr int kModuleRun = 30;
inline constexpr int kSmenaOpen = 180;
inline constexpr int kSmenaClose = 210;
inline constexpr int kShort = 30; // 217, 222, 223, 224 after 223
inline constexpr int kIdentification = 180;
} // namespace cashtries

class CWorkcash : public ICash {
public:
    CWorkcash(int cashId, ILogger* logger, ICashAccess* access, const CashContext& context, ShiftStatusText& status);
    void Init() override;
    int IsCanUse();
    int SmenaOpen() override;
    int SmenaClose() override;
    int GetSmenaNumberKKM(int& shiftNumber) override;
    void ShowShiftChanged(bool open) override { m_status.Set(open ? shiftstatus::kOpen : shiftstatus::kClosed); }

private:
    // The log lines of one request to the register.
    struct RequestLog {
        QString what; // what the countdown says is waited for
        QString start;
        QString ran{}; // once it has run, whatever came of it; none when empty
        QString notRun;
        QString answer; // followed by the register's answer text
    };

    void registerFailure(const QString& text);
    // Runs the request and logs it; the register's answer code (its text in
    // text), or nothing when the request did not run.
    std::optional<unsigned char> runLogged(IRequest3& request, int tries, const RequestLog& log, QString& text);
    // Opens or closes the shift (`what`: what the register prints for it); the status
    // line says what came of it. A shiftchange result.
    int changeShift(CCashRequest& request, int tries, const RequestLog& log, const QString& refused, const QString& done,
                    const QString& what);
    CashContext m_context;
    ShiftStatusText& m_status;
};

// Identifies the register anew.
class CCashAccess : public ICashAccess {
public:
    explicit CCashAccess(const CashContext& context)
        : m_context(context)
    {
    }
    int GetCashID() override;

private:
    CashContext m_context;
};

// The cash id already known, without asking anything.
class CCashAccess2 : public ICashAccess {
public:
    void SetCash(const ICash* cash) { m_cash = cash; }
    int GetCashID() override { return m_cash ? m_cash->m_ID : 0; }

private:
    const ICash* m_cash = nullptr;
};

class CCheckCashInDatabase {
public:
    explicit CCheckCashInDatabase(const CashContext& context)
        : m_context(context)
    {
    }
    int IsCanUse();

private:
    CashContext m_context;
};

// Asks the register's serial number and looks it up in `cashlist`.
class CCashIDbySerial : public CDBHelperEntity {
public:
    CCashIDbySerial(DbQuery* query, const CashContext& context);
    int GetID();

private:
    CashContext m_context;
};

class CCashEntityDatabase : public CDBHelperEntity {
public:
    CCashEntityDatabase(DbQuery* query, const CashContext& context);
    // The cash id of the serial number in the command's text; 0 with an error set.
    int LoadIDBySerial(const CCashInfo& command);

private:
    CashContext m_context;
};

// A text of digits (blanks removed first when asked) as a number; nothing when it
// is not a whole number.
std::optional<long long> wholeNumber(QString text, bool removeBlanks);

} // namespace workstation
