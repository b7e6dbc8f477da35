#pragma once

#include "admin/shell/widgets/tmdichild.h"
#include "admin/tools/tabledesign.h"
#include "admin/tools/tableviewhost.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableWidget;

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TAdmAlterTable;
class TAdmTable;
} // namespace mysqlaccess

namespace quarim {

class TAdminSettings;
class TSQLMemo;

// The statement about to run, editable; OK runs it, Cancel drops it.
class TfrmSQLExecPreview : public QDialog {
    Q_OBJECT
public:
    TfrmSQLExecPreview(const TAdminSettings& settings, platform::UiService& ui, QWidget* parent = nullptr);
    TSQLMemo* mmoSQL() const { return m_memo; }

private:
    TSQLMemo* m_memo;
};

// The designer of one table's columns, indexes and options, or of a new table.
class TfrmTblDesign : public QWidget, public TMdiChild {
    Q_OBJECT
public:
    // tableAdded: a new table was created (the database window lists it).
    TfrmTblDesign(const TAdminSettings& settings, platform::UiService& ui, std::shared_ptr<TableViewHost> host,
                  std::function<void(mysqlaccess::TAdmTable*)> tableAdded, QWidget* parent = nullptr);
    ~TfrmTblDesign() override;

    mysqlaccess::TAdmTable* Table() const { return m_table; }
    // The designer holds the table while it shows it.
    void SetTable(mysqlaccess::TAdmTable* table);
    tabledesign::TableDesign& Design() { return m_design; }
    bool Saved() const { return m_design.Saved; }

    TChildKind ChildKind() const override { return TChildKind::TableDesign; }
    mysqlaccess::TAdmDatabase* ChildDatabase() const override;
    void SetupWindow() override;
    bool CanClose() override { return CheckSaveChanges(); }
    // The statements a save would run go to the recovery file beside the settings.
    void KeepUnsavedWork() override;
    std::vector<std::pair<int, QMenu*>> MergedMenus() const override;

    bool CheckSaveChanges();
    [[nodiscard]] bool SaveTable(bool saveAs);
    void PreviewSQL(QStringList& sql, bool& proceed);

    void AddField();
    void InsertField();
    void DeleteField();
    void AddIndex();
    void InsertIndex();
    void DeleteIndex();

    QTableWidget* grdTableDef() const { return m_fields; }
    QTableWidget* grdIndexes() const { return m_indexes; }
    QTabWidget* Pages() const { return m_pages; }
    QComboBox* cmbIndexType() const { return m_indexType; }
    QWidget* tabOptions() const { return m_optionsPage; }
    QAction* action(const QString& name) const;
    // The property editors by name ("Length", "Default", "AllowNull", ...).
    QWidget* propertyEditor(const QString& name) const;
    int PropertyPageShown() const { return m_pageShown; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFieldsPage();
    void buildIndexesPage();
    void buildOptionsPage();
    void buildMenus();
    void fillFieldGrid();
    void fillIndexGrid();
    void showFieldRow(int row);
    void showIndexRow(int row);
    void fieldCellChanged(int row, int column);
    void indexCellChanged(int row, int column);
    void propertyChanged();
    void selectPropertyPage();
    bool postChecks();
    // Save As of a stored table: the copy is made by the server from the original
    // (every column, index, check, partition and option as stored), then given the
    // design's changes; what cannot be copied is named first. False when nothing
    // or not all of it was saved (the copy is then dropped again).
    bool createCopy(mysqlaccess::TAdmAlterTable& builder, const QString& originalName, const QString& name);
    QStringList foreignKeysOf(const QString& table);
    // The table's next AUTO_INCREMENT value; empty when it has none beyond 1.
    QString nextAutoIncrement(const QString& table);
    void refreshIndexPickList();
    tabledesign::TableOptions options() const;
    void releaseTable();
    void fitFrame();
    QString connectionName() const;

    const TAdminSettings& m_settings;
    platform::UiService& m_ui;
    std::shared_ptr<TableViewHost> m_host;
    std::function<void(mysqlaccess::TAdmTable*)> m_tableAdded;
    mysqlaccess::TAdmTable* m_table = nullptr;
    std::weak_ptr<const int> m_databaseAlive;
    mysqlaccess::TAdmDatabase* m_database = nullptr;
    tabledesign::TableDesign m_design;
    QTabWidget* m_pages = nullptr;
    QTableWidget* m_fields = nullptr;
    QTableWidget* m_indexes = nullptr;
    QWidget* m_indexProps = nullptr;
    QComboBox* m_indexType = nullptr;
    QLabel* m_indexInfo = nullptr;
    std::map<QString, QWidget*> m_editors;
    std::map<QString, QWidget*> m_editorRows;
    QWidget* m_optionsPage = nullptr;
    QLineEdit* m_comment = nullptr;
    QComboBox* m_tableType = nullptr;
    QLineEdit* m_autoInc = nullptr;
    QCheckBox* m_checksum = nullptr;
    QCheckBox* m_delayKeyWrite = nullptr;
    QLabel* m_currentAutoInc = nullptr;
    std::map<QString, QAction*> m_actions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_fieldMenu = nullptr;
    QMenu* m_indexMenu = nullptr;
    QStringList m_pickList;
    QString m_lastName;
    int m_pageShown = -1;
    bool m_loading = false;
    bool m_closed = false;
    bool m_workKept = false;
};

} // namespace quarim
