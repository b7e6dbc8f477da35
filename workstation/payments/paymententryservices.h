#pragma once

#include "workstation/payments/payfieldscripts.h"

#include <QString>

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
};

} // namespace workstation
