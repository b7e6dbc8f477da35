#pragma once

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"

#include <memory>

namespace quarim::test {

// A database item on the test server for the SQL window and the query designer:
// table t (keyed, two rows), `odd name` (keyed, a name to quote) and nokey (no
// key), with the program's settings in a temporary folder.
class SqlWindowTest : public mysqlaccess::test::ServerTest {
protected:
    // Where the connection keeps its saved queries.
    virtual QString querySavePath() const { return m_folder.path(); }

    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table t (id int not null primary key, name varchar(20))"));
        exec(QStringLiteral("insert into t values (1, 'a'), (2, 'b')"));
        exec(QStringLiteral("create table `odd name` (id int not null primary key, v int)"));
        exec(QStringLiteral("insert into `odd name` values (1, 10)"));
        exec(QStringLiteral("create table nokey (a int)"));
        exec(QStringLiteral("insert into nokey values (5)"));
        mysqlaccess::test::configure(m_conn.Server(), db());
        m_conn.ConnectionName = QStringLiteral("local");
        m_conn.QuerySavePath = querySavePath();
        m_database = m_conn.Databases.AddItem(&m_conn);
        m_database->Name = databaseName();
        mysqlaccess::CopyServerSettings(m_conn.Server(), m_database->Server());
        m_database->Server().SetDatabaseName(databaseName());
        m_database->SetActive(true);
    }

    testsupport::TempFolder m_folder;
    testsupport::ScopedScriptedUi m_ui;
    SettingsStore m_store{m_folder.path() + QStringLiteral("/quarim.settings")};
    std::unique_ptr<TAdminSettings> m_settings = std::make_unique<TAdminSettings>(m_store, m_folder.path());
    testsupport::TestAccess m_windowAccess{*m_ui};
    mysqlaccess::TAdmServer m_conn{m_windowAccess};
    mysqlaccess::TAdmDatabase* m_database = nullptr;
};

} // namespace quarim::test
