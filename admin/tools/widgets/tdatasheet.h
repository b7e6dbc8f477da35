#pragma once

#include "admin/grid/datasheettransfer.h"
#include "admin/grid/widgets/gridframe.h"
#include "admin/tools/datasheetcore.h"
#include "admin/tools/widgets/datasheetgrid.h"
#include "mysqlaccess/dataset/datasource.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>

class QAction;
class QComboBox;
class QKeyEvent;
class QModelIndex;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTableView;
class QTreeWidget;

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class DataSetTableModel;
class TMySQLDatasetBase;
} // namespace mysqlaccess

namespace quarim {

class TDBLimitNav;
class TDBNavigator;
class DataSheetViewModel;
class TableViewHost;
class TCalComp;
class TfrmBlob;

// The grid frame: a dataset's rows page by page with sorting, filters, the
// columns box, the status strip and find. The rules are DataSheetCore's.
class TDataSheet : public QWidget {
    Q_OBJECT
public:
    // ui: where the sheet, its editors and its BLOB windows ask and report.
    explicit TDataSheet(platform::UiService& ui, QWidget* parent = nullptr);
    ~TDataSheet() override;

    DataSheetCore& Core() { return m_core; }
    void SetDataSet(mysqlaccess::TMySQLDatasetBase* dataSet);
    mysqlaccess::TMySQLDatasetBase* DataSet() const { return m_core.DataSet(); }
    mysqlaccess::TDataSource& DataSource() { return m_dsData; }

    void SetupFields();
    void SetPageNumber(const QString& text) { m_core.SetPageNumber(text); }
    void SetPageSize(const QString& text) { m_core.SetPageSize(text); }
    QString GetPageNumber() const { return m_core.GetPageNumber(); }
    QString GetPageSize() const { return m_core.GetPageSize(); }
    void UpdateLimitTail() { m_core.UpdateLimitTail(); }
    void SaveColumnProps() { m_core.SaveColumnProps(); }
    void RestoreColumnProps();
    void FillColumnsBox();
    void SelectColumn(bool select, const QString& fieldName);
    const QStringList& SelectedColumns() const { return m_selection.Columns(); }
    // The selected rows, in ascending order.
    const std::set<int>& SelectedRows() const { return m_selection.Rows(); }
    bool ColumnSelectMode() const { return m_selection.ColumnSelectMode(); }

    // The field of the grid's current column; empty when none.
    QString CurrentFieldName() const;
    void SetCurrentField(const QString& fieldName);

    bool RunAction(const QString& name);
    // The table window's "Remove All" items under Sort and Filter.
    void AddRemoveAllItems();
    QAction* Action(const QString& name) const;
    bool FilterBoxVisible() const;
    bool ColumnsVisible() const;

    // The selected rows (all when none) as lines, each ending with CR LF.
    QString BuildDataText(TextFormat format);
    void PasteDataText(const QString& text, TextFormat format, const QString& origin = {});

    // The window around the sheet: external tools and where BLOB windows go.
    void SetHost(std::shared_ptr<TableViewHost> host);

    // Stores the record being edited, with the text still open in the grid's editor
    // (a new row nothing was typed into goes away); false when it cannot be stored:
    // an error was shown and the row stays as typed, its cell open again.
    [[nodiscard]] bool PostPendingEdit();

    // The editor of the current cell: memo, check list, calendar or BLOB window.
    void EditCell();
    TfrmBlob* FindBlobWindow(const QString& fieldName) const;
    QList<TfrmBlob*> BlobWindows() const;
    TCalComp& CalComp() const { return *m_calComp; }
    QPlainTextEdit* MemField() const { return m_memField; }
    QListWidget* CheckList() const { return m_lbxField; }

    // The filter box's condition editor: field, template and value, then Add;
    // Delete in the list removes the chosen condition.
    void AddCondition();
    QTreeWidget* FilterView() const { return m_filterView; }
    QComboBox* FilterFieldBox() const { return m_filterField; }
    QComboBox* FilterTemplateBox() const { return m_filterTemplate; }
    QLineEdit* FilterValueEdit() const { return m_filterValue; }

