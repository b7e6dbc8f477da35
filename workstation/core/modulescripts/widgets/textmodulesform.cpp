/*
 * Edits two database tables, scripts and commands, on two tabs. Each tab has a grid, a memo bound
 * to one text field of the current row, and add and delete buttons. Edits stay in CachedTableModel
 * until Сохранить applies both tables, and Отменить discards them. Only an administrator can edit.
 * A table that fails to open leaves its page's buttons and saving disabled. The constructor must
 * build the pages, which creates the grids and memo bindings, before the tables open and their
 * columns are set.
 */
#include "workstation/core/modulescripts/widgets/textmodulesform.h"

#include "platform/uiservice.h"
#include "workstation/core/db/cachedtablemodel.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbfailure.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>
#include <tuple>
#include <vector>

namespace workstation {

namespace {

// Column widths in pixels for the number and comment columns of scripts and the code and name
// columns of commands.
constexpr int kNumberWidth = 80;
constexpr int kCommentWidth = 554;
constexpr int kCodeWidth = 69;
constexpr int kNameWidth = 326;

// Only the listed columns show, with their titles and widths.
void showColumns(QTableView* grid, CachedTableModel* model, const std::vector<std::tuple<QString, QString, int>>& columns)
{
    // Every column is hidden first, so fields that are not listed stay out of sight.
    for (int column = 0; column < model->columnCount(); ++column)
        grid->setColumnHidden(column, true);
    for (const auto& [field, title, width] : columns) {
        // The title is set even for a field the model lacks; such a field is then skipped.
        model->SetColumnTitle(field, title);
        const int column = model->FieldIndex(field);
        if (column < 0)
            continue;
        grid->setColumnHidden(column, false);
        grid->setColumnWidth(column, width);
    }
}

int currentRow(const QTableView* grid)
{
    // Gives -1 when the grid has no current cell; deleteRow and the memo write-back do nothing
    // then.
    return grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
}

} // namespace

TExtModulesForm::TExtModulesForm(FormServices& forms, QWidget* owner, DbConnection& connection, bool administrator)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_administrator(administrator)
    , m_scripts(new CachedTableModel(&connection, QStringLiteral("scripts"), QStringLiteral("number"), this))
    , m_commands(new CachedTableModel(&connection, QStringLiteral("commands"), QStringLiteral("code"), this))
    , m_pages(new QTabWidget(this))
    , m_save(new QPushButton(QStringLiteral("Сохранить"), this))
    , m_cancel(new QPushButton(QStringLiteral("Отменить"), this))
{
    setObjectName(QStringLiteral("ExtModulesForm"));
    m_save->setObjectName(QStringLiteral("Save"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    setWindowTitle(QStringLiteral("Настройка межмодульного взаимодействия"));
    // Each query is kept as two lines: the select, then the ordering by the key column.
    m_scripts->sql() = QStringList{QStringLiteral("select * from scripts"), QStringLiteral("order by number")};
    m_commands->sql() = QStringList{QStringLiteral("select * from commands"), QStringLiteral("order by code")};

    // The pages are built first because they create the grids and bind the memos that the
    // following steps use.
    m_pages->addTab(buildScriptsPage(), QStringLiteral("Алгоритмы"));
    m_pages->addTab(buildCommandsPage(), QStringLiteral("Команды"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_save);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(bottom);
    connect(m_save, &QPushButton::clicked, this, &TExtModulesForm::SaveClick);
    connect(m_cancel, &QPushButton::clicked, this, &TExtModulesForm::CancelClick);

    m_pages->setCurrentIndex(0);
    // The tables are read-only for non-administrators, like the memos below.
    m_scripts->SetEditable(administrator);
    m_commands->SetEditable(administrator);
    openTable(m_scripts);
    openTable(m_commands);
    showColumns(m_scriptsGrid, m_scripts,
                {{QStringLiteral("number"), QStringLiteral("Номер"), kNumberWidth},
                 {QStringLiteral("comment"), QStringLiteral("Описание"), kCommentWidth}});
    showColumns(m_commandsGrid, m_commands,
                {{QStringLiteral("code"), QStringLiteral("Номер"), kCodeWidth},
                 {QStringLiteral("name"), QStringLiteral("Наименование"), kNameWidth}});
    m_scriptMemo->setReadOnly(!administrator);
    m_commandMemo->setReadOnly(!administrator);
    // Active() stays false for a table that failed to open, so that table's buttons stay disabled.
    m_addScript->setEnabled(administrator && m_scripts->Active());
    m_deleteScript->setEnabled(administrator && m_scripts->Active());
    m_addCommand->setEnabled(administrator && m_commands->Active());
    m_deleteCommand->setEnabled(administrator && m_commands->Active());
    // Saving needs both tables open, because SaveClick applies both.
    m_save->setEnabled(administrator && m_scripts->Active() && m_commands->Active());
    if (!administrator)
        m_cancel->setText(QStringLiteral("Закрыть"));
    // Each non-empty grid starts at its first row, in the leftmost visible column
    // (logicalIndexAt(0)), because column 0 may be hidden. The row change also loads the memo.
    for (QTableView* grid : {m_scriptsGrid, m_commandsGrid})
        if (grid->model()->rowCount() > 0)
            grid->setCurrentIndex(grid->model()->index(0, grid->horizontalHeader()->logicalIndexAt(0)));
    // At its laid-out size; the program places it over the owner and inside the
    // screen once shown, when its frame is known (placed now, the frame would be
    // left out and the window would reach past the screen's bottom).
    adjustSize();
}

TExtModulesForm::~TExtModulesForm() = default;

QWidget* TExtModulesForm::buildScriptsPage()
{
    // The page has no parent until addTab takes it into the tab widget.
    auto* page = new QWidget;
    m_scriptsGrid = new QTableView(page);
    m_scriptsGrid->setObjectName(QStringLiteral("DBGrid1"));
    m_scriptsGrid->setModel(m_scripts);
    m_scriptMemo = new QPlainTextEdit(page);
    m_scriptMemo->setObjectName(QStringLiteral("DBMemo1"));
    m_addScript = new QPushButton(QStringLiteral("Добавить"), page);
    m_deleteScript = new QPushButton(QStringLiteral("Удалить"), page);
    m_addScript->setObjectName(QStringLiteral("AddScript"));
    m_deleteScript->setObjectName(QStringLiteral("DeleteScript"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addScript);
    buttons->addWidget(m_deleteScript);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    // The grid gets two thirds of the page's height and the memo one third.
    layout->addWidget(m_scriptsGrid, 2);
    layout->addWidget(m_scriptMemo, 1);
    layout->addLayout(buttons);
    bindMemo(m_scriptsGrid, m_scripts, m_scriptMemo, QStringLiteral("script"));
    connect(m_addScript, &QPushButton::clicked, this, &TExtModulesForm::AddScriptClick);
    connect(m_deleteScript, &QPushButton::clicked, this, &TExtModulesForm::DeleteScriptClick);
    return page;
}

QWidget* TExtModulesForm::buildCommandsPage()
{
    auto* page = new QWidget;
    m_commandsGrid = new QTableView(page);
    m_commandsGrid->setObjectName(QStringLiteral("DBGrid2"));
    m_commandsGrid->setModel(m_commands);
    m_commandMemo = new QPlainTextEdit(page);
    m_commandMemo->setObjectName(QStringLiteral("DBMemo2"));
    m_addCommand = new QPushButton(QStringLiteral("Добавить"), page);
    m_deleteCommand = new QPushButton(QStringLiteral("Удалить"), page);
    m_addCommand->setObjectName(QStringLiteral("AddCommand"));
    m_deleteCommand->setObjectName(QStringLiteral("DeleteCommand"));
    auto* memoColumn = new QVBoxLayout;
    memoColumn->addWidget(new QLabel(QStringLiteral("Содержимое команды"), page));
    memoColumn->addWidget(m_commandMemo);
    auto* top = new QHBoxLayout;
    // The grid takes three fifths of the width and the memo column two fifths.
    top->addWidget(m_commandsGrid, 3);
    top->addLayout(memoColumn, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addCommand);
    buttons->addWidget(m_deleteCommand);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(buttons);
    bindMemo(m_commandsGrid, m_commands, m_commandMemo, QStringLiteral("data"));
    connect(m_addCommand, &QPushButton::clicked, this, &TExtModulesForm::AddCommandClick);
    connect(m_deleteCommand, &QPushButton::clicked, this, &TExtModulesForm::DeleteCommandClick);
    return page;
}

// The memo shows the current row's field and writes what is typed back to it.
void TExtModulesForm::bindMemo(QTableView* grid, CachedTableModel* model, QPlainTextEdit* memo, const QString& field)
{
    // The flag is shared by both lambdas. While load fills the memo, the textChanged signal it
    // raises must not write the same text back as an edit.
    auto loading = std::make_shared<bool>(false);
    auto load = [grid, model, memo, field, loading] {
        *loading = true;
        memo->setPlainText(model->Value(currentRow(grid), field));
        *loading = false;
    };
    // The memo is the context object, so these connections end when it is destroyed.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, memo, load);
    connect(model, &QAbstractItemModel::modelReset, memo, load);
    // After a deletion the current row may point at different data, so the memo reloads.
    connect(model, &QAbstractItemModel::rowsRemoved, memo, load);
    connect(memo, &QPlainTextEdit::textChanged, model, [grid, model, memo, field, loading] {
        // Only a real current row receives the text.
        if (!*loading && currentRow(grid) >= 0)
            model->SetValue(currentRow(grid), field, memo->toPlainText());
    });
}

// Opens a table without letting a DbError escape the constructor, so the window still shows.
void TExtModulesForm::openTable(CachedTableModel* model)
{
    try {
        model->Open();
    } catch (const DbError&) {
        // The page's buttons and "Сохранить" stay disabled.
    }
}

void TExtModulesForm::addRow(QTableView* grid, CachedTableModel* model)
{
    // A negative row means no row was appended, and the selection stays as it was.
    const int row = model->AppendRow();
    if (row < 0)
        return;
    // logicalIndexAt(0) gives -1 when no column starts at the left edge, and column 0 is used
    // then.
    const int firstShown = grid->horizontalHeader()->logicalIndexAt(0);
    grid->setCurrentIndex(model->index(row, firstShown < 0 ? 0 : firstShown));
    grid->setFocus();
}

void TExtModulesForm::deleteRow(QTableView* grid, CachedTableModel* model, const QString& question, const QString& keyField,
                                const QString& textField)
{
    const int row = currentRow(grid);
    if (row < 0)
        return;
    // For script 5 with comment X, the question reads: Удалить алгоритм 5 - "X" ?
    const QString text = question + model->Value(row, keyField) + QStringLiteral(" - \"") + model->Value(row, textField)
        + QStringLiteral("\" ?");
    // The row is deleted only on OK, and the box has no title.
    if (Ui().messageBox(QString(), text, platform::MsgIcon::None, platform::MsgOk | platform::MsgCancel) == platform::MsgOk)
        model->DeleteRow(row);
}

void TExtModulesForm::AddScriptClick()
{
    addRow(m_scriptsGrid, m_scripts);
}

void TExtModulesForm::DeleteScriptClick()
{
    deleteRow(m_scriptsGrid, m_scripts, QStringLiteral("Удалить алгоритм "), QStringLiteral("number"), QStringLiteral("comment"));
}

void TExtModulesForm::AddCommandClick()
{
    addRow(m_commandsGrid, m_commands);
}

void TExtModulesForm::DeleteCommandClick()
{
    deleteRow(m_commandsGrid, m_commands, QStringLiteral("Удалить команду "), QStringLiteral("code"), QStringLiteral("name"));
}

void TExtModulesForm::SaveClick()
{
    try {
        // Scripts are applied before commands. A DbError from either ends saving with a message,
        // and the window stays open.
        m_scripts->ApplyUpdates();
        m_commands->ApplyUpdates();
    } catch (const DbError& error) {
        Ui().messageBox(QCoreApplication::applicationName(),
                        DbFailureText(QStringLiteral("Скрипты и команды модулей не записаны."), error), platform::MsgIcon::Error);
        return;
    }
    // The window closes only when both tables were applied.
    accept();
}

void TExtModulesForm::CancelClick()
{
    // Only an administrator's edits are discarded; for other users the tables were set read-only.
    if (m_administrator) {
        m_scripts->CancelUpdates();
        m_commands->CancelUpdates();
    }
    reject();
}

} // namespace workstation
