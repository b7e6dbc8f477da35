/*
 * Tests the editor page of the main window against a scripted UI, which hands out queued button
 * answers and file names and records every message it shows in lines, and a manual clock fixed at
 * 23 May 2025 10:15. The fixture's open() writes vorlink.ini into a temporary current folder,
 * builds the form, attaches the window editor port and runs the one-second tick once for the
 * deferred start. Only after that do the tests work the page through its widgets and named
 * buttons. The tests cover enabling and confirming a send and the work file out/0523q000 it
 * leaves. They also cover refusals for characters, full disks, large files and short indexes,
 * automatic wrapping at 63 characters, the Ц categories, and loading files and received telegrams
 * into the text or the cipher block. Layout, the queue page and the cipher block's move buttons
 * are checked as well.
 */
#include "link/shell/widgets/editorpage.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/tests/lastjournalentry.h"
#include "link/channel/widgets/clipboardtext.h"
#include "link/shell/editor/queuedfile.h"
#include "link/shell/widgets/queuepage.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "link/shell/widgets/tform_vumo.h"
#include "link/shell/widgets/windowports.h"
#include "platform/codepage.h"
#include "testsupport/files.h"
#include "testsupport/manualclock.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorlink;

namespace {

// Code page 1251, the form the work file takes when SaveTlg_ANSI=1.
QByteArray ansi(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

class EditorPageTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override
    {
        m_form.reset();
        qunsetenv("UI_LOG");
    }
    // The default settings file with the ANSI work file and index 680000; the old form is reset
    // first so that a test may call open again, as the refusal cases do, and get a fresh form with
    // the new settings.
    TForm_Vumo& open(const QByteArray& ini = "[PATH]\r\nSaveTlg_ANSI=1\r\n[EDITOR]\r\nIndex=680000\r\n")
    {
        m_form.reset();
        EXPECT_TRUE(m_dir.write("vorlink.ini", ini));
        ProgramValues v;
        v.title = QStringLiteral("Vumo/COM");
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        EngineServices services(m_ui);
        auto editor = std::make_unique<WindowTelegramEditor>();
        WindowTelegramEditor* editorPort = editor.get();
        services.editor = std::move(editor);
        // m_clock is declared before m_form, so it outlives the form that borrows it.
        services.clock = m_clock.borrowed();
        m_form = std::make_unique<TForm_Vumo>(v, m_journal, std::move(services));
        editorPort->Attach(m_form.get());
        // Called once by hand, since no timer runs in these tests.
        m_form->engine().Timer_1secTimer(); // the deferred start: the working day
        return *m_form;
    }
    EditorPage& page() { return *m_form->editorPage(); }
    // The window shown on the page "Редактор", as the operator works in it.
    void showEditor()
    {
        m_form->show();
        ASSERT_TRUE(testsupport::clickTab(*m_form->findChild<QTabWidget*>(), QStringLiteral("Редактор")));
    }
    // A received telegram of the working day shown on its page, "В редактор" pressed.
    void receivedToEditor(const QString& text, const QByteArray& lineText)
    {
        // Counts the calls: the first gives "001" and the file inp/0523/0523001.001, with its .tlg
        // sibling holding lineText, which is what reaches the cipher block in cipher mode.
        const QString number = QStringLiteral("%1").arg(++m_received, 3, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("inp/0523/0523") + number + u'.' + number;
        ASSERT_TRUE(m_dir.write(name.toLatin1(), ansi(text)));
        ASSERT_TRUE(m_dir.write((name + QStringLiteral(".tlg")).toLatin1(), lineText));
        TelegramListPage& received = *m_form->receivedPage();
        // The list is set to the clock's day, matching the 0523 folder.
        received.SetDate(QDate(2025, 5, 23));
        received.Fill();
        m_form->show();
        auto* pages = m_form->findChild<QTabWidget*>();
        ASSERT_TRUE(testsupport::clickTab(*pages, pages->tabText(pages->indexOf(&received))));
        // The row is found by the file's own name, e.g. "0523001.001", in column 2; exactly one
        // must match.
        const QList<QTreeWidgetItem*> rows = received.List()->findItems(name.section(u'/', -1), Qt::MatchExactly, 2);
        ASSERT_EQ(rows.size(), 1) << name.toStdString();
        testsupport::clickItem(*received.List(), rows.first());
        ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_In_Editor")));
    }
    QString currentTab() const
    {
        auto* pages = m_form->findChild<QTabWidget*>();
        return pages->tabText(pages->currentIndex());
    }

    testsupport::TempCurrentFolder m_dir;
    // Fixed time that the head's date field shows as "23/05 1015=".
    testsupport::ManualClock m_clock{QDateTime(QDate(2025, 5, 23), QTime(10, 15))};
    testsupport::ScriptedUi m_ui;
    TProtocol m_journal;
    std::unique_ptr<TForm_Vumo> m_form;
    // Last number handed out by receivedToEditor within one test.
    int m_received = 0;
};

TEST_F(EditorPageTest, TypedTelegramIsFiledAfterTheConfirmation)
{
    open();
    showEditor();
    page().Memo()->setPlainText(QStringLiteral("КОРОТКО"));
    // "КОРОТКО" has 7 characters, under the 17 a send needs; the next text has 23.
    EXPECT_FALSE(page().SendButton()->isEnabled()) << "fewer than 17 characters";
    page().Memo()->setPlainText(QStringLiteral("ПРИБЫВАЮ ЗАВТРА УТРОМ -"));
    EXPECT_TRUE(page().SendButton()->isEnabled());
    // Four words, the lone "-" counted as one.
    EXPECT_EQ(page().Words()->text(), QStringLiteral("4"));
    EXPECT_EQ(page().FromData()->text(), QStringLiteral("23/05 1015="));

    // Cancel answers the send question: nothing is filed, the number stays 0 and the button stays
    // disabled until the text changes again.
    m_ui.buttons.push_back(platform::MsgCancel);
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Send")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("out/0523q000")));
    EXPECT_FALSE(page().SendButton()->isEnabled()) << "disabled until the next change";
    EXPECT_EQ(m_form->engine().status().EditNumber, 0);

    // Setting the text again is the change that enables the button once more.
    page().Memo()->setPlainText(QStringLiteral("ПРИБЫВАЮ ЗАВТРА УТРОМ -"));
    m_ui.buttons.push_back(platform::MsgOk);
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Send")));
    // The file holds the index header, the text and a CRLF in code page 1251, followed by four
    // newlines.
    EXPECT_EQ(m_dir.read(QStringLiteral("out/0523q000")),
              ansi(QStringLiteral("П680000\r\nПРИБЫВАЮ ЗАВТРА УТРОМ -\r\n")) + "\n\n\n\n");
    EXPECT_EQ(m_form->engine().status().EditNumber, 1);
    // After filing, the window turns to the journal page, and the logged question holds the header
    // with its line break written as "\n".
    EXPECT_EQ(currentTab(), QStringLiteral("Протокол"));
    EXPECT_TRUE(m_ui.lines.last().startsWith(QStringLiteral("question\tОтправка телеграммы\tП680000\\n")));

    // An index of fewer than six digits: "Отправить" cannot be pressed, nothing is filed.
    showEditor();
    // A four-digit index keeps the button disabled, so the press fails, no message is added and
    // the number stays 1.
    page().Index()->setText(QStringLiteral("6800"));
    page().Memo()->setPlainText(QStringLiteral("ПРИБЫВАЮ ЗАВТРА УТРОМ"));
    const qsizetype asked = m_ui.lines.size();
    EXPECT_FALSE(testsupport::press(*m_form, QStringLiteral("Button_Send")));
    EXPECT_EQ(m_ui.lines.size(), asked);
    EXPECT_EQ(m_form->engine().status().EditNumber, 1);
}

// A typed character the file's code page or the line's 866 has no place for
// would reach the centre as "?" while the queued file holds it: "Отправить"
// names it, asks nothing and queues nothing.
TEST_F(EditorPageTest, SendRefusesACharacterTheLineCannotCarry)
{
    struct Case {
        bool ansiFile;
        QString text;
        QString told;
    };
    const QList<Case> cases{
        {true, QStringLiteral("ПРИБЫВАЮ ЗАВТРА УТРОМ 😀"),
         QStringLiteral("знак \"😀\" в строке 2 не имеет места в кодировке 1251")},
        {true, QStringLiteral("ПРИБЫВАЮ ЗАВТРА\nУТРОМ «ЭКСПРЕСС»"),
         QStringLiteral("знак \"«\" в строке 3 не имеет места в кодировке 866")},
        {false, QStringLiteral("ПРИБЫВАЮ ЗАВТРА УТРОМ 5 €"),
         QStringLiteral("знак \"€\" в строке 2 не имеет места в кодировке 866")},
        {false, QStringLiteral("ПРИБЫВАЮ ЗАВТРА\n😀 УТРОМ"),
         QStringLiteral("знак \"😀\" в строке 3 не имеет места в кодировке 866")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A fresh form for each case; SaveTlg_ANSI chooses the work file's code page.
        open(c.ansiFile ? "[PATH]\r\nSaveTlg_ANSI=1\r\n[EDITOR]\r\nIndex=680000\r\n"
                        : "[PATH]\r\nSaveTlg_ANSI=0\r\n[EDITOR]\r\nIndex=680000\r\n");
        showEditor();
        page().Memo()->setPlainText(c.text);
        ASSERT_TRUE(page().SendButton()->isEnabled());
        // Cleared so that the refusal must be the only message shown.
        m_ui.lines.clear();
        m_ui.buttons.push_back(platform::MsgOk); // would confirm, were it asked
        ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Send")));
        EXPECT_FALSE(QFile::exists(QStringLiteral("out/0523q000")));
        EXPECT_EQ(m_form->engine().status().EditNumber, 0);
        ASSERT_EQ(m_ui.lines.size(), 1) << m_ui.lines.join(u'\n').toStdString();
        EXPECT_TRUE(m_ui.lines.first().startsWith(u"error")) << m_ui.lines.first().toStdString();
        EXPECT_TRUE(m_ui.lines.first().endsWith(c.told)) << m_ui.lines.first().toStdString();
        // The OK is never taken by a refused send, so it is dropped before the next case.
        m_ui.buttons.clear();
    }

    // The same characters the line has: filed as before.
    showEditor();
    // Straight quotes exist in both code pages, so this text is filed.
    page().Memo()->setPlainText(QStringLiteral("ПРИБЫВАЮ ЗАВТРА УТРОМ \"ЭКСПРЕСС\""));
    m_ui.buttons.push_back(platform::MsgOk);
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Send")));
    EXPECT_TRUE(QFile::exists(QStringLiteral("out/0523q000")));
}

// "Отправить" on a full disk: the operator is told, no empty work file stays
// behind in the outgoing folder, and the number is not used up.
TEST_F(EditorPageTest, SendOnAFullDiskLeavesNoFileBehind)
{
    open();
    m_form->show();
    ASSERT_TRUE(testsupport::clickTab(*m_form->findChild<QTabWidget*>(), QStringLiteral("Редактор")));
    // Typed key by key, as the operator would, rather than set at once.
    testsupport::typeText(page().Memo(), QStringLiteral("ПРИБЫВАЮ ЗАВТРА УТРОМ"));
    ASSERT_TRUE(page().SendButton()->isEnabled());
    m_ui.buttons.push_back(platform::MsgOk); // "Выполнить"
    {
        // Files cannot grow while this limit is in scope, and only for the one click.
        const testsupport::FileSizeLimit full(0);
        QTest::mouseClick(page().SendButton(), Qt::LeftButton);
    }
    // Only the queue's lock.
    EXPECT_EQ(QDir(QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".vorlink.lock")});
    EXPECT_EQ(m_form->engine().status().EditNumber, 0);
    EXPECT_TRUE(std::any_of(m_ui.lines.begin(), m_ui.lines.end(), [](const QString& line) {
        return line.startsWith(u"error") && line.contains(u"0523q000");
    })) << m_ui.lines.join(u'\n').toStdString();

    // Typing changes the text, which enables the button again; without the limit the same name
    // 0523q000 is used because the number was not spent.
    testsupport::typeText(page().Memo(), QStringLiteral(" -"));
    m_ui.buttons.push_back(platform::MsgOk);
    QTest::mouseClick(page().SendButton(), Qt::LeftButton);
    EXPECT_EQ(QDir(QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".vorlink.lock"), QStringLiteral("0523q000")}));
}

