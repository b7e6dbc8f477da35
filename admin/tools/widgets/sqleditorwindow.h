#pragma once

#include "admin/shell/widgets/tmdichild.h"
#include "admin/tools/sqlview.h"
#include "admin/tools/tableviewhost.h"
#include "mysqlaccess/mysqldataset.h"
#include "platform/uiservice.h"

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace quarim {

class SettingsStore;
class TAdminSettings;
class TDataSheet;
class TSQLMemo;

// What the SQL window and the query designer have in common: an SQL editor whose
// result shows in a data sheet and is written back when it is one keyed table,
// their actions and menus, the question about unsaved text, the placement, and
// the keys the window sees before its controls.
class SqlEditorWindow : public QWidget, public TMdiChild {
    Q_OBJECT
public:
    ~SqlEditorWindow() override;

    TSQLMemo* mmoSQL() const { return m_editor; }
    TDataSheet& fraData() const { return *m_sheet; }
    QAction* action(const QString& name) const;

    bool CanClose() override { return CheckSaveChanges(); }
    // Unsaved text goes to the recovery file beside the settings; an edited row of
    // the result is stored.
    void KeepUnsavedWork() override;
    bool RunAction(const QString& name) override;
    bool RawData() const override;
    void SetShowRawData(bool value) override;
    std::vector<std::pair<int, QMenu*>> MergedMenus() const override;

    virtual bool CheckSaveChanges() = 0;

protected:
    SqlEditorWindow(SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
                    std::shared_ptr<TableViewHost> host, QWidget* parent);

    QAction* addAction(const char* name, const QString& caption, const QString& hint, int picture, const QString& keys,
                       std::function<void()> run);
    // The Edit actions; command runs copy, cut, paste and undo by the control's slot
    // name, and delete as nullptr.
    void addEditActions(const std::function<void(const char* slot)>& command);
    // Items are action names, "-" a separator.
    QMenu* menu(const QString& title, const std::vector<const char*>& items);
    QMenu* editMenu();
    // The window sees the controls' keys first; the named actions work only while
    // the editor has the focus, and the main toolbar's buttons for them focus it.
    void watchControls(std::initializer_list<QWidget*> controls, std::initializer_list<const char*> editorActions);

    // The MDI frame when there is one.
    QWidget* frame() { return parentWidget() ? parentWidget() : this; }
    QString connectionName() const;
    void restorePlacement();
    void savePlacement();
    // The result runs on the database's connection, fetched row by row when the
    // options say so; its sheet neither sorts nor filters.
    void bindResult(mysqlaccess::TAdmDatabase& database);
    // The options' inline text kinds and number formats, read again before each run.
    void applyDisplayOptions();
    // Keeps the columns' layout of an open result, then closes it.
    void closeResult();
    // Opens the result read-only, then lets it write back when it proves to be one
    // keyed table; throws what the server said.
    void openResult();
    void setEditable(const sqlview::Editability& result);
    void showError(const QString& text);
    // The warnings the statements of the run left, statement by statement.
    void tellStatementWarnings();
    // A run that failed, with the warnings the statements before the failing one left.
    void showRunError(const std::exception& error);
    // The SQL file's lines and form; an error box and nothing when it cannot be
    // read, nothing when the user declined to name the encoding of its bytes.
    std::optional<sqlview::SqlFileRead> readSqlFile(const QString& fileName);
    platform::MsgButton askYesNoCancel(const QString& question);
    // Yes / No / Cancel about the editor's unsaved text; Yes saves with save.
    bool askSaveChanges(const QString& question, const std::function<bool()>& save);

    // F11 brings up the database window.
    virtual bool handleKey(QKeyEvent* event);
    // The window's own closing work after the result is closed (other datasets, placement).
    virtual void formClosing() = 0;

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    SettingsStore& m_store;
    const TAdminSettings& m_settings;
    platform::UiService& m_ui;
    std::shared_ptr<TableViewHost> m_host;
    mysqlaccess::TMySQLDataset m_result;
    TSQLMemo* m_editor = nullptr;
    TDataSheet* m_sheet = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_runMenu = nullptr;
    QString m_section;

private:
    bool FormClose();
    void updateEditorActions();

    std::map<QString, QAction*> m_actions;
    std::vector<const char*> m_editorActions;
    // Dropped first when the window goes: its children, going after it, move the focus.
    QMetaObject::Connection m_focusWatch;
    bool m_closed = false;
};

} // namespace quarim
