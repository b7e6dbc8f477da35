#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/core/ports/workplaceport.h"

#include <QString>

namespace workstation {

class AdminMode;
struct FormServices;
class ILogger;
class MainWindowService;
class ShiftStatusText;
class StartupSettings;

// More fallbacks of a failed read (the operator's are in workplaceport.h).
namespace operfallback {
inline const QString kNoDateForDisplay = QStringLiteral("ДАТА СМЕНЫ НЕ ОПРЕДЕЛЕНА");
inline constexpr int kCashOperNumber = 8;
// The password fallbacks are settings: fallbackPasswords() in core/settings.
} // namespace operfallback

// Which shift the status and the encashment ask about: the shift controller's
// register, department and number.
class ShiftKey {
public:
    virtual ~ShiftKey() = default;
    virtual int CashId() const = 0;
    virtual int Depart() const = 0;
    virtual int Number() const = 0;
};

class WorkplaceRecord : public WorkplacePort {
public:
    // The operator reading gives the forms' registry the workplace's font and tells
    // a failure through their UI service.
    WorkplaceRecord(DbConnection& connection, const StartupSettings& settings, AdminMode& admin, MainWindowService& window,
                    FormServices& forms, ShiftStatusText& status, ILogger* logger);

    void SetShiftKey(const ShiftKey* key) { m_shiftKey = key; }

    bool ReadPhonePrefix() override;
    bool ReadOperInfo() override;
    void SetOperInfoFallbacks(bool withAdminPassword) override;
    void ShowShiftState() override;
    bool ShiftShownClosed() const override;
    QString ShiftDay() const override { return m_info.operD; }
    QString ShiftDateForDisplay() const override { return m_info.operDFormat; }
    OperatorOnDuty Operator() const override;

    // -1 when the query failed, 0 without an open `report_mc12` row, 1 with one (its
    // shift number then goes into the record).
    int CheckOpenSmena(int cashId, int depart, int number);

    const OperInfo& Info() const { return m_info; }
    DbQuery& WorkQuery() { return m_workQuery; }

private:
    void log(const QString& text) const;

    DbConnection& m_connection;
    const StartupSettings& m_settings;
    AdminMode& m_admin;
    MainWindowService& m_window;
    FormServices& m_forms;
    ShiftStatusText& m_status;
    ILogger* m_logger;
    const ShiftKey* m_shiftKey = nullptr;
    DbQuery m_operQuery;
    DbQuery m_workQuery;
    OperInfo m_info;
};

} // namespace workstation