// In the 800 x 600 window the cipher panel takes four fifths of the editor's
// height, so the block and the signature show several lines; the texts and the
// head's fields are in the screen font, as the journal and the lists are.
TEST_F(EditorPageTest, CipherPanelHeightAndScreenFont)
{
    // There is no PATH section here; the FONT section sets the screen font that every pane shares.
    open("[EDITOR]\r\nIndex=680000\r\n[FONT]\r\nName=DejaVu Sans Mono\r\nSize=11\r\nStyle=\r\n");
    m_form->resize(800, 600);
    m_form->show();
    ASSERT_TRUE(testsupport::clickTab(*m_form->findChild<QTabWidget*>(), QStringLiteral("Редактор")));
    QTest::mouseClick(page().CipherMode(), Qt::LeftButton);
    ASSERT_TRUE(page().CipherMode()->isChecked());
    QCoreApplication::processEvents();
    const int text = page().Memo()->height();
    const int panel = page().CipherPanel()->height();
    // The panel's share of the two heights must be 0.8 within 0.02, e.g. a text of 100 and a panel
    // of 400.
    EXPECT_NEAR(double(panel) / (text + panel), 0.8, 0.02) << text << " + " << panel;
    const int line = page().CipherView()->fontMetrics().lineSpacing();
    EXPECT_GE(page().CipherView()->viewport()->height(), 4 * line);
    EXPECT_GE(page().Signature()->viewport()->height(), 2 * line);

    // The received page's text pane serves as the reference screen font.
    const QFont pane = m_form->receivedPage()->Memo()->font();
    EXPECT_EQ(pane.family(), QStringLiteral("DejaVu Sans Mono"));
    for (QWidget* w : std::initializer_list<QWidget*>{page().Memo(), page().CipherView(), page().Signature(), page().Category(),
                                                      page().Index(), page().From(), page().Words(), page().FromData()})
        EXPECT_EQ(w->font(), pane) << w->objectName().toStdString();
    EXPECT_FALSE(page().Memo()->font().bold());
}

