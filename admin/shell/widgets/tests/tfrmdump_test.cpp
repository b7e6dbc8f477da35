/*
 * Tests the dump dialog TfrmDump against a temporary database that holds one InnoDB table t1 with
 * the rows 1 and 2. The fixture builds settings over a settings store in a temporary folder. It
 * then builds the dialog from those settings and a scripted test access, and fills it with
 * SetupWindow for the scratch database. Tests that store profiles call SetupWindow again, because
 * only then does the profile box list them. A run starts when Go is clicked, and m_ui.buttons
 * holds the answers the scripted UI gives to the dialog's questions. The tests then check the
 * written script file and the lines the scripted UI recorded.
 */
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/tests/dumpsourcefixture.h"
#include "admin/shell/widgets/tfrmdump.h"

#include "platform/files.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace quarim;

class TfrmDumpTest : public testsupport::TempDatabaseTest {
protected:
    // Runs once the temporary database exists. The table is created before the dialog so that
    // SetupWindow lists it. The settings are built first because the dialog is constructed from
    // them.
    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table t1 (id int primary key) engine=InnoDB"));
        ASSERT_TRUE(exec("insert into t1 values (1), (2)"));
        m_settings = std::make_unique<TAdminSettings>(m_store, m_folder.path());
        m_dialog = std::make_unique<TfrmDump>(*m_settings, m_access);
        m_dialog->SetupWindow(quarimtest::selectedDatabase(db(), databaseName()));
    }

    // Finds the dialog's child of type W by object name. A missing name fails the test and names
    // the control, and nullptr is returned. EXPECT_NE is used because gtest's ASSERT macros only
    // work in functions that return void.
    template<typename W>
    W* control(const char* name) const
    {
        W* found = m_dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A stored profile of the private server that dumps only TABLE to SCRIPT.
    void storeProfile(const QString& name, const char* table, const QString& script)
    {
        // The profile goes into m_settings->DumpProfiles. The dialog shows it only after the next
        // SetupWindow call.
        quarimtest::storedScriptProfile(m_settings->DumpProfiles, name, db(), databaseName(), QLatin1String(table), script);
    }

    // The scripted UI. Tests fill its buttons and files queues with the answers to give, and read
    // its lines, which hold one tab-separated entry per message or question shown.
    testsupport::ScriptedUi m_ui;
    // Built on m_ui, so the questions and errors raised during a dump reach the same script.
    testsupport::TestAccess m_access{m_ui};
    testsupport::TempFolder m_folder;
    // Declared after m_folder because its initializer uses the folder's path, and members are
    // initialized in declaration order.
    SettingsStore m_store{m_folder.filePath(QStringLiteral("quarim.settings"))};
    std::unique_ptr<TAdminSettings> m_settings;
    // Declared last so that it is destroyed first, before the settings it was built from.
    std::unique_ptr<TfrmDump> m_dialog;
};

TEST_F(TfrmDumpTest, ShowsTheSelectedDatabaseAndItsRulesAndFitsItsCaptions)
{
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Dump"));
    // SetupWindow with the selected database puts that database's name in the database box.
    EXPECT_EQ(control<QComboBox>("comDB")->currentText(), databaseName());
    auto* tables = control<QListWidget>("lstTables");
    ASSERT_EQ(tables->count(), 1);
    // The only table, t1, starts checked.
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(control<QPushButton>("cmdStop")->isEnabled());

    auto* records = control<QCheckBox>("chkRecordsCreate");
    auto* lock = control<QCheckBox>("chkRecordsLock");
    // Ticking record creation enables the lock box.
    records->click();
    EXPECT_TRUE(lock->isEnabled());
    lock->click();
    // Ticking delayed insert excludes locking: the lock box is cleared and disabled, even though
    // it was just ticked.
    control<QCheckBox>("chkRecordsDelayedInsert")->click();
    EXPECT_FALSE(lock->isChecked());
    EXPECT_FALSE(lock->isEnabled());
    // Unticking record creation disables the record boxes that depend on it again.
    records->click();
    EXPECT_FALSE(control<QCheckBox>("chkRecordsDelayedInsert")->isEnabled());

    EXPECT_FALSE(control<QLineEdit>("edtDumpFile")->isReadOnly());
    // The clip check returns the controls whose texts it finds cut off, so an empty result means
    // every caption fits.
    EXPECT_TRUE(testsupport::checkWindow(*m_dialog, QStringLiteral("frmDump")).isEmpty());
    // A window that cannot be resized gets no resize handle under its buttons.
    EXPECT_EQ(m_dialog->minimumSize(), m_dialog->maximumSize());
}

