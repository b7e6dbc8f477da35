/*
 * Runs a modal dialog in which tables picked from the session's list fill five grids: tables with
 * aliases and join types, join conditions, selected fields, criteria and sort order. Each added
 * table's field names are read once through a dataset and cached. refreshFieldChoices turns them
 * into "alias.field" choices and refills the field combos of the other grids whenever the tables
 * grid changes. Cells hold either plain items or combo boxes, and cellText reads both alike, so
 * Query can walk the grids row by row into a TdaSQL. Query splits each "alias.field" by its
 * longest matching alias, and SQLText hands that query to the session to write the SQL text.
 */
#include "admin/shell/widgets/reports/tdaquerybuilder.h"

#include "admin/shell/reports/mysqlsession.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/widgets/onelinecombobox.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>

namespace quarim {

namespace {

// A name's position is the TdaJoinType value it stands for: AddTable indexes this list by
// int(join), and Query casts the found position back, reading text it cannot find as position 0.
const QStringList kJoinNames{QStringLiteral("None"), QStringLiteral("Inner"), QStringLiteral("Outer"),
                             QStringLiteral("Left Outer"), QStringLiteral("Right Outer")};
// Offered in the Operator columns; Query passes the chosen text on unchanged.
const QStringList kOperators{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),    QStringLiteral("<="),
                             QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("LIKE"), QStringLiteral("NOT LIKE")};
// Query treats an order row as descending only when its text equals the second entry.
const QStringList kDirections{QStringLiteral("Ascending"), QStringLiteral("Descending")};

// A combo in the cell wins over any item under it, and a cell with neither reads as an empty
// string.
QString cellText(const QTableWidget* grid, int row, int col)
{
    if (const auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, col)))
        return combo->currentText();
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

// Reuses the cell's combo if it has one, so refilling a row keeps its widget. When current is not
// among the choices, the combo stays on the first choice, which addItems selected in the emptied
// box, or blank when there are no choices. For example, a field named under an alias that was then
// edited falls back to the first field.
void setCombo(QTableWidget* grid, int row, int col, const QStringList& choices, const QString& current)
{
    auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, col));
    if (!combo) {
        combo = new mysqlaccess::OneLineComboBox(grid);
        grid->setCellWidget(row, col, combo);
    }
    combo->clear();
    combo->addItems(choices);
    const int at = choices.indexOf(current);
    if (at >= 0)
        combo->setCurrentIndex(at);
    // The column fits its longest choice: a field is named with its table, which may be long.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Widths only grow, so a column already widened for another row stays wide enough.
    grid->setColumnWidth(col, std::max(grid->columnWidth(col), combo->sizeHint().width()));
}

// Returns the new row's index, which is the old row count: an empty grid gives 0.
int appendRow(QTableWidget* grid)
{
    const int row = grid->rowCount();
    grid->insertRow(row);
    return row;
}

QTableWidget* makeGrid(QWidget* parent, const QStringList& headings)
{
    // Starts with no rows and one column per heading.
    auto* grid = new QTableWidget(0, int(headings.size()), parent);
    grid->setHorizontalHeaderLabels(headings);
    mysqlaccess::showOnOneLine(grid);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Three rows in view whatever the window's height, none of them cut.
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() + 3 * grid->verticalHeader()->defaultSectionSize()
                           + 2 * grid->frameWidth());
    return grid;
}

// A group with the grid and, under it, a button that removes its current row: the
// grids keep their height and have the group's width for their columns.
QGroupBox* gridGroup(const QString& title, QTableWidget* grid, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(grid, 1);
    auto* remove = new QPushButton(QStringLiteral("Remove"), box);
    // With no current row (-1), the click does nothing.
    QObject::connect(remove, &QPushButton::clicked, grid, [grid] {
        if (grid->currentRow() >= 0)
            grid->removeRow(grid->currentRow());
    });
    layout->addWidget(remove, 0, Qt::AlignRight);
    return box;
}

} // namespace