// With AutoFormat on, a line longer than 63 characters is broken, at a run of blanks where one
// exists, with the blanks dropped.
TEST_F(EditorPageTest, Line63WrapsWithAndWithoutABlank)
{
    open("[EDITOR]\r\nAutoFormat=1\r\n");
    ASSERT_TRUE(page().AutoFormat()->isChecked());
    // 64 letters become 63, a line break and the last letter.
    page().Memo()->setPlainText(QString(64, u'А'));
    EXPECT_EQ(page().Memo()->toPlainText(), QString(63, u'А') + u'\n' + u'А');
    // The second line is 60 + 2 + 4 = 66 characters, so it breaks at the two blanks, and both go.
    page().Memo()->setPlainText(QStringLiteral("ПЕРВАЯ\n") + QString(60, u'Б') + QStringLiteral("  ВВВВ"));
    EXPECT_EQ(page().Memo()->toPlainText(), QStringLiteral("ПЕРВАЯ\n") + QString(60, u'Б') + QStringLiteral("\nВВВВ"));
    // Unticked, the same 64 letters stay on one line.
    page().AutoFormat()->setChecked(false);
    page().Memo()->setPlainText(QString(64, u'А'));
    EXPECT_EQ(page().Memo()->toPlainText(), QString(64, u'А'));
}

