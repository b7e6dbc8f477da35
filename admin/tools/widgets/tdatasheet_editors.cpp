// The data sheet's own cell editors: a floating memo, a floating check list, the
// calendar and the BLOB windows.
#include "admin/grid/widgets/tdbnavigator.h"
#include "admin/tools/celleditors.h"
#include "admin/tools/tableviewhost.h"
#include "admin/tools/widgets/tcalcomp.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>

namespace quarim {

using namespace mysqlaccess;

namespace {

// Short day captions, Monday first, handed to the calendar in buildEditors.
const QStringList kDayNames = {QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
                               QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
const QStringList kMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                                 QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                                 QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};

} // namespace

// Creates the memo and check list as hidden children of the grid, so they float over its cells,
// and installs this sheet as their event filter so their keys reach eventFilter. The calendar is
// set up once here, with its captions.
void TDataSheet::buildEditors()
{
    m_memField = new QPlainTextEdit(m_grid);
    m_memField->setObjectName(QStringLiteral("memField"));
    m_memField->setToolTip(QStringLiteral("Edit string"));
    m_memField->resize(kEditorWidth, kStringEditorHeight);
    // With false, Tab is typed into the memo as a character instead of moving focus out of it.
    m_memField->setTabChangesFocus(false);
    m_memField->hide();
    m_memField->installEventFilter(this);
    // textChanged also fires when EditCell loads the value with setPlainText; memFieldChange
    // returns early while m_fillingEditor is set.
    connect(m_memField, &QPlainTextEdit::textChanged, this, [this] { memFieldChange(true); });

    m_lbxField = new QListWidget(m_grid);
    m_lbxField->setObjectName(QStringLiteral("lbxField"));
    mysqlaccess::showOnOneLine(m_lbxField);
    m_lbxField->resize(kEditorWidth, kStringEditorHeight);
    m_lbxField->hide();
    m_lbxField->installEventFilter(this);
    connect(m_lbxField, &QListWidget::itemChanged, this, [this](QListWidgetItem* changed) {
        // Set while EditCell fills the list or the radio loop below unchecks items, so those
        // changes are not written back to the field.
        if (m_fillingEditor)
            return;
        // Radio items: checking one unchecks the others.
        if (m_lbxField->property("radio").toBool() && changed->checkState() == Qt::Checked) {
            // Each setCheckState in the loop emits itemChanged again; the guard makes those return
            // at once, so the field is written once, below, with the final state.
            m_fillingEditor = true;
            for (int i = 0; i < m_lbxField->count(); ++i)
                if (m_lbxField->item(i) != changed)
                    m_lbxField->item(i)->setCheckState(Qt::Unchecked);
            m_fillingEditor = false;
        }
        memFieldChange(false);
    });

    // An invisible widget in the viewport, placed over the date cell so the calendar can align
    // itself to it.
    m_cellAnchor = new QWidget(m_grid->viewport());
    m_cellAnchor->hide();
    m_calComp = std::make_unique<TCalComp>(m_ui);
    m_calComp->Firstday = TStartDay::sdSunday;
    m_calComp->ShowWeeks = false;
    m_calComp->NameofDays = kDayNames;
    m_calComp->NameofMonths = kMonthNames;

    // Scrolling or leaving the column hides the floating editors.
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideEditors(); });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideEditors(); });
}

void TDataSheet::SetHost(std::shared_ptr<TableViewHost> host)
{
    m_host = std::move(host);
}

void TDataSheet::hideEditors()
{
    m_memField->hide();
    m_lbxField->hide();
}

// True when the column's field, found by its header text, gets one of the sheet's editors; fields
// with no editor and time fields are left to the grid.
bool TDataSheet::ownEditorAt(const QModelIndex& index) const
{
    if (!index.isValid() || !m_model || !DataSet())
        return false;
    const QString name = m_model->headerData(index.column(), Qt::Horizontal).toString();
    const CellEditor kind = CellEditorFor(DataSet()->FindField(name));
    return kind != CellEditor::None && kind != CellEditor::Time;
}

// Opens nothing without an active dataset, or when the field has no editor of its own. Any
// floating editor already shown is hidden first.
void TDataSheet::EditCell()
{
    if (!DataSet() || !DataSet()->Active())
        return;
    const QString name = CurrentFieldName();
    TField* field = DataSet()->FindField(name);
    const CellEditor kind = CellEditorFor(field);
    if (kind == CellEditor::None)
        return;
    const QModelIndex index = m_grid->currentIndex();
    hideEditors();
    // visualRect is in viewport coordinates, while the memo and check list are children of the
    // grid; e.g. a cell at (10,20) in a viewport placed at (2,25) becomes (12,45).
    const QRect cell = m_grid->visualRect(index).translated(m_grid->viewport()->pos());
    const std::optional<EditorBox> box
        = CellEditorBox(cell, m_grid->size(), kind == CellEditor::Memo || kind == CellEditor::CheckList);
    // No box means the cell cannot take an editor, so nothing opens.
    if (!box)
        return;
    switch (kind) {
    case CellEditor::Memo:
        m_memField->setGeometry(box->left, box->top, box->right - box->left, kStringEditorHeight);
        m_fillingEditor = true;
        m_memField->setPlainText(field->AsString());
        m_fillingEditor = false;
        m_memField->show();
        m_memField->raise();
        // Selecting all lets the first keystroke replace the whole value.
        m_memField->selectAll();
        m_memField->setFocus();
        break;
    case CellEditor::CheckList: {
        const CheckListState state = CheckListFor(field);
        m_lbxField->setGeometry(box->left, box->top, box->right - box->left, kStringEditorHeight);
        m_fillingEditor = true;
        m_lbxField->clear();
        m_lbxField->setProperty("radio", state.radio);
        for (qsizetype i = 0; i < state.items.size(); ++i) {
            auto* item = new QListWidgetItem(state.items[i], m_lbxField);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(state.checked[size_t(i)] ? Qt::Checked : Qt::Unchecked);
        }
        m_fillingEditor = false;
        m_lbxField->show();
        m_lbxField->raise();
        m_lbxField->setFocus();
        break;
    }
    case CellEditor::Date:
    case CellEditor::DateTime:
        // The anchor is a child of the viewport, so the untranslated cell rectangle places it.
        m_cellAnchor->setGeometry(m_grid->visualRect(index));
        editDate();
        break;
    case CellEditor::Blob:
        openBlobWindow(name);
        break;
    // Time and any other kind open nothing here.
    default:
        break;
    }
}

