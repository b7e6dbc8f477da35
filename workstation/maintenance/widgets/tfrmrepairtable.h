#pragma once

#include "workstation/maintenance/databasemaintenance.h"

#include <QDialog>

#include <memory>

class QTableWidget;

namespace workstation {

class DbConnection;
class DbQuery;

// "Проверка и восстановление таблиц БД": every table of the main database.
class TfrmRepairTable : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRepairTable(DbConnection& pay, QWidget* parent = nullptr);
    ~TfrmRepairTable() override;

    void CheckClick();
    void RepairClick();
    QTableWidget* Grid() const { return m_grid; }

private:
    void showRows();

    std::unique_ptr<DbQuery> m_showTables;
    std::unique_ptr<DbQuery> m_checkRepair;
    TableCheck m_check;
    QTableWidget* m_grid;
};

} // namespace workstation