TEST_F(EditorPageTest, CategoryWithЦShowsTheSchemaAndClearingRestores)
{
    // The category list comes from the settings in code page 866; index 1 is "ЦП".
    open("[EDITOR]\r\nCategory=" + platform::fromUnicode(QStringLiteral("П,ЦП"), platform::CodePage::Cp866)
         + "\r\nIndex=680000\r\n");
    showEditor();
    // A category with Ц hides the index field and shows the schema field, whose value forms the
    // first line.
    page().Category()->setCurrentIndex(1);
    EXPECT_TRUE(page().Index()->isHidden());
    EXPECT_FALSE(page().Schema()->isHidden());
    page().Schema()->setText(QStringLiteral("123"));
    EXPECT_EQ(page().BuildEditorTelegram().lines.first(), QStringLiteral("ЦП123=123"));

    page().Memo()->setPlainText(QStringLiteral("ТЕКСТ"));
    page().Index()->setText(QStringLiteral("111111"));
    // Clear empties the text, returns the category to the first entry and the index to the
    // settings' 680000, zeroes the words, and stays on the editor page.
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Editor_Clear")));
    EXPECT_EQ(page().Memo()->toPlainText(), QString());
    EXPECT_EQ(page().Category()->currentIndex(), 0);
    EXPECT_EQ(page().Index()->text(), QStringLiteral("680000"));
    EXPECT_EQ(page().Words()->text(), QStringLiteral("0"));
    EXPECT_EQ(currentTab(), QStringLiteral("Редактор"));
}

