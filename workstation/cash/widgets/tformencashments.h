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
class TF_SelectOtherSmena;
class Tfrm_EditEncash;

// "Просмотр инкассаций": every shift row of the current register and workplace,
// with the row's encashment edited or cleared from the grid's menu.
class TFormEncashments : public QWidget, public TBaseForm {
    Q_OBJECT
public:
    TFormEncashments(FormServices& forms, CashSubsystem& cash, DbConnection& connection, QWidget* parent = nullptr);
    ~TFormEncashments() override;

    QTableWidget* DBGridEh1() const { return m_grid; }
    QMenuBar* MainMenu() const { return m_menuBar; }
    QMenu* PopupMenu() const { return m_popup; }
    const EncashmentSelection& Selection() const { return m_selection; }

    // "Текущая": the shift the workstation has now.
    void SelectCurrentShift();
    // "Другая..": a shift of another day, picked in the shift dialog.
    void SelectOtherShift();
    void UpdateForm();
    void EditClick();
    void DeleteClick();
    // Tests answer the edit dialog here instead of a modal run.
    void SetEditRunner(std::function<bool(Tfrm_EditEncash&)> runner) { m_runEdit = std::move(runner); }
    void SetShiftDialogRunner(std::function<bool(TF_SelectOtherSmena&)> runner) { m_runShiftDialog = std::move(runner); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillGrid();
    void goToRow(int row);

    CashSubsystem& m_cash;
    DbConnection& m_connection;
    EncashmentList m_list;
    EncashmentSelection m_selection;
    QMenuBar* m_menuBar;
    QMenu* m_popup;
    QTableWidget* m_grid;
    std::function<bool(Tfrm_EditEncash&)> m_runEdit;
    std::function<bool(TF_SelectOtherSmena&)> m_runShiftDialog;
};

} // namespace workstation
