#pragma once

#include "workstation/cash/workplace/shiftactions.h"

#include <QDialog>

#include <vector>

class QListWidget;

namespace workstation {

class DbConnection;

// "Список ККМ": the registers allowed at this workplace, to pick one by hand.
class TfrmCashlist : public QDialog {
    Q_OBJECT
public:
    TfrmCashlist(DbConnection& connection, int depart, int number, QWidget* owner, ILogger* logger);

    // The chosen register after OK; an id of 0 when the chosen line had no row.
    const CashlistRow& Chosen() const { return m_chosen; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    void btnOkClick();

    DbConnection& m_connection;
    int m_depart;
    int m_number;
    ILogger* m_logger;
    QListWidget* m_list;
    std::vector<CashlistRow> m_rows;
    CashlistRow m_chosen;
};

// Shows TfrmCashlist modally over the main window.
class CashlistDialogChooser : public CashlistChooser {
public:
    CashlistDialogChooser(DbConnection& connection, QWidget* owner, ILogger* logger)
        : m_connection(connection)
        , m_owner(owner)
        , m_logger(logger)
    {
    }
    std::optional<CashlistRow> Choose(int depart, int number) override;

private:
    DbConnection& m_connection;
    QWidget* m_owner;
    ILogger* m_logger;
};

} // namespace workstation
