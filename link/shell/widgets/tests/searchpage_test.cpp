/*
 * Drives the search page of the main window against a temporary folder of received files. The
 * printer and telegram editor are replaced by proxies that log into one shared Recorder. The first
 * test checks searchTextForEditor on its own. The second builds the whole TForm_Vumo, runs a
 * search, selects rows and presses print and "to editor". It then checks what the proxies logged
 * and which tab is current, and that a search with no match empties both the list and the text.
 */
#include "link/shell/widgets/searchpage.h"

#include "link/channel/exchangejournal.h"
#include "link/shell/widgets/tform_vumo.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

// What the page asked of the printer and the editor, in order.
struct Recorder {
    // Logs each print job as one string: "print+ " when a header was asked for, else "print ",
    // then the lines joined with '|'. Returning true reports the job as printed.
    bool PrintLines(const QStringList& lines, bool withHeader)
    {
        calls << (withHeader ? QStringLiteral("print+ ") : QStringLiteral("print ")) + lines.join(u'|');
        return true;
    }
    void LoadToEditor(const QString& text) { calls << QStringLiteral("editor ") + text; }
    QStringList calls;
};

// EngineServices takes the printer and editor by unique_ptr, so the form owns the proxies while
// the Recorder they forward to stays with the test for the assertions.
struct PrinterProxy : PrinterPort {
    explicit PrinterProxy(Recorder& r)
        : recorder(r)
    {
    }
    bool PrintLines(const QStringList& lines, bool withHeader) override { return recorder.PrintLines(lines, withHeader); }
    Recorder& recorder;
};
struct EditorProxy : TelegramEditor {
    explicit EditorProxy(Recorder& r)
        : recorder(r)
    {
    }
    void LoadToEditor(const QString& text) override { recorder.LoadToEditor(text); }
    Recorder& recorder;
};

TEST(SearchPage, TextForTheEditor)
{
    // Each pair is raw file text and the expected editor text. The first line is dropped and the
    // text stops before "НННН", so case one keeps "ТЕКСТ\r\n". Case two has LF breaks and no end
    // marker, and comes back joined with CRLF. A single line leaves nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"ЗЦЗЦ 141\r\nТЕКСТ\r\nНННН  хвост", "ТЕКСТ\r\n"},
        {"ЗЦЗЦ 141\nТЕКСТ\nещё", "ТЕКСТ\r\nещё"},
        {"одна", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(searchTextForEditor(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(SearchPage, FindShowPrintAndTakeToTheEditor)
{
    testsupport::TempCurrentFolder dir;
    // UI_LOG points at a file inside the temporary folder and is cleared again as the test ends.
    qputenv("UI_LOG", QFile::encodeName(dir.filePath(QStringLiteral("ui.log"))));
    ASSERT_TRUE(dir.write("vorlink.ini", "[PATH]\r\ninp=inp\\\r\nSaveTlg_ANSI=1\r\n"));
    // Today's month and day as four digits, as in "0312", name both the day folder and the start
    // of each file name, e.g. 0312u141.001.
    const QString day = QDate::currentDate().toString(QStringLiteral("MMdd"));
    QDir().mkpath(QStringLiteral("inp/") + day);
    ASSERT_TRUE(dir.write(QStringLiteral("inp/%1/%1u141.001").arg(day), "ZCZC 141\r\nTEXT\r\nNNNN  tail"));
    ASSERT_TRUE(dir.write(QStringLiteral("inp/%1/%1u142.002").arg(day), "one line"));
    Recorder recorder;
    testsupport::ScriptedUi ui;
    EngineServices services(ui);
    services.printer = std::make_unique<PrinterProxy>(recorder);
    services.editor = std::make_unique<EditorProxy>(recorder);
    TProtocol journal;
    ProgramValues values;
    values.settingsPath = dir.filePath(QStringLiteral("vorlink.ini"));
    TForm_Vumo form(values, journal, std::move(services));
    SearchPage& page = *form.searchPage();
    page.findChild<QPushButton*>(QStringLiteral("TntButton_Search"))->click();
    ASSERT_EQ(page.List()->topLevelItemCount(), 2);
    EXPECT_EQ(page.List()->topLevelItem(1)->text(0), QStringLiteral("2"));
    EXPECT_EQ(page.List()->topLevelItem(1)->text(3), day + QStringLiteral("u142.002"));

    auto* print = page.findChild<QPushButton*>(QStringLiteral("TntButton_Search_Print"));
    auto* toEditor = page.findChild<QPushButton*>(QStringLiteral("TntButton_Search_ToEdit"));
    page.List()->setCurrentItem(page.List()->topLevelItem(1));
    EXPECT_EQ(page.Memo()->toPlainText(), QStringLiteral("one line"));
    // Print stays disabled while the one-line file is current and becomes enabled once the
    // three-line file is.
    EXPECT_FALSE(print->isEnabled());
    page.List()->setCurrentItem(page.List()->topLevelItem(0));
    EXPECT_TRUE(print->isEnabled());
    // The print job carries the file's lines without a header, and the editor receives the text
    // after the first line. The Latin "NNNN" is not cut the way "НННН" is in the first test, so
    // the tail stays.
    print->click();
    toEditor->click();
    EXPECT_EQ(recorder.calls,
              (QStringList{QStringLiteral("print ZCZC 141|TEXT|NNNN  tail"), QStringLiteral("editor TEXT\r\nNNNN  tail")}));
    // Taking text to the editor also switches the form's tab widget to the "Редактор" page.
    EXPECT_EQ(form.findChild<QTabWidget*>()->tabText(form.findChild<QTabWidget*>()->currentIndex()), QStringLiteral("Редактор"));

    // Only the text field narrows now; nothing found empties the view.
    page.findChild<QLineEdit*>(QStringLiteral("TntEdit_Search_Text"))->setText(QStringLiteral("absent"));
    page.findChild<QPushButton*>(QStringLiteral("TntButton_Search"))->click();
    EXPECT_EQ(page.List()->topLevelItemCount(), 0);
    EXPECT_TRUE(page.Memo()->toPlainText().isEmpty());
    qunsetenv("UI_LOG");
}

} // namespace
