#pragma once

#include "workstation/core/ports/menuactionsport.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/maintenance/programupdate.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace workstation {

class TfrmArchive;
class TfrmRepairTable;

// The maintenance items of the main menu: "Протокол работы", "Удаление
// устаревших данных", "Обновление БД", "Проверка/исправление БД", "Сброс данных
// в архив", "Обновление программы", and the update timer.
class MaintenanceMenuActions : public MenuActionsPort {
public:
    // Without dialogs (UI_LOG) the modal windows count as closed with Cancel.
    MaintenanceMenuActions(const CoreServices& core, QString executableFolder, bool dialogs);
    ~MaintenanceMenuActions() override;

    bool WorkJournal(QWidget* mainWindow) override;
    bool ClearOldData(QWidget* mainWindow) override;
    bool UpdateDatabase(QWidget* mainWindow) override;
    bool CheckRepairDatabase(QWidget* mainWindow) override;
    bool Archive(QWidget* mainWindow) override;
    bool UpdateProgram(QWidget* mainWindow) override;
    void UpdateTimerTick() override;

private:
    ProgramUpdate& update();

    const CoreServices& m_core;
    QString m_executableFolder;
    bool m_dialogs;
    ProgramRunner m_runner;
    ProcessTable m_processes;
    std::unique_ptr<ProgramUpdate> m_update;
    QPointer<TfrmRepairTable> m_repair;
    QPointer<TfrmArchive> m_archive;
};

} // namespace workstation
