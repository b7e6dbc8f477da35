#pragma once

#include "workstation/cash/encashment/encashmentlist.h"
#include "workstation/core/forms/widgets/tbaseform.h"

#include <QWidget>

#include <functional>

class QMenu;
class QMenuBar;
class QTableWidget;

namespace workstation {

class CashSubsystem;
class Tfrm_EditEncash;

// "Просмотр инкассаций": every shift row of the current register and workplace,
// with the row's encashment edited or cleared from the grid's menu.
class TFormEncashments : public QWidget, public TBaseForm {
    Q_OBJECT
public:
    TFormEncashments(CashSubsystem& cash, DbConnection& connection, QWidget* parent = nullptr);
    ~TFormEncashments() override;

    QTableWidget* DBGridEh1() const { return m_grid; }
    QMenuBar* MainMenu() const { return m_menuBar; }
    QMenu* PopupMenu() const { return m_popup; }
    const EncashmentSelection& Selection() const { return m_selection; }

    // "Текущая": the shift the workstation has now.
    void SelectCurrentShift();
    void UpdateForm();
    void EditClick();
    void DeleteClick();
    // Tests answer the edit dialog here instead of a modal run.
    void SetEditRunner(std::function<bool(Tfrm_EditEncash&)> runner) { m_runEdit = std::move(runner); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillGrid();
    void goToRow(int row);

    CashSubsystem& m_cash;
    EncashmentList m_list;
    EncashmentSelection m_selection;
    QMenuBar* m_menuBar;
    QMenu* m_popup;
    QTableWidget* m_grid;
    std::function<bool(Tfrm_EditEncash&)> m_runEdit;
};

} // namespace workstation
