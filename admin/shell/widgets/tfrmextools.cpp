/*
 * A dialog over a TExToolsEditor that holds the external tools list being edited. Each handler
 * first copies the current row and the three edit texts into the editor's fields and runs one
 * editor operation. showState then rewrites the list and the edits from the editor, so what the
 * dialog shows always comes from the editor. m_showing is raised while showState refills the list,
 * so the row change this causes does not reach the click handler again. The browse buttons only
 * fill the path edits, which the editor reads at the next step.
 */
#include "admin/shell/widgets/tfrmextools.h"

#include "platform/uiservice.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quarim {

namespace {

// Programs here carry no ".exe": every file may be one.
const QString kProgramsFilter = QStringLiteral("Programs (*)|*|All Files (*.*)|*.*");

// With auto-default off, none of these buttons becomes the default button that Enter in an edit
// would press.
QPushButton* toolButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmExTools::TfrmExTools(platform::UiService& ui, TExTools& tools, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_editor(tools)
    , m_list(new QListWidget(this))
    , m_title(new QLineEdit(this))
    , m_execPath(new QLineEdit(this))
    , m_workPath(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmExTools"));
    setWindowTitle(QStringLiteral("External Tools"));
    m_list->setObjectName(QStringLiteral("lstTools"));
    m_title->setObjectName(QStringLiteral("edtTitle"));
    m_execPath->setObjectName(QStringLiteral("edtExecPath"));
    m_workPath->setObjectName(QStringLiteral("edtWorkPath"));

    // The move handlers sit in actions; the arrow buttons below only trigger them and take the
    // action texts as tool tips.
    auto* moveUp = new QAction(QStringLiteral("Move Up"), this);
    moveUp->setObjectName(QStringLiteral("acMoveUp"));
    auto* moveDown = new QAction(QStringLiteral("Move Down"), this);
    moveDown->setObjectName(QStringLiteral("acMoveDown"));
    connect(moveUp, &QAction::triggered, this, [this] { acMoveUpExecute(); });
    connect(moveDown, &QAction::triggered, this, [this] { acMoveDownExecute(); });
    // Small arrow buttons; the actions carry the captions.
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("btnMoveUp"));
    up->setArrowType(Qt::UpArrow);
    up->setToolTip(moveUp->text());
    connect(up, &QToolButton::clicked, moveUp, &QAction::trigger);
    auto* down = new QToolButton(this);
    down->setObjectName(QStringLiteral("btnMoveDown"));
    down->setArrowType(Qt::DownArrow);
    down->setToolTip(moveDown->text());
    connect(down, &QToolButton::clicked, moveDown, &QAction::trigger);

    QPushButton* browseExec = toolButton(this, "btnExecPath", QStringLiteral("..."));
    QPushButton* browseWork = toolButton(this, "btnWorkPath", QStringLiteral("..."));
    QPushButton* add = toolButton(this, "cmdAdd", QStringLiteral("Add"));
    QPushButton* del = toolButton(this, "cmdDelete", QStringLiteral("Delete"));
    QPushButton* close = toolButton(this, "cmdClose", QStringLiteral("Close"));
    connect(browseExec, &QPushButton::clicked, this, [this] { BrowseExecPath(); });
    connect(browseWork, &QPushButton::clicked, this, [this] { BrowseWorkPath(); });
    connect(add, &QPushButton::clicked, this, [this] { cmdAddClick(); });
    connect(del, &QPushButton::clicked, this, [this] { cmdDeleteClick(); });
    connect(close, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
    // Row changes that showState makes itself are ignored. Without this, refilling the list would
    // commit the edits and reselect again.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        if (!m_showing)
            lstToolsClick();
    });

    auto* note = new QLabel(QStringLiteral("Enter full path to application or an association extension. For example "
                                           "*.txt will open the application associated with txt files"),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Tools:"), this), 0, 0, 1, 2);
    grid->addWidget(m_list, 1, 0, 4, 1);
    grid->addWidget(up, 1, 1);
    grid->addWidget(down, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Title"), this), 5, 0, 1, 2);
    grid->addWidget(m_title, 6, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Application path"), this), 7, 0, 1, 2);
    grid->addWidget(m_execPath, 8, 0);
    grid->addWidget(browseExec, 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("Working directory"), this), 9, 0, 1, 2);
    grid->addWidget(m_workPath, 10, 0);
    grid->addWidget(browseWork, 10, 1);
    grid->addWidget(note, 11, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Fills the controls from the editor's starting state before the dialog is first shown.
    showState();
}

// Example: with row 2 current and the title retyped, Delete runs on the editor with Selected 2 and
// the new Title. Whatever list, selection and texts the editor leaves are then shown.
void TfrmExTools::step(void (TExToolsEditor::*operation)())
{
    m_editor.Selected = m_list->currentRow();
    m_editor.Title = m_title->text();
    m_editor.ExecPath = m_execPath->text();
    m_editor.WorkPath = m_workPath->text();
    (m_editor.*operation)();
    showState();
}

void TfrmExTools::showState()
{
    // Clearing and refilling the list moves the current row, which fires currentRowChanged; the
    // flag keeps that from reaching lstToolsClick.
    m_showing = true;
    m_list->clear();
    m_list->addItems(m_editor.Lines);
    m_list->setCurrentRow(m_editor.Selected);
    m_title->setText(m_editor.Title);
    m_execPath->setText(m_editor.ExecPath);
    m_workPath->setText(m_editor.WorkPath);
    m_showing = false;
}

void TfrmExTools::lstToolsClick()
{
    // The edits still hold the values of the tool shown before the click.
    const int clicked = m_list->currentRow();
    m_editor.Title = m_title->text();
    m_editor.ExecPath = m_execPath->text();
    m_editor.WorkPath = m_workPath->text();
    m_editor.Selected = clicked;
    m_editor.ShowCommit();
    showState();
}

void TfrmExTools::cmdAddClick()
{
    step(&TExToolsEditor::Add);
}

void TfrmExTools::cmdDeleteClick()
{
    step(&TExToolsEditor::Delete);
}

// The editor's Close step runs with the texts still in the edits, so changes not yet committed by
// a row change reach it before the dialog is accepted.
void TfrmExTools::cmdCloseClick()
{
    step(&TExToolsEditor::Close);
    accept();
}

void TfrmExTools::acMoveUpExecute()
{
    step(&TExToolsEditor::MoveUp);
}

void TfrmExTools::acMoveDownExecute()
{
    step(&TExToolsEditor::MoveDown);
}

void TfrmExTools::BrowseExecPath()
{
    // The chooser starts from the path typed in the edit. A cancelled choice leaves the edit as it
    // was.
    const platform::FileChoice file = m_ui.openFileName({.folder = m_execPath->text(), .filter = kProgramsFilter});
    if (!file.cancelled())
        m_execPath->setText(file.path);
}

void TfrmExTools::BrowseWorkPath()
{
    // An empty result counts as no choice and leaves the edit unchanged.
    const QString folder = m_ui.folderName(QStringLiteral("Select Directory"), m_workPath->text());
    if (!folder.isEmpty())
        m_workPath->setText(folder);
}

} // namespace quarim