// Lays out the table list on the left and the grids on the right, then fills the list from the
// session. A failed read is shown in a message box and leaves the list empty, while the dialog
// still opens.
TdaQueryBuilder::TdaQueryBuilder(platform::UiService& ui, TdaMySQLSession& session, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("Query Builder"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("lstTables"));
    mysqlaccess::showOnOneLine(m_available);
    left->addWidget(m_available);
    auto* add = new QPushButton(QStringLiteral("&Add Table"), this);
    connect(add, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = m_available->currentItem())
            AddTable(item->text());
    });
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { AddTable(item->text()); });
    left->addWidget(add);
    layout->addLayout(left);

    m_tables = makeGrid(this, {QStringLiteral("Table"), QStringLiteral("Alias"), QStringLiteral("Join")});
    m_conditions = makeGrid(
        this, {QStringLiteral("Table"), QStringLiteral("Field"), QStringLiteral("Operator"), QStringLiteral("Joined Field")});
    m_fields = makeGrid(this, {QStringLiteral("Field"), QStringLiteral("Alias")});
    m_criteria = makeGrid(this, {QStringLiteral("Field"), QStringLiteral("Operator"), QStringLiteral("Value")});
    m_order = makeGrid(this, {QStringLiteral("Field"), QStringLiteral("Order")});
    auto* joinButton = new QPushButton(QStringLiteral("Add &Join Condition"), this);
    connect(joinButton, &QPushButton::clicked, this, [this] {
        // A condition needs a table to join, so one is added only from the second table on, and it
        // starts under the alias of the last table row.
        if (m_tables->rowCount() > 1)
            AddCondition(cellText(m_tables, m_tables->rowCount() - 1, 1), QString(), QStringLiteral("="), QString());
    });
    auto* rowButtons = new QHBoxLayout;
    // Each new row starts on the first field choice, or on an empty name when there are no
    // choices, since value(0) then gives an empty string.
    for (const auto& [caption, handler] : std::initializer_list<std::pair<QString, std::function<void()>>>{
             {QStringLiteral("Add &Field"), [this] { AddField(m_fieldChoices.value(0)); }},
             {QStringLiteral("Add &Criterion"),
              [this] { AddCriterion(m_fieldChoices.value(0), QStringLiteral("="), QString()); }},
             {QStringLiteral("Add &Order"), [this] { AddOrder(m_fieldChoices.value(0)); }}}) {
        auto* button = new QPushButton(caption, this);
        connect(button, &QPushButton::clicked, this, handler);
        rowButtons->addWidget(button);
    }
    // The five grids two by two: one above the other they would make the window
    // taller than a notebook's screen.
    auto* grids = new QGridLayout;
    grids->addWidget(gridGroup(QStringLiteral("Tables"), m_tables, this), 0, 0);
    grids->addWidget(gridGroup(QStringLiteral("Join Conditions"), m_conditions, this), 0, 1);
    grids->addWidget(joinButton, 1, 1, Qt::AlignLeft);
    grids->addWidget(gridGroup(QStringLiteral("Fields"), m_fields, this), 2, 0);
    grids->addWidget(gridGroup(QStringLiteral("Criteria"), m_criteria, this), 2, 1);
    grids->addWidget(gridGroup(QStringLiteral("Order"), m_order, this), 3, 0);
    grids->addLayout(rowButtons, 3, 1, Qt::AlignBottom);
    auto* right = new QVBoxLayout;
    right->addLayout(grids, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    right->addWidget(buttons);
    layout->addLayout(right, 1);
    // Editing an alias, or any other item, in the tables grid rebuilds the field choices, so the
    // field combos follow the new alias.
    connect(m_tables, &QTableWidget::itemChanged, this, [this] { refreshFieldChoices(); });
    resize(1100, 700);

    try {
        QStringList names;
        m_session.GetTableNames(kThisDB, names);
        names.sort(Qt::CaseInsensitive);
        m_available->addItems(names);
    } catch (const std::exception& e) {
        m_ui.messageBox(QStringLiteral("Error"), mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
    }
}

TdaQueryBuilder::~TdaQueryBuilder() = default;

// Looks the table up in the cache first, by a linear search over the pairs. Otherwise its fields
// are read through a dataset on the session's servers. On an error the message is shown and
// whatever was read so far, possibly nothing, is cached all the same, so each table name is read
// only once.
QStringList TdaQueryBuilder::fieldsOf(const QString& tableName)
{
    for (const auto& [name, fields] : m_tableFields)
        if (name == tableName)
            return fields;
    QStringList fields;
    try {
        TdaMySQLDataset dataset(m_session.Servers());
        dataset.SetDatabaseName(kThisDB);
        dataset.SetDataName(tableName);
        std::vector<TppField> list;
        dataset.BuildFieldList(list);
        for (const TppField& field : list)
            fields << field.FieldName;
    } catch (const std::exception& e) {
        m_ui.messageBox(QStringLiteral("Error"), mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
    }
    m_tableFields.emplace_back(tableName, fields);
    return fields;
}

// The table name cell is read-only, while the alias, which defaults to the table name, may be
// edited. Signals are blocked while the row is filled, so itemChanged does not rebuild the choices
// against a half-made row. The single refresh after unblocking adds the new table's fields.
void TdaQueryBuilder::AddTable(const QString& tableName, const QString& alias, TdaJoinType join)
{
    const int row = appendRow(m_tables);
    auto* name = new QTableWidgetItem(tableName);
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    QSignalBlocker block(m_tables);
    m_tables->setItem(row, 0, name);
    m_tables->setItem(row, 1, new QTableWidgetItem(alias.isEmpty() ? tableName : alias));
    setCombo(m_tables, row, 2, kJoinNames, kJoinNames.at(int(join)));
    block.unblock();
    refreshFieldChoices();
}

// The alias choices start at the second table row, matching Query, which attaches no condition to
// the first table.
void TdaQueryBuilder::AddCondition(const QString& tableAlias, const QString& left, const QString& op, const QString& right)
{
    const int row = appendRow(m_conditions);
    QStringList aliases;
    for (int i = 1; i < m_tables->rowCount(); ++i)
        aliases << cellText(m_tables, i, 1);
    setCombo(m_conditions, row, 0, aliases, tableAlias);
    setCombo(m_conditions, row, 1, m_fieldChoices, left);
    setCombo(m_conditions, row, 2, kOperators, op);
    setCombo(m_conditions, row, 3, m_fieldChoices, right);
}

void TdaQueryBuilder::AddField(const QString& field, const QString& alias)
{
    const int row = appendRow(m_fields);
    setCombo(m_fields, row, 0, m_fieldChoices, field);
    m_fields->setItem(row, 1, new QTableWidgetItem(alias));
}

void TdaQueryBuilder::AddCriterion(const QString& field, const QString& op, const QString& value)
{
    const int row = appendRow(m_criteria);
    setCombo(m_criteria, row, 0, m_fieldChoices, field);
    setCombo(m_criteria, row, 1, kOperators, op);
    m_criteria->setItem(row, 2, new QTableWidgetItem(value));
}

void TdaQueryBuilder::AddOrder(const QString& field, bool descending)
{
    const int row = appendRow(m_order);
    setCombo(m_order, row, 0, m_fieldChoices, field);
    // Index 1 means descending, and Query reads it back by comparing with the same entry.
    setCombo(m_order, row, 1, kDirections, kDirections.at(descending ? 1 : 0));
}

// Rebuilds the choices in table row order as alias, dot, field: a table with alias o and fields id
// and total gives o.id and o.total. Every field column of the other grids is then refilled, and
// each combo keeps its text when that text is still a choice.
void TdaQueryBuilder::refreshFieldChoices()
{
    m_fieldChoices.clear();
    for (int row = 0; row < m_tables->rowCount(); ++row) {
        const QString alias = cellText(m_tables, row, 1);
        for (const QString& field : fieldsOf(cellText(m_tables, row, 0)))
            m_fieldChoices << alias + QLatin1Char('.') + field;
    }
    // cellText is evaluated before setCombo clears the combo, so the current choice survives the
    // refill.
    const auto refresh = [this](QTableWidget* grid, std::initializer_list<int> columns) {
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col : columns)
                setCombo(grid, row, col, m_fieldChoices, cellText(grid, row, col));
    };
    // Column 0 of the conditions grid holds table aliases, not fields, so only columns 1 and 3 are
    // refilled.
    refresh(m_conditions, {1, 3});
    refresh(m_fields, {0});
    refresh(m_criteria, {0});
    refresh(m_order, {0});
}

// Builds the query from the grids in their row order.
TdaSQL TdaQueryBuilder::Query() const
{
    TdaSQL sql;
    QStringList aliases;
    for (int row = 0; row < m_tables->rowCount(); ++row) {
        TdaTable table;
        table.TableName = cellText(m_tables, row, 0);
        const QString alias = cellText(m_tables, row, 1).trimmed();
        // An alias equal to the table name is stored as empty.
        table.Alias = alias == table.TableName ? QString() : alias;
        table.JoinType = TdaJoinType(std::max<qsizetype>(0, kJoinNames.indexOf(cellText(m_tables, row, 2))));
        aliases << table.EffectiveAlias();
        sql.Tables.push_back(table);
    }
    // "alias.field" by the longest alias it starts with (aliases may hold dots).
    const auto ref = [&aliases](const QString& text) {
        // With aliases a and a.b, the text a.b.c matches both, and a.b is longer, giving alias a.b
        // and field c. On equal lengths the later alias wins because of >=. Text that matches no
        // alias gives a default TdaFieldRef.
        TdaFieldRef best;
        for (const QString& alias : aliases)
            if (text.startsWith(alias + QLatin1Char('.')) && alias.size() >= best.TableAlias.size())
                best = {alias, text.mid(alias.size() + 1)};
        return best;
    };
    // Each condition row goes to every table after the first whose effective alias equals the
    // row's alias cell. A row naming the first table's alias, or no table's alias, is dropped.
    for (int row = 0; row < m_conditions->rowCount(); ++row) {
        const QString alias = cellText(m_conditions, row, 0);
        for (TdaTable& table : sql.Tables)
            if (table.EffectiveAlias() == alias && &table != &sql.Tables.front())
                table.Conditions.push_back(
                    {ref(cellText(m_conditions, row, 1)), cellText(m_conditions, row, 2), ref(cellText(m_conditions, row, 3))});
    }
    // Field aliases are trimmed, while criterion values are kept as typed.
    for (int row = 0; row < m_fields->rowCount(); ++row)
        sql.SelectFields.push_back({ref(cellText(m_fields, row, 0)), cellText(m_fields, row, 1).trimmed()});
    for (int row = 0; row < m_criteria->rowCount(); ++row)
        sql.Criteria.push_back({ref(cellText(m_criteria, row, 0)), cellText(m_criteria, row, 1), cellText(m_criteria, row, 2)});
    for (int row = 0; row < m_order->rowCount(); ++row)
        sql.OrderFields.push_back({ref(cellText(m_order, row, 0)), cellText(m_order, row, 1) == kDirections.at(1)});
    return sql;
}

// Builds a fresh Query() on each call, so the text reflects the grids as they are now.
QStringList TdaQueryBuilder::SQLText() const
{
    return Query().GetSQLText(m_session);
}

} // namespace quarim