    QTableView* Grid() const { return m_grid; }
    TDBLimitNav* LimitNav() const { return m_limitNav; }
    TDBNavigator* DbNav() const { return m_dbNav; }
    QMenu* PopupMenu() const { return m_popup; }
    QLabel* RecordsLabel() const { return m_records; }
    // The line above the status strip that says why the rows shown cannot be
    // written back; hidden for none.
    void SetReadOnlyReason(const QString& reason);
    QLabel* ReadOnlyLine() const { return m_readOnlyLine; }
    QLineEdit* SQLLine() const { return m_sql; }
    QListWidget* ColumnsBox() const { return m_columns; }
    QProgressBar* ProgressBar() const { return m_progress; }
    mysqlaccess::DataSetTableModel* TableModel() const { return m_model; }

    // Cell colour rule: white on navy for a selected column's cell in a selected
    // row (or any row when none is selected), while columns are selected.
    bool CellHighlighted(int row, int column) const;
    // The rows of the status strip: 1 wide, 2 with the SQL line above the navigators,
    // 3 with the page navigator below the record navigator too.
    int StatusRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize sizeHint() const override;

private:
    void buildActions();
    void buildPopup();
    void buildEditors();
    void buildFilterBox();
    void placeStatusRow();
    int navigatorsWidth() const;
    void fillFilterFields();
    void fillFilterTemplates();
    void removeSelectedCondition();
    void hideEditors();
    void memFieldChange(bool fromMemo);
    bool editorKey(QKeyEvent* event);
    bool ownEditorAt(const QModelIndex& index) const;
    void editDate();
    void openBlobWindow(const QString& fieldName);
    void reloadBlobWindows();
    void updateStatus();
    void stateChanged();
    // The grid's cell moved to another row: the dataset follows it, storing the
    // record it leaves; when that fails the cell goes back (returnToFailedCell).
    void followGridRow();
    // The dataset's record moved by itself (navigator, find, insert): the grid follows.
    void followRecord(int row);
    void returnToFailedCell(const QModelIndex& cell);
    // What failed is shown, then the grid goes back to the failed cell and opens it,
    // once the view has closed the editor that failed: a box over an open editor
    // takes its focus and the editor closes under the view a second time, and an
    // editor opened under the box loses its focus to it.
    void settleFailureLater();
    void settleFailure();
    bool editing() const;
    void titleClicked(int section);
    void columnsChecked();
    void refillFilterView();
    void showFilterBox(bool show);
    void showColumnsBox(bool show);
    void setColumnWidth();
    void find();
    void repaintGrid();
    QAction* addAction(const char* name, const QString& text, const QString& hint, const QString& key, std::function<void()> run);

    void syncSelectColAction();

    platform::UiService& m_ui;
    mysqlaccess::TDataSource m_dsData;
    TDBLimitNav* m_limitNav = nullptr;
    DataSheetCore m_core;
    mysqlaccess::DataSetTableModel* m_model = nullptr;
    DataSheetViewModel* m_view = nullptr;
    DataSheetGrid* m_grid = nullptr;
    DataSheetDelegate* m_delegate = nullptr;
    QPersistentModelIndex m_returnTo;
    QStringList m_pendingErrors;
    bool m_settling = false;
    bool m_followingGrid = false;
    QListWidget* m_columns = nullptr;
    QTreeWidget* m_filterView = nullptr;
    QLineEdit* m_filterExpression = nullptr;
    QComboBox* m_filterField = nullptr;
    QComboBox* m_filterTemplate = nullptr;
    QLineEdit* m_filterValue = nullptr;
    QWidget* m_filterBox = nullptr;
    QWidget* m_status = nullptr;
    QLineEdit* m_sql = nullptr;
    QLabel* m_records = nullptr;
    QLabel* m_readOnlyLine = nullptr;
    TDBNavigator* m_dbNav = nullptr;
    QProgressBar* m_progress = nullptr;
    QMenu* m_popup = nullptr;
    QPlainTextEdit* m_memField = nullptr;
    QListWidget* m_lbxField = nullptr;
    QWidget* m_cellAnchor = nullptr;
    std::unique_ptr<TCalComp> m_calComp;
    std::shared_ptr<TableViewHost> m_host;
    QList<QPointer<TfrmBlob>> m_blobWindows;
    bool m_fillingEditor = false;
    gridframe::GridSelection m_selection;
    gridframe::TextTransferActions m_textActions;
    bool m_fillingColumns = false;
    int m_savedColumn = -1;
    int m_savedLeft = -1;
};

} // namespace quarim
