/*
 * Tests the options dialog TfrmOptions over a TAdminSettings backed by a settings file in a
 * temporary folder. open() builds a fresh dialog from the current settings each time it is called,
 * so a second call shows what the first dialog saved. Each test works the dialog's controls, which
 * change the dialog's working copy (Work()) at once, and then closes it. OK copies that working
 * copy into the settings and writes the syntax scheme to Quarim.sch. Cancel leaves the settings
 * and the scheme file as they were, except for code template edits, which are kept.
 */
#include "admin/shell/displayformats.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/widgets/tfrmoptions.h"
#include "admin/shell/widgets/tschemeeditor.h"

#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using namespace quarim;

class TfrmOptionsTest : public ::testing::Test {
protected:
    // A new settings object per test, over an empty folder, so each test starts from the
    // first-start defaults.
    void SetUp() override { m_settings = std::make_unique<TAdminSettings>(m_store, m_folder.path()); }

    // Replaces any earlier dialog, which is destroyed, and reads the settings as they stand now.
    TfrmOptions& open()
    {
        m_dialog = std::make_unique<TfrmOptions>(m_ui, *m_settings);
        return *m_dialog;
    }

    // Finds the open dialog's child of type W by object name, failing the test with the name when
    // it is missing. EXPECT is used because gtest's ASSERT macros only work in functions that
    // return void.
    template<typename W>
    W* control(const char* name) const
    {
        W* found = m_dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(const char* name) const { control<QPushButton>(name)->click(); }

    testsupport::ScriptedUi m_ui;
    testsupport::TempFolder m_folder;
    // Declared after m_folder because its initializer uses the folder's path.
    SettingsStore m_store{m_folder.filePath(QStringLiteral("quarim.settings"))};
    std::unique_ptr<TAdminSettings> m_settings;
    // Declared after m_settings so that it is destroyed before the settings it was built on.
    std::unique_ptr<TfrmOptions> m_dialog;
};

TEST_F(TfrmOptionsTest, FirstStartShowsTheDefaults)
{
    open();
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Options"));
    // The boxes ticked on a first start. Every other editor and interface box must be clear.
    const QStringList checkedByDefault
        = {"chkColorSyntax", "chkAutoIndent",          "chkDrawGutter",       "chkThumbTracking",
           "chkLineNumbers", "chkLineNumbersOnGutter", "chkFindTextAtCursor", "chkOverwriteBlocks",
           "chkLimitEOL",    "chkGroupUndo",           "chkBackUnindents",    "chkShowPrimKeyWarning"};
    // The tables of editor and interface boxes give each box's object name, so the check covers
    // every box they list.
    for (const EditorOptionBox& box : EditorOptionBoxes())
        EXPECT_EQ(control<QCheckBox>(box.control)->isChecked(), checkedByDefault.contains(QLatin1String(box.control)))
            << box.control;
    for (const InterfaceOptionBox& box : InterfaceOptionBoxes())
        EXPECT_EQ(control<QCheckBox>(box.control)->isChecked(), checkedByDefault.contains(QLatin1String(box.control)))
            << box.control;
    // No dump default is ticked on a first start.
    for (const DumpDefaultsBox& box : DumpDefaultsBoxes())
        EXPECT_FALSE(control<QCheckBox>(box.control)->isChecked()) << box.control;
    EXPECT_TRUE(control<QLineEdit>("edtConnTargetServerPort")->text().isEmpty());
    for (const char* name : {"cmbFormatDate", "cmbFormatTime", "cmbFormatInteger", "cmbFormatFloat"})
        EXPECT_TRUE(control<QComboBox>(name)->currentText().isEmpty()) << name;
    // On a first start the date format list holds seven entries. After OK saves a new format, the
    // next opening shows eight.
    EXPECT_EQ(control<QComboBox>("cmbFormatDate")->count(), 7);
    EXPECT_EQ(control<QLabel>("lblFormatIntegerSample")->text(), QStringLiteral("1234567890"));
    EXPECT_EQ(control<QLineEdit>("txtBlockIndent")->text(), QStringLiteral("2"));
    EXPECT_EQ(control<QLineEdit>("txtTabStops")->text(), QStringLiteral("2,4,6,8,10"));
    // The sample SQL in the preview memo has nine lines.
    EXPECT_EQ(control<QPlainTextEdit>("mmoSQL")->document()->blockCount(), 9);
    // The dump defaults keep the dump dialog's rules.
    EXPECT_FALSE(control<QCheckBox>("chkTableOptions")->isEnabled());
    control<QCheckBox>("chkTablesCreate")->click();
    // Ticking table creation enables the table options box, as in the dump dialog.
    EXPECT_TRUE(control<QCheckBox>("chkTableOptions")->isEnabled());
    EXPECT_EQ(testsupport::checkWindow(*m_dialog, QStringLiteral("frmOptions")), QStringList());
}

TEST_F(TfrmOptionsTest, OkAppliesEverythingAndWritesTheScheme)
{
    // Set before the dialog opens. After OK the test expects it cleared, although no box for it is
    // clicked.
    m_settings->DefaultDumpProfile.TargetOptions.set(toLogToFile);
    open();
    control<QCheckBox>("chkSelectFoundText")->click();
    // A click changes the dialog's working copy at once, before OK.
    EXPECT_TRUE(m_dialog->Work().SampleStringsOptions.test(soSelectFoundText));
    control<QCheckBox>("chkWordWrap")->click();
    // Word wrap is applied to the preview memo at once.
    EXPECT_EQ(control<QPlainTextEdit>("mmoSQL")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    control<QCheckBox>("chkShowTableProps")->click();
    control<QLineEdit>("edtDateSeparator")->selectAll();
    // The whole separator is selected first, so the typed text replaces it with "-.".
    testsupport::typeText(control<QLineEdit>("edtDateSeparator"), QStringLiteral("-."));
    control<QComboBox>("cmbFormatDate")->setCurrentText(QStringLiteral("yyyy/MM/dd"));
    control<QComboBox>("cmbFormatFloat")->setCurrentText(QStringLiteral("0.0E+0"));
    // This float pattern gives the error sample, yet OK still stores the pattern.
    EXPECT_EQ(control<QLabel>("lblFormatFloatSample")->text(), QStringLiteral("Error, please try again"));
    // An edit in the scheme editor reaches the program only through OK.
    m_dialog->SchemeEditor()->Edit().Working().Blocks.at(0).Groups.at(0).Style = QStringLiteral("italic");
    control<QTabWidget>("PageControl")->setCurrentIndex(2);
    // The outer page 2 and the inner page 1 are chosen so that the next opening can be shown to
    // restore them.
    control<QTabWidget>("pgcSQLEdit")->setCurrentIndex(1);

    click("cmdOK");
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_settings->SQLMemoStringsOptions.test(soSelectFoundText));
    EXPECT_TRUE(m_settings->SQLMemoWordWrap);
    EXPECT_TRUE(m_settings->InterfaceOptions.test(ioShowTableProps));
    EXPECT_EQ(m_settings->DateSeparator, QStringLiteral("-."));
    // The display form keeps only the separator's first character.
    EXPECT_EQ(m_settings->Display.DateSeparator, QLatin1Char('-'));
    EXPECT_EQ(m_settings->FormatDate, QStringLiteral("yyyy/MM/dd"));
    // The '/' in the saved pattern comes out as '-', the separator's first character.
    EXPECT_EQ(m_settings->Display.formatDate(QDate(2026, 3, 7)), QStringLiteral("2026-03-07"));
    EXPECT_EQ(m_settings->FormatFloat, QStringLiteral("0.0E+0"));
    EXPECT_FALSE(m_settings->DefaultDumpProfile.TargetOptions.test(toLogToFile));
    EXPECT_EQ(m_settings->SyntaxScheme.Blocks.at(0).Groups.at(0).Style, QStringLiteral("italic"));
    TSyntaxScheme saved;
    // The scheme is read back from the file OK wrote, not only from memory.
    ASSERT_TRUE(saved.loadFromFile(m_folder.filePath(QStringLiteral("Quarim.sch"))).loaded());
    EXPECT_EQ(saved.Blocks.at(0).Groups.at(0).Style, QStringLiteral("italic"));

    // The placement and both pages come back with the next opening.
    open();
    EXPECT_EQ(control<QTabWidget>("PageControl")->currentIndex(), 2);
    EXPECT_EQ(control<QTabWidget>("pgcSQLEdit")->currentIndex(), 1);
    EXPECT_EQ(control<QComboBox>("cmbFormatDate")->currentText(), QStringLiteral("yyyy/MM/dd"));
    // The typed date format joined the list, which now holds eight entries.
    EXPECT_EQ(control<QComboBox>("cmbFormatDate")->count(), 8);
}

TEST_F(TfrmOptionsTest, CancelKeepsOnlyTheTemplateEdits)
{
    // The scheme file as it was before the dialog opened, or empty if there is none. Cancel must
    // leave it byte for byte the same.
    const QByteArray schemeBefore = [&] {
        QFile file(m_folder.filePath(QStringLiteral("Quarim.sch")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    m_settings->CodeTemplates.Items.push_back({QStringLiteral("sel"), QStringLiteral("select"), QStringLiteral("select *")});
    open();
    auto* list = control<QListWidget>("lstCodeTemplates");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    EXPECT_EQ(control<QLineEdit>("txtTemplateName")->text(), QStringLiteral("sel"));

    // A name of spaces only adds no template.
    m_ui.inputs.push_back(QStringLiteral("   "));
    click("cmdAdd");
    EXPECT_EQ(list->count(), 1);
    m_ui.inputs.push_back(QStringLiteral("ins"));
    click("cmdAdd");
    EXPECT_EQ(list->count(), 2);
    // Adding a template leaves the selection on the row that was current.
    EXPECT_EQ(list->currentRow(), 0);
    // The last prompt asked for the template's name, under the title "New Template".
    EXPECT_EQ(m_ui.lines.last(), QStringLiteral("input\tNew Template\tName"));

    // A rename goes to the list entry when another template is clicked.
    control<QLineEdit>("txtTemplateName")->setText(QStringLiteral("select_all"));
    list->setCurrentRow(1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("select_all"));
    EXPECT_EQ(control<QLineEdit>("txtTemplateName")->text(), QStringLiteral("ins"));

    control<QCheckBox>("chkShowTableProps")->click();
    // Both toggles are undone by Cancel. The checks below find the settings at their earlier
    // values.
    control<QCheckBox>("chkColorSyntax")->click();
    click("cmdCancel");
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(m_settings->InterfaceOptions.test(ioShowTableProps));
    EXPECT_TRUE(m_settings->SQLMemoOptions.test(moColorSyntax));
    // The template rename and the added template survive Cancel.
    ASSERT_EQ(m_settings->CodeTemplates.Items.size(), 2u);
    EXPECT_EQ(m_settings->CodeTemplates.Items[0].Name, QStringLiteral("select_all"));
    EXPECT_EQ(m_settings->CodeTemplates.Items[1].Name, QStringLiteral("ins"));
    QFile scheme(m_folder.filePath(QStringLiteral("Quarim.sch")));
    ASSERT_TRUE(scheme.open(QIODevice::ReadOnly));
    EXPECT_EQ(scheme.readAll(), schemeBefore);
}

} // namespace
