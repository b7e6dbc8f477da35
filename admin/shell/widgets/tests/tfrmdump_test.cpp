#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/tests/dumpsourcefixture.h"
#include "admin/shell/widgets/tfrmdump.h"

#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/widgetclipcheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using namespace quarim;

class TfrmDumpTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table t1 (id int primary key) engine=InnoDB"));
        ASSERT_TRUE(exec("insert into t1 values (1), (2)"));
        m_settings = std::make_unique<TAdminSettings>(m_store, m_folder.path());
        m_dialog = std::make_unique<TfrmDump>(*m_settings);
        m_dialog->SetupWindow(quarimtest::selectedDatabase(db(), databaseName()));
    }

    template<typename W>
    W* control(const char* name) const
    {
        W* found = m_dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    testsupport::ScopedScriptedUi m_ui;
    testsupport::TempFolder m_folder;
    SettingsStore m_store{m_folder.filePath(QStringLiteral("quarim.settings"))};
    std::unique_ptr<TAdminSettings> m_settings;
    std::unique_ptr<TfrmDump> m_dialog;
};

TEST_F(TfrmDumpTest, ShowsTheSelectedDatabaseAndItsRulesAndFitsItsCaptions)
{
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Dump"));
    EXPECT_EQ(control<QComboBox>("comDB")->currentText(), databaseName());
    auto* tables = control<QListWidget>("lstTables");
    ASSERT_EQ(tables->count(), 1);
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(control<QPushButton>("cmdStop")->isEnabled());

    auto* records = control<QCheckBox>("chkRecordsCreate");
    auto* lock = control<QCheckBox>("chkRecordsLock");
    records->click();
    EXPECT_TRUE(lock->isEnabled());
    lock->click();
    control<QCheckBox>("chkRecordsDelayedInsert")->click();
    EXPECT_FALSE(lock->isChecked());
    EXPECT_FALSE(lock->isEnabled());
    records->click();
    EXPECT_FALSE(control<QCheckBox>("chkRecordsDelayedInsert")->isEnabled());

    // The file boxes take no typing.
    EXPECT_TRUE(control<QLineEdit>("edtDumpFile")->isReadOnly());
    EXPECT_TRUE(testsupport::checkWindow(*m_dialog, QStringLiteral("frmDump")).isEmpty());
}

// During the run only Stop works and the dialog does not close; afterwards all is
// as before.
TEST_F(TfrmDumpTest, ControlsDuringARun)
{
    const QString script = m_folder.filePath(QStringLiteral("dump.sql"));
    m_dialog->Work().Values.DumpFile = script;
    control<QLineEdit>("edtConnTargetDatabaseName")->setText(QStringLiteral("copy"));
    m_dialog->Work().Values.TargetDatabase = QStringLiteral("copy");
    control<QCheckBox>("chkRecordsCreate")->click();
    control<QCheckBox>("chkDumpFile")->click();
    m_dialog->show();

    bool checked = false;
    auto* stop = control<QPushButton>("cmdStop");
    auto* go = control<QPushButton>("cmdGo");
    auto* close = control<QPushButton>("cmdClose");
    auto* progress = control<QProgressBar>("Prog");
    const auto showProgress = m_dialog->Work().OnProgress;
    m_dialog->Work().OnProgress = [&](const QString& text, qint64 maximum, qint64 position) {
        showProgress(text, maximum, position);
        if (checked || !text.startsWith(QStringLiteral("Getting")))
            return;
        checked = true;
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_FALSE(go->isEnabled());
        EXPECT_FALSE(close->isEnabled());
        EXPECT_FALSE(control<QTabWidget>("PageControl")->isEnabled());
        m_dialog->reject();
        EXPECT_TRUE(m_dialog->isVisible());
    };
    m_ui->buttons = {platform::MsgYes};
    go->click();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(go->isEnabled());
    EXPECT_TRUE(close->isEnabled());
    EXPECT_EQ(progress->value(), 0);
    EXPECT_TRUE(testsupport::readFile(script).contains("insert  into t1 values (1) ;"));
    close->click();
    EXPECT_FALSE(m_dialog->isVisible());
}

} // namespace
