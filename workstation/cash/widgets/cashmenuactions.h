#pragma once

#include "workstation/core/ports/menuactionsport.h"

#include <QPointer>

#include <memory>

namespace workstation {

class CashSubsystem;
class DbConnection;
struct FormServices;
class TFormEncashments;

// The cash items of the main menu: "Открыть смену", "Показания", "Произвести
// гашение", "Инкассация", "Инкассации", "Определить ККМ", "Рабочее место" and
// "Отчеты".
class CashMenuActions : public MenuActionsPort {
public:
    // Without dialogs the register chooser counts as cancelled.
    CashMenuActions(std::shared_ptr<CashSubsystem> cash, DbConnection& connection, FormServices& forms, bool dialogs);

    bool OpenShift(QWidget* mainWindow) override;
    bool XReport(QWidget* mainWindow) override;
    bool CloseShift(QWidget* mainWindow) override;
    bool Encashment(QWidget* mainWindow) override;
    // "Инкассации": the encashment list, made when none is open.
    bool Encashments(QWidget* mainWindow) override;
    bool ChooseCashRegister(QWidget* mainWindow) override;
    bool WorkplaceSettings(QWidget* mainWindow) override;
    // "Отчеты": the shift report window, modal.
    bool Reports(QWidget* mainWindow) override;

private:
    std::shared_ptr<CashSubsystem> m_cash;
    DbConnection& m_connection;
    FormServices& m_forms;
    bool m_dialogs;
    QPointer<TFormEncashments> m_encashments;
};

} // namespace workstation
