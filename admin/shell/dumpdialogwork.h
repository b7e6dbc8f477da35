#pragma once

#include "admin/shell/dumpprofiles.h"
#include "admin/shell/dumpsetup.h"
#include "admin/shell/ports/childwindowsport.h"
#include "mysqlaccess/dump/mysqldump.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

class TAdminSettings;

// One line of the dump dialog's table list.
struct DumpTableItem {
    QString name;
    bool checked = false;
};

// What the dump dialog does, without its window: the values its controls show,
// the source connection that lists databases and tables, the profiles, and a run.
// The window copies each edit into Values (or Boxes) and calls the matching
// operation, then shows the state again. Messages go through `ui`.
class DumpDialogWork {
public:
    static const QString kDefaultPortText;

    DumpDialogWork(TAdminSettings& settings, const mysqlaccess::AccessServices& access);
    ~DumpDialogWork();

    // The controls' values. The target options live in Boxes; Values.TargetOptions
    // is filled from them when needed.
    TMySQLDumpOptions Values;
    DumpOptionBoxes Boxes;
    QStringList DatabaseNames;
    std::vector<DumpTableItem> TableItems;
    // Sorted names of the profiles and the one selected (empty for none).
    QStringList ProfileNames() const;
    QString SelectedProfile;

    mysqlaccess::TMySQLServer& SourceConnection() { return *m_source; }
    TMySQLDumpOptions* CurrentProfile() const { return m_currentProfile; }
    bool Running() const { return m_running != nullptr; }

    // Progress of a run, and the run's start (true) and end (false).
    mysqlaccess::TDumpProgressEvent OnProgress;
    std::function<void(bool running)> OnRunState;

    void SetupWindow(const DumpSource& source);
    void LoadDefaults();
    void Connect();
    // Leaving the database box or Enter in it; errors are thrown to the caller.
    void DatabaseChanged();
    // After an edit of the source server, port, user, password or compression.
    void SourceChanged();
    void SelectProfile(const QString& name);
    void NewProfile();
    void DeleteProfile();
    void SaveProfile();
    void CheckAll(bool checked);
    // Go: checks, the question, then the run. True only for a run that ended as
    // asked: false when nothing ran, the run failed or was stopped; every failure
    // has been shown in its box.
    [[nodiscard]] bool Go();
    void RequestStop();

    // The texts of Go's checks and question.
    QString GoError() const;
    QString ConfirmText() const;

private:
    void listTables(const QString& databaseName, const QStringList& checkedNames, bool checkAll);
    void clearLists();
    void readDatabaseNames();
    TMySQLDumpOptions* askNewProfile();
    QStringList checkedTables() const;
    TMySQLDumpOptions runValues() const;

    platform::UiService& m_ui;
    TAdminSettings& m_settings;
    const mysqlaccess::AccessServices& m_access;
    std::unique_ptr<mysqlaccess::TMySQLServer> m_source;
    TMySQLDumpOptions* m_currentProfile = nullptr;
    mysqlaccess::TMySQLDump* m_running = nullptr;
    bool m_loadingProfile = false;
    // The database whose tables the list shows.
    QString m_listedDatabase;
};

} // namespace quarim