TEST_F(EditorPageTest, LoadingFromAFileAndIntoTheCipherBlock)
{
    open();
    // A file in code page 866 with a frame line and a closing "НННН" line followed by blanks.
    ASSERT_TRUE(m_dir.write(
        "t.txt", platform::fromUnicode(QStringLiteral("ЗЦЗЦ 012 П\r\n(1) ТЕКСТ\r\nНННН  \r\n"), platform::CodePage::Cp866)));
    m_ui.files.push_back(m_dir.filePath(QStringLiteral("t.txt")));
    showEditor();
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Editor_Load")));
    EXPECT_EQ(page().Memo()->toPlainText(), QStringLiteral("12 П\n(1) ТЕКСТ\n\n")) << "code page 866 found, the frame cut";
    EXPECT_TRUE(test::lastJournalEntry(m_journal).endsWith(platform::fromUnicode(
        QStringLiteral("В редактор загружен файл:") + m_dir.filePath(QStringLiteral("t.txt")), platform::CodePage::Cp866)));

    // A file starting with "|", loaded while cipher mode is on.
    ASSERT_TRUE(m_dir.write("c.tlg", "|ABC\n#123"));
    m_ui.files.push_back(m_dir.filePath(QStringLiteral("c.tlg")));
    // The load dialog offers "В криптоблок" ticked while the editor is in cipher mode.
    QTest::mouseClick(page().CipherMode(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Editor_Load")));
    EXPECT_TRUE(page().CipherMode()->isChecked());
    EXPECT_EQ(page().CipherBlock(), QByteArray("|ABC\n#123"));
    // With registers shown, the view adds ">" before the line break; hidden, the "|", "#" and ">"
    // marks go.
    EXPECT_EQ(page().CipherView()->toPlainText(), QStringLiteral("|ABC>\n#123"));
    page().ShowRegisters()->setChecked(false);
    EXPECT_EQ(page().CipherView()->toPlainText(), QStringLiteral("ABC\n123"));

    // Cipher mode files the block after the text, in code page 1251.
    page().Memo()->setPlainText(QStringLiteral("ТЕКСТ"));
    page().Signature()->setPlainText(QStringLiteral("ПОДПИСЬ"));
    // The block follows the text and its CRLF as stored, and the signature follows the block with
    // nothing between them.
    EXPECT_EQ(page().BuildEditorTelegram().text, ansi(QStringLiteral("П680000\r\nТЕКСТ\r\n|ABC\n#123ПОДПИСЬ")));
}

// "Загрузить" with a file larger than any telegram: refused with a word, the
// text kept, the window never held by it.
TEST_F(EditorPageTest, LargeFileIsNotLoaded)
{
    open();
    page().Memo()->setPlainText(QStringLiteral("ТЕКСТ"));
    // 10 MiB, far beyond the 65536-byte limit that the error names; the title in the message is
    // the one open() set.
    ASSERT_TRUE(m_dir.write("big.txt", QByteArray(10 * 1024 * 1024, 'A')));
    m_ui.files.push_back(m_dir.filePath(QStringLiteral("big.txt")));
    QTest::mouseClick(page().findChild<QPushButton*>(QStringLiteral("Button_Editor_Load")), Qt::LeftButton);
    EXPECT_EQ(page().Memo()->toPlainText(), QStringLiteral("ТЕКСТ"));
    ASSERT_FALSE(m_ui.lines.isEmpty());
    EXPECT_TRUE(m_ui.lines.last().startsWith(QStringLiteral("error\tVumo/COM\tФайл больше 65536 байт")))
        << m_ui.lines.last().toStdString();
}

TEST_F(EditorPageTest, OtherPagesTextsAndTheResend)
{
    open();
    // The frame line and the "НННН" line with its blanks go; the "X" after them stays in the text.
    receivedToEditor(QStringLiteral("ЗЦЗЦ 012 ЗАГОЛОВОК\r\nТЕКСТ\r\nНННН  X"), "RAW");
    EXPECT_EQ(page().Memo()->toPlainText(), QStringLiteral("ТЕКСТ\nX"));
    EXPECT_EQ(currentTab(), QStringLiteral("Редактор"));
    // In cipher mode the second received telegram's .tlg content fills the block, and the text
    // stays empty.
    QTest::mouseClick(page().CipherMode(), Qt::LeftButton);
    receivedToEditor(QStringLiteral("ЗАГОЛОВОК\r\nТЕКСТ"), "|RAW");
    EXPECT_EQ(page().CipherBlock(), QByteArray("|RAW"));
    EXPECT_EQ(page().Memo()->toPlainText(), QString());

    // The receive path files a received telegram again without asking.
    m_form->engine().services().editor->FileWithoutConfirmation(QStringLiteral("ПЕРЕСЫЛ\r\nТЕКСТ"));
    // Pending events are processed before the file is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_dir.read(QStringLiteral("out/0523q000")), ansi(QStringLiteral("ПЕРЕСЫЛ\r\nТЕКСТ\r\n")));
    EXPECT_TRUE(m_ui.lines.isEmpty());
}

// The town in "От" shows whole at the window's size; "Сеть" is as wide as its two digits.
TEST_F(EditorPageTest, HeadFieldsFitTheirValues)
{
    open();
    m_form->show();
    m_form->findChild<QTabWidget*>()->setCurrentWidget(&page());
    // Lets the layout settle before the widths are measured.
    QCoreApplication::processEvents();
    auto* from = page().findChild<QLineEdit*>(QStringLiteral("TntEdit_Editor_From"));
    auto* net = page().findChild<QLineEdit*>(QStringLiteral("MaskEdit_Net"));
    from->setText(QStringLiteral("СЕВЕРСК"));
    const QFontMetrics metrics(from->font());
    // Wide enough for a longer town than the one typed.
    EXPECT_GE(from->width(), metrics.horizontalAdvance(QStringLiteral("СЕВЕРСК-ГОРОДОК")));
    // "Сеть" is narrower than four digits plus some margin, yet still fits two.
    EXPECT_LT(net->width(), metrics.horizontalAdvance(QStringLiteral("0000")) + 2 * metrics.averageCharWidth() + 16);
    EXPECT_GE(net->width(), QFontMetrics(net->font()).horizontalAdvance(QStringLiteral("00")));
}

TEST_F(EditorPageTest, QueuePageDeletesAndRetries)
{
    open();
    m_form->show();
    auto* pages = m_form->findChild<QTabWidget*>();
    QueuePage& queue = *m_form->queuePage();
    // The tab is hidden while the queue holds nothing.
    queue.RefreshQueueList();
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(&queue))) << "hidden while empty";
    // Files with .b01 and .brk suffixes both show as queue rows.
    ASSERT_TRUE(m_dir.write("out/0523q007.b01", "A"));
    ASSERT_TRUE(m_dir.write("out/0523q008.brk", "B"));
    queue.RefreshQueueList();
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(&queue)));
    ASSERT_TRUE(testsupport::clickTab(*pages, pages->tabText(pages->indexOf(&queue))));
    ASSERT_EQ(queue.List()->topLevelItemCount(), 2);
    // Retry is disabled until a row is selected.
    EXPECT_FALSE(queue.RetryButton()->isEnabled());
    testsupport::clickRow(*queue.List(), 0);
    // The first row is 0523q007.b01, and its content is shown.
    EXPECT_EQ(queue.Memo()->toPlainText(), QStringLiteral("A"));
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Queue_RetrySend")));
    // Retry gives the file back its plain queue name without the suffix and removes its row.
    EXPECT_TRUE(QFile::exists(QStringLiteral("out/0523q007")));
    ASSERT_EQ(queue.List()->topLevelItemCount(), 1);
    testsupport::clickRow(*queue.List(), 0);
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Queue_Delete")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("out/0523q008.brk")));
    // Deleting the last row removes its file and hides the tab again.
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(&queue)));
}

} // namespace

