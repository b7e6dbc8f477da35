/*
 * Supplies the icons of the connection tree, the lists, the child-window frames and the actions.
 * Pictures chosen by index and actions chosen by object name are looked up in the desktop's icon
 * theme under freedesktop-style names. A picture with no theme name, or one the theme lacks, falls
 * back to a small shape drawn here. Each public lookup first makes sure the theme search paths and
 * the fallback theme are set, once per process. giveActionIcons walks a window's actions and sets
 * the themed icon wherever an action's name maps to one.
 */
#include "admin/shell/widgets/images.h"

#include "admin/shell/toolbarlayout.h"

#include <QAction>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QWidget>

namespace quarim {

namespace {

// Side length of the drawn pictures in pixels; every shape below stays within coordinates 0 to 15.
constexpr int kPictureSize = 16;

// Servers are boxes, databases drums; green when open, grey when closed.
QPixmap draw(int index)
{
    // A transparent fill, so only the shape shows against whatever row or frame background it is
    // drawn on.
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the open connection and the active database are green; every other index, unknown ones
    // included, is grey.
    const bool open = index == kPicConnectionOpen || index == kPicDatabaseActive;
    const QColor fill = open ? QColor(0x3c, 0xa0, 0x3c) : QColor(0xa0, 0xa0, 0xa0);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    // Server box: a 10 by 14 rectangle with two lines across it, at rows 5 and 9.
    if (index == kPicConnectionOpen || index == kPicConnectionClosed) {
        painter.drawRect(3, 1, 10, 14);
        painter.drawLine(5, 5, 11, 5);
        painter.drawLine(5, 9, 11, 9);
    } else if (index == kPicDatabaseActive || index == kPicDatabaseInactive) {
        // Database drum: the body is drawn first and the top ellipse over its upper edge, so the
        // whole lid is visible.
        painter.drawRect(2, 4, 12, 9);
        painter.drawEllipse(2, 1, 12, 6);
    } else {
        // Any other index gets a rounded square, so even an index with no meaning here still
        // yields a visible picture.
        painter.drawRoundedRect(2, 2, 12, 12, 3, 3);
    }
    return pixmap;
}

// The desktop's icon theme; Breeze (tools/deps installs it) where the desktop names
// none or its theme lacks an icon. Without a desktop Qt looks in no system folder.
void useFallbackTheme()
{
    // The lambda in a static initializer runs only on the first call; later calls just read the
    // flag it left.
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        // Keeps Qt's existing search paths first and appends every "icons" folder found under the
        // generic data locations that is not already listed.
        for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                               QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        // A theme named by the desktop is kept; only an empty theme name is replaced with breeze.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("breeze"));
        // Icons that the chosen theme lacks are then looked up in breeze.
        QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        return true;
    }();
    (void)done;
}

// The tree's and lists' pictures: servers and databases, open and closed.
QString pictureThemeName(int index)
{
    // An index without a case gets an empty name, and picture() then returns the drawn shape
    // without asking the theme.
    switch (index) {
    case kPicConnectionOpen:
        return QStringLiteral("network-connect");
    case kPicConnectionClosed:
        return QStringLiteral("network-disconnect");
    case kPicDatabaseActive:
        return QStringLiteral("server-database");
    case kPicDatabaseInactive:
        return QStringLiteral("folder-database");
    case 14: // a user
        return QStringLiteral("user-identity");
    case 15: // a table
    // Several indexes share one theme name: 15 and 36 both give table, and 23 and 37 both give
    // object-columns.
    case 36:
        return QStringLiteral("table");
    case 23: // a column
    case 37:
        return QStringLiteral("object-columns");
    case 35: // a database with a grant row
        return QStringLiteral("server-database");
    case 42: // saved queries
        return QStringLiteral("text-x-sql");
    // Saved queries by statement kind.
    case 38: // UPDATE
        return QStringLiteral("document-edit");
    case 39: // INSERT, REPLACE
        return QStringLiteral("edit-table-insert-row-below");
    case 40: // DELETE
        return QStringLiteral("edit-table-delete-row");
    case 41: // SELECT
        return QStringLiteral("view-list-details");
    case 62: // a script, LOAD DATA
        return QStringLiteral("text-x-script");
    // Table maintenance.
    case 97: // optimize
        return QStringLiteral("run-build");
    case 98: // check
        return QStringLiteral("kt-check-data");
    case 99: // repair
        return QStringLiteral("tools-wizard");
    case 100: // analyze
        return QStringLiteral("view-statistics");
    case 64: // reports
        return QStringLiteral("office-report");
    default:
        return {};
    }
}

const QHash<QString, QString>& actionThemeNames()
{
    // A function-local static, built on the first call and shared by every later one. Keys are
    // action object names. Several keys map to the same theme name; for example, actExit and
    // acExit both map to application-exit.
    static const QHash<QString, QString> names = {
        // The main window
        {QStringLiteral("actOpenConnection"), QStringLiteral("network-connect")},
        {QStringLiteral("actCloseConnection"), QStringLiteral("network-disconnect")},
        {QStringLiteral("actNewConnection"), QStringLiteral("list-add")},
        {QStringLiteral("actRemoveConnection"), QStringLiteral("list-remove")},
        {QStringLiteral("actConnectionProps"), QStringLiteral("document-properties")},
        {QStringLiteral("actOpenDatabaseByName"), QStringLiteral("document-open-folder")},
        {QStringLiteral("actOpenDatabase"), QStringLiteral("folder-open")},
        {QStringLiteral("actCloseDatabase"), QStringLiteral("document-close")},
        {QStringLiteral("actNewDatabase"), QStringLiteral("folder-new")},
        {QStringLiteral("actDropDatabase"), QStringLiteral("edit-delete")},
        {QStringLiteral("actFlushPrivileges"), QStringLiteral("view-refresh")},
        {QStringLiteral("actReloadDatabase"), QStringLiteral("view-refresh")},
        {QStringLiteral("actCloseAll"), QStringLiteral("window-close")},
        {QStringLiteral("actSQLWindow"), QStringLiteral("text-x-sql")},
        {QStringLiteral("actOpenSecuritySettings"), QStringLiteral("security-high")},
        {QStringLiteral("actDumpDatabase"), QStringLiteral("document-export")},
        {QStringLiteral("actSetOptions"), QStringLiteral("configure")},
        {QStringLiteral("acSetupExTools"), QStringLiteral("run-build-configure")},
        {QStringLiteral("actSrvControlShow"), QStringLiteral("view-statistics")},
        {QStringLiteral("actAlignServerNav"), QStringLiteral("align-horizontal-right")},
        {QStringLiteral("actShowServerNav"), QStringLiteral("view-list-tree")},
        {QStringLiteral("actExit"), QStringLiteral("application-exit")},
        {QStringLiteral("acExit"), QStringLiteral("application-exit")},
        {QStringLiteral("actWebQuarim"), QStringLiteral("go-home")},
        {QStringLiteral("actSupport"), QStringLiteral("help-contents")},
        {QStringLiteral("actShowRawFieldData"), QStringLiteral("format-text-code")},
        {QStringLiteral("actDataSheetShowFilter"), QStringLiteral("view-filter")},
        {QStringLiteral("actDataSheetShowColumns"), QStringLiteral("object-columns")},
        {QStringLiteral("actSortAscending"), QStringLiteral("view-sort-ascending")},
        {QStringLiteral("actSortDescending"), QStringLiteral("view-sort-descending")},
        {QStringLiteral("actSortRemove"), QStringLiteral("edit-clear")},
        {QStringLiteral("actSortRemoveAll"), QStringLiteral("edit-clear-all")},
        {QStringLiteral("actFilterForSelection"), QStringLiteral("edit-select-all")},
        {QStringLiteral("actFilterExSelection"), QStringLiteral("edit-select-none")},
        {QStringLiteral("actFilterFor"), QStringLiteral("system-search")},
        {QStringLiteral("actFilterRemove"), QStringLiteral("kt-remove-filters")},
        {QStringLiteral("actFilterRemoveAll"), QStringLiteral("edit-clear-history")},
        {QStringLiteral("actDataSheetCopy"), QStringLiteral("edit-copy")},
        {QStringLiteral("actDataSheetPaste"), QStringLiteral("edit-paste")},
        {QStringLiteral("actDataSheetExport"), QStringLiteral("document-export")},
        {QStringLiteral("actDataSheetImport"), QStringLiteral("document-import")},
        {QStringLiteral("actSQLMemoUndo"), QStringLiteral("edit-undo")},
        {QStringLiteral("actSQLMemoRedo"), QStringLiteral("edit-redo")},
        {QStringLiteral("actSQLMemoFind"), QStringLiteral("edit-find")},
        {QStringLiteral("actSQLMemoReplace"), QStringLiteral("edit-find-replace")},
        {QStringLiteral("actSQLMemoCut"), QStringLiteral("edit-cut")},
        {QStringLiteral("actSQLMemoCopy"), QStringLiteral("edit-copy")},
        {QStringLiteral("actSQLMemoPaste"), QStringLiteral("edit-paste")},
        {QStringLiteral("actSQLExecute"), QStringLiteral("media-playback-start")},
        {QStringLiteral("actSQLOpen"), QStringLiteral("document-open")},
        {QStringLiteral("actSQLSave"), QStringLiteral("document-save")},
        {QStringLiteral("acSaveToDBField"), QStringLiteral("document-save")},
        {QStringLiteral("acClearField"), QStringLiteral("edit-clear")},
        {QStringLiteral("acLoadFromFile"), QStringLiteral("document-open")},
        {QStringLiteral("acSaveToFile"), QStringLiteral("document-save-as")},
        {QStringLiteral("acOpenWith"), QStringLiteral("document-edit")},
        {QStringLiteral("acUpdFromFile"), QStringLiteral("document-import")},
        {QStringLiteral("acEditUndoBlob"), QStringLiteral("edit-undo")},
        {QStringLiteral("acEditCutBlob"), QStringLiteral("edit-cut")},
        {QStringLiteral("acEditCopyBlob"), QStringLiteral("edit-copy")},
        {QStringLiteral("acEditPasteBlob"), QStringLiteral("edit-paste")},
        {QStringLiteral("acClose"), QStringLiteral("window-close")},
        // The database window and the SQL windows
        {QStringLiteral("actOpenTable"), QStringLiteral("table")},
        {QStringLiteral("actDesignTable"), QStringLiteral("document-edit")},
        {QStringLiteral("actDeleteTable"), QStringLiteral("edit-delete")},
        {QStringLiteral("actPropertiesTable"), QStringLiteral("document-properties")},
        {QStringLiteral("actNewTable"), QStringLiteral("document-new")},
        {QStringLiteral("actTableRename"), QStringLiteral("edit-rename")},
        {QStringLiteral("actTableRefresh"), QStringLiteral("view-refresh")},
        {QStringLiteral("actViewList"), QStringLiteral("view-list-text")},
        {QStringLiteral("actViewDetail"), QStringLiteral("view-list-details")},
        {QStringLiteral("actImportTable"), QStringLiteral("document-import")},
        {QStringLiteral("actClearTable"), QStringLiteral("edit-clear")},
        {QStringLiteral("actOpenQuery"), QStringLiteral("document-open")},
        {QStringLiteral("actDesignQuery"), QStringLiteral("document-edit")},
        {QStringLiteral("actDeleteQuery"), QStringLiteral("edit-delete")},
        {QStringLiteral("actNewQuery"), QStringLiteral("document-new")},
        {QStringLiteral("actRenameQuery"), QStringLiteral("edit-rename")},
        {QStringLiteral("actReportOpen"), QStringLiteral("document-preview")},
        {QStringLiteral("actReportDesign"), QStringLiteral("document-edit")},
        {QStringLiteral("actReportNew"), QStringLiteral("document-new")},
        {QStringLiteral("actReportDelete"), QStringLiteral("edit-delete")},
        {QStringLiteral("actReportRename"), QStringLiteral("edit-rename")},
        {QStringLiteral("actSQLView"), QStringLiteral("text-x-sql")},
        {QStringLiteral("actNew"), QStringLiteral("document-new")},
        {QStringLiteral("actOpen"), QStringLiteral("document-open")},
        {QStringLiteral("actSave"), QStringLiteral("document-save")},
        {QStringLiteral("actSaveAs"), QStringLiteral("document-save-as")},
        {QStringLiteral("actClose"), QStringLiteral("document-close")},
        {QStringLiteral("actExecuteQuery"), QStringLiteral("media-playback-start")},
        {QStringLiteral("actRun"), QStringLiteral("media-playback-start")},
        {QStringLiteral("actEditFind"), QStringLiteral("edit-find")},
        {QStringLiteral("actEditReplace"), QStringLiteral("edit-find-replace")},
        {QStringLiteral("actEditCopy"), QStringLiteral("edit-copy")},
        {QStringLiteral("actEditCut"), QStringLiteral("edit-cut")},
        {QStringLiteral("actEditDelete"), QStringLiteral("edit-delete")},
        {QStringLiteral("actEditPaste"), QStringLiteral("edit-paste")},
        {QStringLiteral("actEditSelectAll"), QStringLiteral("edit-select-all")},
        {QStringLiteral("actEditUndo"), QStringLiteral("edit-undo")},
        {QStringLiteral("actEditRedo"), QStringLiteral("edit-redo")},
        // The security window
        {QStringLiteral("actNewUser"), QStringLiteral("list-add-user")},
        {QStringLiteral("actDeleteUser"), QStringLiteral("list-remove-user")},
        {QStringLiteral("actEditUser"), QStringLiteral("user-properties")},
        {QStringLiteral("actSetPriv"), QStringLiteral("object-locked")},
        {QStringLiteral("actClearPriv"), QStringLiteral("object-unlocked")},
        {QStringLiteral("actFlushHosts"), QStringLiteral("network-server")},
        {QStringLiteral("actFlushLogs"), QStringLiteral("text-x-log")},
        {QStringLiteral("actFlushStatus"), QStringLiteral("view-statistics")},
        {QStringLiteral("actFlushTables"), QStringLiteral("table")},
    };
    return names;
}

} // namespace