// Picks a date for the current field. Only when Execute returns true is the chosen day, month and
// year written and the grid repainted; a failed write is reported in an error box.
void TDataSheet::editDate()
{
    TField* field = DataSet()->FindField(CurrentFieldName());
    m_calComp->SetAlignControl(m_cellAnchor);
    const QDate current = field->IsNull() ? QDate() : field->AsDateTime().date();
    // A value that is no date leaves the calendar on its previous one.
    if (current.isValid()) {
        m_calComp->Day = current.day();
        m_calComp->Month = current.month();
        m_calComp->Year = current.year();
    }
    // Writing the date can throw; the message goes to the user instead of leaving this method.
    try {
        if (m_calComp->Execute()) {
            WritePickedDate(field, QDate(m_calComp->Year, m_calComp->Month, m_calComp->Day));
            repaintGrid();
        }
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, QStringLiteral("Error"), QString::fromStdString(e.what()));
    }
}

// Writes the editor's text into the current field on each change, not only when the editor closes.
// Only string fields are written; other types are ignored.
void TDataSheet::memFieldChange(bool fromMemo)
{
    if (m_fillingEditor || !DataSet())
        return;
    // Memo changes that did not modify the document are not written.
    if (fromMemo && !m_memField->document()->isModified())
        return;
    TField* field = DataSet()->FindField(CurrentFieldName());
    if (!field || field->DataType() != ftString)
        return;
    try {
        if (fromMemo) {
            WriteEditorText(field, m_memField->toPlainText());
        } else {
            // The item texts and their check states go in list order to CheckedText, which joins
            // them into the field's text.
            QStringList items;
            std::vector<bool> checked;
            for (int i = 0; i < m_lbxField->count(); ++i) {
                items << m_lbxField->item(i)->text();
                checked.push_back(m_lbxField->item(i)->checkState() == Qt::Checked);
            }
            WriteEditorText(field, CheckedText(items, checked));
        }
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, QStringLiteral("Error"), QString::fromStdString(e.what()));
    }
    // The grid is repainted even after a failed write, so the cell shows what the field holds.
    repaintGrid();
}

// Escape, Return or Enter without Ctrl, and Alt+Up close the floating editors and give focus back
// to the grid. True marks the key as handled; any other key, Ctrl+Enter included, is left to the
// editor.
bool TDataSheet::editorKey(QKeyEvent* event)
{
    const bool enter
        = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ControlModifier);
    const bool altUp = event->key() == Qt::Key_Up && (event->modifiers() & Qt::AltModifier);
    if (event->key() != Qt::Key_Escape && !enter && !altUp)
        return false;
    // What was typed stays in the field.
    hideEditors();
    m_grid->setFocus();
    return true;
}

TfrmBlob* TDataSheet::FindBlobWindow(const QString& fieldName) const
{
    // Window names match without regard to case; windows already destroyed have null pointers and
    // are skipped.
    for (const QPointer<TfrmBlob>& window : m_blobWindows)
        if (window && window->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return window;
    return nullptr;
}

QList<TfrmBlob*> TDataSheet::BlobWindows() const
{
    QList<TfrmBlob*> out;
    for (const QPointer<TfrmBlob>& window : m_blobWindows)
        if (window)
            out << window;
    return out;
}

// One window per field: an open one is reloaded, shown with its frame and activated.
void TDataSheet::openBlobWindow(const QString& fieldName)
{
    if (TfrmBlob* window = FindBlobWindow(fieldName)) {
        window->LoadFromField();
        window->show();
        if (QWidget* frame = window->parentWidget())
            frame->show();
        window->activateWindow();
        return;
    }
    // Drops pointers to windows already destroyed so the list does not grow with them.
    m_blobWindows.removeAll(nullptr);
    auto* window = new TfrmBlob(m_ui, m_host);
    window->FieldName = fieldName;
    window->DataSet = DataSet();
    // The window's navigator shares the sheet's data source, so both follow the same record.
    window->dbNav()->SetDataSource(&m_dsData);
    m_blobWindows << window;
    // A failed load is reported, but the window is still kept and shown.
    try {
        window->LoadFromField();
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, QStringLiteral("Error"), QString::fromStdString(e.what()));
    }
    // Without a host that takes it as a child, the window stands alone and is deleted when closed,
    // which nulls its pointer in m_blobWindows.
    if (!m_host || !m_host->AddChildWindow(window)) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
}

// Reloads visible BLOB windows only while the dataset is browsing or inserting. A window whose
// reload fails reports it, and the rest are still reloaded.
void TDataSheet::reloadBlobWindows()
{
    if (!DataSet() || (DataSet()->State() != dsBrowse && DataSet()->State() != dsInsert))
        return;
    for (TfrmBlob* window : BlobWindows()) {
        if (!window->isVisible())
            continue;
        try {
            window->LoadFromField();
        } catch (const std::exception& e) {
            platform::errorBox(m_ui, QStringLiteral("Error"), QString::fromStdString(e.what()));
        }
    }
}

} // namespace quarim
