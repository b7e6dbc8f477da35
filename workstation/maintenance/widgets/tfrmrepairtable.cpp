/*
 * Shows the outcome of checking or repairing the main database's tables in a five-column,
 * read-only grid. Both buttons run the TableCheck built over two queries on the same connection,
 * and showRows then rewrites the whole grid from its Rows. The two queries are owned here and are
 * built before m_check, because m_check is constructed from them.
 */
#include "workstation/maintenance/widgets/tfrmrepairtable.h"

#include "workstation/core/db/dbquery.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace workstation {

namespace {

// Pixel widths of the number, table, operation, state and text columns, in grid order. The
// constructor also adds them up to get the dialog's width.
constexpr int kColumnWidths[] = {28, 102, 70, 68, 94};

} // namespace

TfrmRepairTable::TfrmRepairTable(DbConnection& pay, QWidget* parent)
    : QDialog(parent)
    , m_showTables(std::make_unique<DbQuery>(&pay))
    , m_checkRepair(std::make_unique<DbQuery>(&pay))
    , m_check(*m_showTables, *m_checkRepair)
{
    setWindowTitle(QStringLiteral("Проверка и восстановление таблиц БД"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("dgTables"));
    m_grid->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Таблица"), QStringLiteral("Операция"), QStringLiteral("Состояние"), QStringLiteral("Текст")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < 5; ++i)
        m_grid->setColumnWidth(i, kColumnWidths[i]);
    layout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    auto* check = new QPushButton(QStringLiteral("Проверить"), this);
    auto* repair = new QPushButton(QStringLiteral("Исправить"), this);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(check);
    buttons->addWidget(repair);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(check, &QPushButton::clicked, this, [this] { CheckClick(); });
    connect(repair, &QPushButton::clicked, this, [this] { RepairClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Opens wide enough for every column and a page of tables.
    int width = 2 * layout->contentsMargins().left() + 2 * m_grid->frameWidth();
    // The columns add 28+102+70+68+94 = 362 pixels to the margins and frame already counted.
    for (const int column : kColumnWidths)
        width += column;
    constexpr int kShownRows = 12;
    // The height covers the header, twelve rows at the default section height, one button row,
    // four layout spacings and the top and bottom margins. For example, 30-pixel rows alone take
    // 12 × 30 = 360 pixels.
    resize(width,
           m_grid->horizontalHeader()->sizeHint().height() + kShownRows * m_grid->verticalHeader()->defaultSectionSize()
               + check->sizeHint().height() + 4 * layout->spacing() + 2 * layout->contentsMargins().top());
}

TfrmRepairTable::~TfrmRepairTable() = default;

void TfrmRepairTable::CheckClick()
{
    m_check.Check();
    showRows();
}

void TfrmRepairTable::RepairClick()
{
    m_check.Repair();
    showRows();
}

void TfrmRepairTable::showRows()
{
    const auto& rows = m_check.Rows();
    // setRowCount drops any rows beyond the new count, so a shorter result leaves no stale rows.
    // Every remaining cell then gets a new item, which the grid owns.
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TableCheckRow& row = rows[size_t(i)];
        // The first column is a 1-based running number, not a field of the row.
        const QString cells[] = {QString::number(i + 1), row.table, row.op, row.msgType, row.msgText};
        for (int column = 0; column < 5; ++column)
            m_grid->setItem(i, column, new QTableWidgetItem(cells[column]));
    }
}

} // namespace workstation