QIcon picture(int index)
{
    // The theme paths must be in place before the first fromTheme lookup, because that lookup
    // searches them.
    useFallbackTheme();
    // Qt keeps the theme's icons once looked up; a drawn one costs a 16-pixel square.
    const QString name = pictureThemeName(index);
    // The drawn picture is made on every call, even when the theme has the icon, because it is
    // passed as fromTheme's fallback.
    const QIcon drawn(draw(index));
    // Example: index 3 asks the theme for network-connect and falls back to the green box. Index 5
    // has no name and returns the grey rounded square directly.
    return name.isEmpty() ? drawn : QIcon::fromTheme(name, drawn);
}

QIcon childWindowIcon(int childKind)
{
    // The int is cast to TChildKind; a value matching no listed kind gets the open-connection
    // picture.
    switch (static_cast<TChildKind>(childKind)) {
    case TChildKind::Database:
        return picture(kPicDatabaseActive);
    // Database, table-view and SQL-design frames use indexed pictures. The other listed kinds
    // reuse the icon of the action that opens or acts on them.
    case TChildKind::TableView:
        return picture(15);
    case TChildKind::SQLDesign:
        return picture(42);
    case TChildKind::SQL:
        return actionIcon(QStringLiteral("actSQLWindow"));
    case TChildKind::TableDesign:
        return actionIcon(QStringLiteral("actDesignTable"));
    case TChildKind::Security:
        return actionIcon(QStringLiteral("actOpenSecuritySettings"));
    case TChildKind::Monitor:
        return actionIcon(QStringLiteral("actSrvControlShow"));
    case TChildKind::Blob:
        return actionIcon(QStringLiteral("acOpenWith"));
    default:
        return picture(kPicConnectionOpen);
    }
}

QIcon actionIcon(const QString& actionName)
{
    useFallbackTheme();
    // constFind leaves the table untouched. A name missing from the table gives a null QIcon
    // rather than a placeholder, which giveActionIcons checks for.
    const auto at = actionThemeNames().constFind(actionName);
    return at == actionThemeNames().constEnd() ? QIcon() : QIcon::fromTheme(*at);
}

void giveActionIcons(QWidget& window)
{
    // findChildren searches recursively, so actions owned by menus and toolbars below the window
    // are reached as well.
    for (QAction* action : window.findChildren<QAction*>()) {
        const QIcon icon = actionIcon(action->objectName());
        // An action whose name has no entry keeps whatever icon it already had.
        if (!icon.isNull())
            action->setIcon(icon);
    }
}

} // namespace quarim
