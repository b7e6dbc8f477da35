/*
 * Combines several MenuActionsPort objects into one port, so the main window holds a single menu
 * port while each subsystem overrides only its own items. Each operation override passes a
 * member-function pointer to first, which tries the parts in order. The two notices are sent to
 * every part. An item that no part overrides ends at every part's inherited none, so the composite
 * returns false and the caller reports the function as not installed.
 */
#pragma once

#include "workstation/core/ports/menuactionsport.h"

#include <memory>
#include <vector>

namespace workstation {

// Several subsystems' menu operations as one port: each operation goes to the
// parts in order until one of them runs it; the notices go to every part.
class CompositeMenuActions : public MenuActionsPort {
public:
    // The vector's order is the order of precedence. Null entries are allowed and skipped. An
    // empty vector makes every operation return false and every notice do nothing.
    explicit CompositeMenuActions(std::vector<std::shared_ptr<MenuActionsPort>> parts);

    // Every override is the same one-line forward. A new MenuActionsPort operation needs a
    // matching line here; otherwise the composite inherits the base's none and never asks its
    // parts.
    bool OpenShift(QWidget* mainWindow) override { return first(&MenuActionsPort::OpenShift, mainWindow); }
    bool XReport(QWidget* mainWindow) override { return first(&MenuActionsPort::XReport, mainWindow); }
    bool CloseShift(QWidget* mainWindow) override { return first(&MenuActionsPort::CloseShift, mainWindow); }
    bool Encashment(QWidget* mainWindow) override { return first(&MenuActionsPort::Encashment, mainWindow); }
    bool ModuleCommands(QWidget* mainWindow) override { return first(&MenuActionsPort::ModuleCommands, mainWindow); }
    bool WorkJournal(QWidget* mainWindow) override { return first(&MenuActionsPort::WorkJournal, mainWindow); }
    bool EMail(QWidget* mainWindow) override { return first(&MenuActionsPort::EMail, mainWindow); }
    bool Service066(QWidget* mainWindow) override { return first(&MenuActionsPort::Service066, mainWindow); }
    bool Payments(QWidget* mainWindow) override { return first(&MenuActionsPort::Payments, mainWindow); }
    bool Encashments(QWidget* mainWindow) override { return first(&MenuActionsPort::Encashments, mainWindow); }
    bool Reports(QWidget* mainWindow) override { return first(&MenuActionsPort::Reports, mainWindow); }
    bool Mail(QWidget* mainWindow) override { return first(&MenuActionsPort::Mail, mainWindow); }
    bool InternetStatistics(QWidget* mainWindow) override { return first(&MenuActionsPort::InternetStatistics, mainWindow); }
    bool ClearOldData(QWidget* mainWindow) override { return first(&MenuActionsPort::ClearOldData, mainWindow); }
    bool UpdateProgram(QWidget* mainWindow) override { return first(&MenuActionsPort::UpdateProgram, mainWindow); }
    bool UpdateDatabase(QWidget* mainWindow) override { return first(&MenuActionsPort::UpdateDatabase, mainWindow); }
    bool ChooseCashRegister(QWidget* mainWindow) override { return first(&MenuActionsPort::ChooseCashRegister, mainWindow); }
    bool Archive(QWidget* mainWindow) override { return first(&MenuActionsPort::Archive, mainWindow); }
    bool CheckRepairDatabase(QWidget* mainWindow) override { return first(&MenuActionsPort::CheckRepairDatabase, mainWindow); }
    bool WorkplaceSettings(QWidget* mainWindow) override { return first(&MenuActionsPort::WorkplaceSettings, mainWindow); }
    bool ServiceSettings(QWidget* mainWindow) override { return first(&MenuActionsPort::ServiceSettings, mainWindow); }
    bool ExternalModules(QWidget* mainWindow) override { return first(&MenuActionsPort::ExternalModules, mainWindow); }

    void AdminModeChanged() override;
    void UpdateTimerTick() override;

private:
    // Calls the member through each part's pointer, so the part's own override is the one
    // dispatched. Returns true at the first part whose call returns true.
    bool first(bool (MenuActionsPort::*operation)(QWidget*), QWidget* mainWindow);

    // Shared ownership lets one subsystem object sit here and in other ports at the same time.
    std::vector<std::shared_ptr<MenuActionsPort>> m_parts;
};

} // namespace workstation
