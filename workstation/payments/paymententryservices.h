#pragma once

#include "workstation/payments/payfieldscripts.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

namespace workstation {

class DbConnection;
class DbQuery;
class ILogger;
class ModuleSender;
class PaymentCashPort;
class PaymentsListHook;
class StartupSettings;
class TCash;
class TelegramPort;
class WorkJournal;
struct FormServices;
struct OtherShiftChoice;
struct PaymentGlobals;

// What the payment window works with, wired once by the payments subsystem.
struct PaymentEntryServices {
    DbConnection& connection; // PayConn, the main connection
    DbQuery& payTypes;        // ZService
    StartupSettings& settings;
    ModuleSender& modules;
    WorkJournal& journal;
    ILogger* logger;
    PaymentCashPort& cashDesk; // the workplace record, the shift and the register
    TCash& cash;
    TelegramPort& telegrams;
    PaymentsListHook& payments;
    PaymentGlobals& globals;
    PayFieldScripts& scripts;
    // The payment window while it exists: one at a time, kept by the payments menu
    // (shared, as the window may outlive the menu at the program's end).
    std::shared_ptr<QPointer<QObject>> payInWindow;
    OtherShiftChoice& otherShift; // the program's, kept between the other-shift dialogs
    FormServices& forms;          // the program's windows: the list, the payment window and theirs
    // How often the window reads the Internet-centre balance while it is the source.
    std::chrono::milliseconds balancePoll{1000};
};

} // namespace workstation