namespace {

TEST_F(EditorPageTest, CipherBlockMovesDropsAndSaves)
{
    open();
    showEditor();
    QTest::mouseClick(page().CipherMode(), Qt::LeftButton);
    // Two lines in the block, each ended by a newline.
    page().SetCipherBlock("AAA\nBBB\n");
    // ".>", "__>", "<." and "<___".
    const QList<QPushButton*> moves = page().MoveButtons();
    EXPECT_TRUE(moves.first()->isEnabled());
    // "<___" moves the last line, "BBB\n", into the signature, where it shows with the ">" marker.
    QTest::mouseClick(moves[3], Qt::LeftButton);
    EXPECT_EQ(page().Signature()->toPlainText(), QStringLiteral("BBB>\n"));
    EXPECT_EQ(page().CipherBlock(), QByteArray("AAA\n"));
    // Shift drops one character instead of moving it, so the text stays empty.
    QTest::mouseClick(moves[0], Qt::LeftButton, Qt::ShiftModifier); // Shift: dropped
    EXPECT_EQ(page().CipherBlock(), QByteArray("AA\n"));
    EXPECT_EQ(page().Memo()->toPlainText(), QString());
    QTest::mouseClick(page().ShowRegisters(), Qt::LeftButton);
    ASSERT_FALSE(page().ShowRegisters()->isChecked());
    // "__>" moves all that remains into the text, without markers since the registers are hidden;
    // the block empties and the move buttons are disabled.
    QTest::mouseClick(moves[1], Qt::LeftButton);
    EXPECT_EQ(page().Memo()->toPlainText(), QStringLiteral("AA\n")) << "the markers go when the registers are hidden";
    EXPECT_TRUE(page().CipherBlock().isEmpty());
    EXPECT_FALSE(page().MoveButtons().first()->isEnabled());

    page().SetCipherBlock("#123");
    // The scripted save dialog answers "block", and the file is written as block.tlg holding the
    // block's bytes as stored.
    m_ui.files.push_back(QStringLiteral("block"));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_form, QStringLiteral("Menu_SaveCrypt")));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_form, QStringLiteral("Menu_SaveCrypt"))); // no name the second time: nothing
    EXPECT_EQ(m_dir.read(QStringLiteral("block.tlg")), QByteArray("#123"));
    EXPECT_TRUE(test::lastJournalEntry(m_journal).endsWith(
        platform::fromUnicode(QStringLiteral("Сохранено содержимое криптоблока в файле: block.tlg"), platform::CodePage::Cp866)));

    // With an empty clipboard the paste action is disabled, so choosing it fails.
    CopyTextToClipboard(QString());
    EXPECT_FALSE(testsupport::chooseMenuItem(*m_form, QStringLiteral("Menu_PasteCrypt")));
    EXPECT_FALSE(page().CipherMenu()->findChild<QAction*>(QStringLiteral("Menu_PasteCrypt"))->isEnabled()) << "nothing to paste";
}

} // namespace