// During the run only Stop works and the dialog does not close; afterwards all is
// as before.
TEST_F(TfrmDumpTest, ControlsDuringARun)
{
    const QString script = m_folder.filePath(QStringLiteral("dump.sql"));
    // The file name is set in the work values directly. The next test covers a name typed into the
    // box.
    m_dialog->Work().Values.DumpFile = script;
    control<QLineEdit>("edtConnTargetDatabaseName")->setText(QStringLiteral("copy"));
    m_dialog->Work().Values.TargetDatabase = QStringLiteral("copy");
    // Record creation makes the script hold the insert statements checked below, and chkDumpFile
    // sends the output to a file.
    control<QCheckBox>("chkRecordsCreate")->click();
    control<QCheckBox>("chkDumpFile")->click();
    m_dialog->show();

    bool checked = false;
    auto* stop = control<QPushButton>("cmdStop");
    auto* go = control<QPushButton>("cmdGo");
    auto* close = control<QPushButton>("cmdClose");
    auto* progress = control<QProgressBar>("Prog");
    // Keeps the dialog's own progress handler so that the wrapper still drives the bar. The checks
    // then run once, on the first message starting with "Getting", which arrives while the run is
    // under way.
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
        // A close request during the run is ignored, so the dialog stays visible.
        m_dialog->reject();
        EXPECT_TRUE(m_dialog->isVisible());
    };
    // One Yes answers the question Go asks before it starts.
    m_ui.buttons = {platform::MsgYes};
    // The run completes inside this click, so the checks below see the state after it.
    go->click();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(go->isEnabled());
    EXPECT_TRUE(close->isEnabled());
    // After the run the bar is back at zero.
    EXPECT_EQ(progress->value(), 0);
    EXPECT_TRUE(testsupport::readFile(script).contains("insert  into t1 values (1) ;"));
    // Once the run has ended, Close works again and hides the dialog.
    close->click();
    EXPECT_FALSE(m_dialog->isVisible());
}

// A name typed into the file box is the file Go writes. The save dialog cannot give
// a name the run would refuse: a link under it is refused there, with the reason,
// and the box keeps what it held.
TEST_F(TfrmDumpTest, ATypedFileNameIsTakenAndALinkIsRefusedWhenPicked)
{
    const QString script = m_folder.filePath(QStringLiteral("typed.sql"));
    control<QCheckBox>("chkRecordsCreate")->click();
    control<QCheckBox>("chkDumpFile")->click();
    // Typed key by key, so the box's edit signals fire as they would for a user.
    QTest::keyClicks(control<QLineEdit>("edtConnTargetDatabaseName"), QStringLiteral("copy"));
    auto* box = control<QLineEdit>("edtDumpFile");
    QTest::keyClicks(box, script);
    m_ui.buttons = {platform::MsgYes};
    control<QPushButton>("cmdGo")->click();
    // No message may say that a file must be provided; the scripted lines are printed if one does.
    EXPECT_TRUE(m_ui.lines.filter(QStringLiteral("must be provided")).isEmpty()) << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_TRUE(testsupport::readFile(script).contains("insert  into t1 values (1) ;")) << qPrintable(m_ui.lines.join(u'\n'));

    // Kept so that the refused log pick can be shown to leave the log name unchanged.
    const QString log = m_dialog->Work().Values.LogFileName;
    const QString link = m_folder.filePath(QStringLiteral("link.sql"));
    // The link points to a file that does not exist.
    ASSERT_TRUE(QFile::link(m_folder.filePath(QStringLiteral("elsewhere.sql")), link));
    for (const char* pick : {"edtDumpFilePick", "edtLogFileNamePick"}) {
        m_ui.lines.clear();
        // The picker takes its answer from m_ui.files, so each pass queues the link once.
        m_ui.files.push_back({link});
        control<QPushButton>(pick)->click();
        const QString what
            = QLatin1String(pick) == QLatin1String("edtDumpFilePick") ? QStringLiteral("dump") : QStringLiteral("log");
        // value() returns an empty string when no line was recorded, so a missing error fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(m_ui.lines.value(m_ui.lines.size() - 1),
                  QStringLiteral("error\tError\tCannot create the %1 file \"%2\": %3")
                      .arg(what, link, platform::Refusal{platform::FileRefusal::Link}.text()));
    }
    // After both refusals the box and both stored names still hold what they held before.
    EXPECT_EQ(box->text(), script);
    EXPECT_EQ(m_dialog->Work().Values.DumpFile, script);
    EXPECT_EQ(m_dialog->Work().Values.LogFileName, log);
}

