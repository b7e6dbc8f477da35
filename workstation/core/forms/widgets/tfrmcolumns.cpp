/*
 * Lets the user choose which columns of a table view are shown. Each time the dialog is shown,
 * fillList reads the model's header titles and current visibility into a ColumnChoice, and
 * showChoice rebuilds the checkable list from that choice. syncFromList copies the list's checks
 * back into the choice. That happens before the select-all inversion and before ApplyColumns hides
 * or shows each grid column by its index.
 */
#include "workstation/core/forms/widgets/tfrmcolumns.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace workstation {

TfrmColumns::TfrmColumns(QWidget* owner, QTableView* grid)
    : QDialog(owner)
    , m_grid(grid)
    , m_list(new QListWidget(this))
    , m_selectAll(new QCheckBox(QStringLiteral("Выбрать все"), this))
{
    setObjectName(QStringLiteral("frmColumns"));
    setWindowTitle(QStringLiteral("Столбцы данных"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_selectAll);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Отображать столбцы:"), this));
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Inverts every check rather than checking them all; the box's own state means nothing.
    connect(m_selectAll, &QCheckBox::clicked, this, [this] {
        // Copied back first, so checks the user changed by hand are inverted too, not the states
        // the list was filled with.
        syncFromList();
        m_choice.invertAll();
        showChoice();
    });
}

void TfrmColumns::showEvent(QShowEvent* event)
{
    // Refilled on every show, so the list follows the grid's columns and visibility as they are
    // now, not those of an earlier showing.
    fillList();
    if (QWidget* owner = parentWidget()) {
        QRect frame = geometry();
        frame.moveCenter(owner->geometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void TfrmColumns::fillList()
{
    std::vector<ColumnChoice::Entry> entries;
    // With no grid or no model, the choice is filled empty and the list stays blank.
    if (m_grid && m_grid->model()) {
        const QAbstractItemModel* model = m_grid->model();
        // Entry i stands for model column i; ApplyColumns relies on this order when it maps
        // entries back to columns.
        for (int column = 0; column < model->columnCount(); ++column)
            entries.push_back({model->headerData(column, Qt::Horizontal).toString(), !m_grid->isColumnHidden(column)});
    }
    m_choice.fill(std::move(entries));
    showChoice();
}

void TfrmColumns::showChoice()
{
    m_list->clear();
    for (const ColumnChoice::Entry& e : m_choice.entries()) {
        auto* item = new QListWidgetItem(e.title, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmColumns::syncFromList()
{
    // Bounded by both counts, so a list and a choice of different lengths never index past either
    // one.
    for (int i = 0; i < m_list->count() && i < int(m_choice.entries().size()); ++i)
        m_choice.setChecked(i, m_list->item(i)->checkState() == Qt::Checked);
}

void TfrmColumns::ApplyColumns()
{
    syncFromList();
    if (!m_grid)
        return;
    const std::vector<bool> shown = m_choice.visibility();
    for (size_t column = 0; column < shown.size(); ++column)
        m_grid->setColumnHidden(int(column), !shown[column]);
}

} // namespace workstation
