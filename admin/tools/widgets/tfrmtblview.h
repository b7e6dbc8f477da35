#pragma once

#include "admin/shell/widgets/tmdichild.h"
#include "admin/tools/tableviewhost.h"
#include "mysqlaccess/mysqldataset.h"

#include <QWidget>

#include <memory>

class QMenu;

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TAdmTable;
} // namespace mysqlaccess

namespace quarim {

class SettingsStore;
class TAdminSettings;
class TDataSheet;

// The window of one table's rows: the data sheet over its own dataset, with the
// page, raw-data switch, position and column layout kept per table.
class TfrmTblView : public QWidget, public TMdiChild {
    Q_OBJECT
public:
    TfrmTblView(SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
                std::shared_ptr<TableViewHost> host = {}, QWidget* parent = nullptr);
    ~TfrmTblView() override;

    mysqlaccess::TAdmTable* Table() const { return m_table; }
    void SetTable(mysqlaccess::TAdmTable* table) { m_table = table; }
    const QString& KeyPath() const { return m_keyPath; }
    TDataSheet& fraTable() const { return *m_sheet; }
    mysqlaccess::TMySQLDataset& tblView() { return m_tblView; }

    void SaveColumnLayout();
    void RestoreColumnLayout();
    bool CanCloseWindow() const { return true; }
    // Posts a pending edit; false (the window stays) when that fails.
    bool FormClose();

    TChildKind ChildKind() const override { return TChildKind::TableView; }
    mysqlaccess::TAdmDatabase* ChildDatabase() const override;
    void SetupWindow() override;
    bool CanClose() override { return CanCloseWindow(); }
    // A row still being edited is stored, with what is typed in its open cell.
    void KeepUnsavedWork() override;
    bool RunAction(const QString& name) override;
    bool FilterBoxVisible() const override;
    bool ColumnsVisible() const override;
    bool RawData() const override;
    void SetShowRawData(bool value) override;
    std::vector<std::pair<int, QMenu*>> MergedMenus() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void reload();
    // Read-only, saying why, when the rows cannot be named for their writes.
    void showWritability();
    void buildMenus();

    SettingsStore& m_store;
    const TAdminSettings& m_settings;
    platform::UiService& m_ui;
    std::shared_ptr<TableViewHost> m_host;
    mysqlaccess::TAdmTable* m_table = nullptr;
    QString m_keyPath;
    mysqlaccess::TMySQLDataset m_tblView;
    TDataSheet* m_sheet = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_tableMenu = nullptr;
    bool m_closed = false;
};

} // namespace quarim
