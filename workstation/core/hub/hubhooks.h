#pragma once

#include <QString>

#include <cstdint>

// What the module router reaches outside the hub. Each base does nothing; the
// main window and the cash, payments, telegram and command-template parts
// install their own when they exist.

// The main window's side.
class HubWindowHooks {
public:
    virtual ~HubWindowHooks() = default;
    // The module table changed: repaint the status bar, refresh the module toolbar.
    virtual void ModulesChanged() {}
    // Window handles modules receive as int32 (answer 101, command 102).
    virtual std::int32_t MainWindowHandle() { return 0; }
    virtual std::int32_t ModulePanelHandle() { return 0; }
};

// The cash-module exchange.
class HubCashHooks {
public:
    virtual ~HubCashHooks() = default;
    // Offers a packet for the hub to the registered request buffer; true when
    // the buffer reports it handled. No buffer registered: false.
    virtual bool OfferToRequestBuffer(const unsigned char* /*packet*/, int /*length*/) { return false; }
    // Queues a cash frame on the registered packet queue; false when there is none.
    virtual bool PushToCashQueue(const unsigned char* /*packet*/, int /*length*/) { return false; }
    // Answer of the cash-register module for the receipt exchange.
    virtual void CashAnswer(int /*code*/, const QString& /*text*/) {}
};

// The payments list and the telegram list.
class HubListHooks {
public:
    virtual ~HubListHooks() = default;
    // Database sync state changed: the payments list updates itself when it is
    // open and no payment is being entered.
    virtual void SyncStateChanged() {}
    // Command 401: re-read the payments list (when open) and the telegram list.
    virtual void RefreshPayments() {}
    virtual void RefreshTelegrams() {}
};

// Module answers handled by the command templates (551-553, 651-653).
class HubModuleAnswerHooks {
public:
    virtual ~HubModuleAnswerHooks() = default;
    virtual void OnModuleAnswer(const unsigned char* /*packet*/, int /*length*/) {}
};
