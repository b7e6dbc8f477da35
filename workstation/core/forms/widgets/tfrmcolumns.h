#pragma once

#include "workstation/core/forms/columnchoice.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QTableView;

namespace workstation {

// The column chooser of a grid: the caller shows it modally, calls ApplyColumns when
// it ends with OK, and frees it in any case.
class TfrmColumns : public QDialog {
    Q_OBJECT
public:
    TfrmColumns(QWidget* owner, QTableView* grid);

    // Column i becomes visible exactly when entry i is checked.
    void ApplyColumns();

    QListWidget* columnList() const { return m_list; }
    QCheckBox* selectAllBox() const { return m_selectAll; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillList();
    void syncFromList();
    void showChoice();

    QTableView* m_grid;
    ColumnChoice m_choice;
    QListWidget* m_list;
    QCheckBox* m_selectAll;
};

} // namespace workstation