// A profile picked in the box as a user does, with the mouse from the open list or
// with the keyboard, is loaded, and Go runs it: its script holds its table only.
TEST_F(TfrmDumpTest, AProfilePickedWithTheMouseOrTheKeyboardIsWhatGoRuns)
{
    // A second table makes the two profiles differ: each dumps only its own table.
    ASSERT_TRUE(exec("create table t2 (id int primary key) engine=InnoDB"));
    ASSERT_TRUE(exec("insert into t2 values (7)"));
    const QString first = m_folder.filePath(QStringLiteral("first.sql"));
    const QString second = m_folder.filePath(QStringLiteral("second.sql"));
    storeProfile(QStringLiteral("First"), "t1", first);
    storeProfile(QStringLiteral("Second"), "t2", second);
    // Called again so that the profile box lists the two profiles just stored.
    m_dialog->SetupWindow(quarimtest::selectedDatabase(db(), databaseName()));
    m_dialog->show();
    // Mouse events reach the box only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));

    auto* profiles = control<QComboBox>("comDumpProfiles");
    auto* tables = control<QListWidget>("lstTables");
    auto* go = control<QPushButton>("cmdGo");
    ASSERT_EQ(profiles->count(), 2);
    // No profile is selected until the user picks one.
    EXPECT_EQ(profiles->currentIndex(), -1);

    // The mouse: open the list, click "Second".
    QTest::mouseClick(profiles, Qt::LeftButton);
    QAbstractItemView* list = profiles->view();
    // The popup opens asynchronously, so the test waits for it before clicking a row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, testsupport::kDefaultWaitMs));
    // Row 1 is "Second", the second of the two entries.
    const QRect second_row = list->visualRect(list->model()->index(1, 0));
    // The pointer is moved onto the row first, as a user's would be, before the click.
    QTest::mouseMove(list->viewport(), second_row.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second_row.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, testsupport::kDefaultWaitMs));
    EXPECT_EQ(profiles->currentText(), QStringLiteral("Second"));
    EXPECT_EQ(m_dialog->Work().SelectedProfile, QStringLiteral("Second"));
    EXPECT_EQ(control<QLineEdit>("edtDumpFile")->text(), second);
    ASSERT_EQ(tables->count(), 2);
    // Loading "Second" leaves only t2 (row 1) checked.
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(tables->item(1)->checkState(), Qt::Checked);
    m_ui.buttons = {platform::MsgYes};
    QTest::mouseClick(go, Qt::LeftButton);
    // The queued Yes must be used up. If it is still there, Go never asked its question.
    EXPECT_TRUE(m_ui.buttons.empty()) << "Go asked nothing";
    EXPECT_TRUE(testsupport::readFile(second).contains("insert  into t2 values (7) ;"));
    EXPECT_FALSE(testsupport::readFile(second).contains("t1"));

    // The keyboard: Up in the closed box picks "First".
    profiles->setFocus();
    // Up moves the closed box from index 1 to index 0, "First", and loads that profile as it is
    // picked.
    QTest::keyClick(profiles, Qt::Key_Up);
    EXPECT_EQ(m_dialog->Work().SelectedProfile, QStringLiteral("First"));
    EXPECT_EQ(control<QLineEdit>("edtDumpFile")->text(), first);
    m_ui.buttons = {platform::MsgYes};
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_TRUE(m_ui.buttons.empty()) << "Go asked nothing";
    const QByteArray script = testsupport::readFile(first);
    EXPECT_TRUE(script.contains("insert  into t1 values (2) ;")) << script.toStdString();
    EXPECT_FALSE(script.contains("t2"));
    // The run must record no error line at all.
    EXPECT_TRUE(m_ui.lines.filter(QStringLiteral("error")).isEmpty()) << m_ui.lines.join(QLatin1Char('\n')).toStdString();
}

// A profile stored with no table shows the list with none checked, and so does a
// list the user unchecked: Go refuses either with the reason, before its question,
// and nothing is written.
TEST_F(TfrmDumpTest, GoWithNoTableCheckedIsRefused)
{
    const QString script = m_folder.filePath(QStringLiteral("none.sql"));
    // An empty table name stores a profile with no table to dump.
    storeProfile(QStringLiteral("Empty"), "", script);
    m_dialog->SetupWindow(quarimtest::selectedDatabase(db(), databaseName()));
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    auto* tables = control<QListWidget>("lstTables");
    auto* go = control<QPushButton>("cmdGo");
    // The line format is kind, title and text separated by tabs; this refusal has an empty title.
    const QString refused = QStringLiteral("error\t\tNo table is checked: check the tables to dump.");

    auto* profiles = control<QComboBox>("comDumpProfiles");
    profiles->setFocus();
    // Down from no selection (index -1) picks index 0, the only profile.
    QTest::keyClick(profiles, Qt::Key_Down);
    ASSERT_EQ(m_dialog->Work().SelectedProfile, QStringLiteral("Empty"));
    ASSERT_EQ(tables->count(), 1);
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Unchecked);
    // The refusal alone: Go's question would be a line of its own.
    QTest::mouseClick(go, Qt::LeftButton);
    // Exactly one line, the refusal, so Go stopped before asking anything.
    EXPECT_EQ(m_ui.lines, QStringList{refused});

    // Checked, then unchecked again from the keyboard.
    tables->setFocus();
    // Space toggles the check of the current row, so the row is made current first.
    tables->setCurrentRow(0);
    QTest::keyClick(tables, Qt::Key_Space);
    ASSERT_EQ(tables->item(0)->checkState(), Qt::Checked);
    QTest::keyClick(tables, Qt::Key_Space);
    ASSERT_EQ(tables->item(0)->checkState(), Qt::Unchecked);
    m_ui.lines.clear();
    // Answers are queued so that any question Go asked would go through. The only recorded line
    // must still be the refusal.
    m_ui.buttons = {platform::MsgOk, platform::MsgYes};
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(m_ui.lines, QStringList{refused});
    EXPECT_FALSE(QFile::exists(script));
}

} // namespace
