#pragma once

#include "workstation/payments/payfieldscripts.h"

#include <QString>

namespace workstation {

class CWorksmena;
class DbConnection;
class DbQuery;
class ICash;
class ILogger;
class ModuleSender;
class PaymentsListHook;
class StartupSettings;
class TCash;
class TelegramPort;
class WorkJournal;
class WorkplaceRecord;
struct PaymentGlobals;

// What the payment window works with, wired once by the payments subsystem.
struct PaymentEntryServices {
    DbConnection& connection; // PayConn, the main connection
    DbQuery& payTypes;        // ZService
    StartupSettings& settings;
    ModuleSender& modules;
    WorkJournal& journal;
    ILogger* logger;
    WorkplaceRecord& record;
    ICash& cashRegister;
    CWorksmena& shift;
    TCash& cash;
    TelegramPort& telegrams;
    PaymentsListHook& payments;
    PaymentGlobals& globals;
    PayFieldScripts& scripts;
};

} // namespace workstation
