#pragma once

#include "admin/grid/columnmemory.h"
#include "admin/grid/delimitedtext.h"
#include "admin/grid/widgets/gridframe.h"
#include "mysqlaccess/dataset/datasource.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <set>

class QAction;
class QMenu;
class QProgressBar;
class QTableView;

namespace mysqlaccess {
class DataSetTableModel;
class TMySQLDatasetBase;
} // namespace mysqlaccess

namespace quarim {

class DataSheetViewModel;
class TDBNavigator;

// The small grid frame of the server monitor: a read-only grid over a dataset with
// copy, paste, export and import, find, column width, row and column selection
// and the column memory; no sorting, filters, paging or cell editors.
class TCPDataSheet : public QWidget {
    Q_OBJECT
public:
    explicit TCPDataSheet(platform::UiService& ui, QWidget* parent = nullptr);
    ~TCPDataSheet() override;

    static const QString kFileFilter;

    // None detaches the grid (the monitor does while it fills its table).
    void SetDataSet(mysqlaccess::TMySQLDatasetBase* dataSet);
    mysqlaccess::TMySQLDatasetBase* DataSet() const { return m_dataSet; }

    void SaveColumnProps();
    void RestoreColumnProps();
    void ClearColumnProps() { m_columnMemory.Clear(); }

    // The rows (the selected ones, or all) as lines each ending with CR LF.
    QString BuildDataText(TextFormat format);
    void PasteDataText(const QString& text, TextFormat format, const QString& origin = {});

    bool RunAction(const QString& name);
    QAction* Action(const QString& name) const;

    void SelectColumn(bool select, const QString& fieldName);
    const QStringList& SelectedColumns() const { return m_selection.Columns(); }
    const std::set<int>& SelectedRows() const { return m_selection.Rows(); }
    QString CurrentFieldName() const;

    QTableView* Grid() const { return m_grid; }
    TDBNavigator* Navigator() const { return m_dbNav; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QMenu* PopupMenu() const { return m_popup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildPopup();
    QAction* addAction(const char* name, const QString& text, const QString& key, std::function<void()> run);
    void syncSelectColAction();
    void stateChanged();
    void titleClicked(int section);
    void repaintGrid();
    void syncCurrentRow();
    bool open() const;

    void find();

    platform::UiService& m_ui;
    mysqlaccess::TMySQLDatasetBase* m_dataSet = nullptr;
    mysqlaccess::TDataSource m_dsData;
    mysqlaccess::DataSetTableModel* m_model = nullptr;
    DataSheetViewModel* m_view = nullptr;
    QTableView* m_grid = nullptr;
    QProgressBar* m_progress = nullptr;
    TDBNavigator* m_dbNav = nullptr;
    QMenu* m_popup = nullptr;
    ColumnMemory m_columnMemory;
    gridframe::GridSelection m_selection;
    gridframe::TextTransferActions m_textActions;
};

} // namespace quarim
