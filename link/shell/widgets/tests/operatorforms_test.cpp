/*
 * Tests the operator window TForm_Vumo by pressing its buttons, clicking its menus and waiting on
 * its timers, then checking what reached the line, the sound player, the journal and the UI log.
 * Each test first calls open(). open() writes vorlink.ini into the test's temporary current
 * folder, builds EngineServices from recording channel, sound and other-modal classes, attaches
 * the editor, list and dialog ports to the new form, and waits for its first tick. The fixture
 * keeps raw pointers to services that the form owns, so they are valid only until the next open()
 * or TearDown. Text on the line and in the journal is compared as code page 866 bytes made by
 * oem().
 */
#include "link/shell/widgets/operatorforms.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/tests/lastjournalentry.h"
#include "link/channel/widgets/clipboardtext.h"
#include "link/channel/widgets/prtwindow.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "link/shell/widgets/tform_options.h"
#include "link/shell/widgets/tform_vumo.h"
#include "link/shell/widgets/windowports.h"
#include "platform/codepage.h"
#include "platform/widgets/programwindows.h"
#include "testsupport/files.h"
#include "testsupport/manualclock.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/wait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

using namespace vorlink;

namespace {

// Encodes text as code page 866 bytes, the form in which the tests expect it on the line and in
// the journal.
QByteArray oem(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

// Records each Send in sent instead of transmitting. IsConnected reports the connected flag that
// the tests set, and vpnOnline keeps whatever the form last passed to SetVpnOnline.
class LineChannel : public ChannelThread {
public:
    bool IsConnected() const override { return connected; }
    void Send(const QByteArray& text) override { sent << text; }
    void SetVpnOnline(bool online) override { vpnOnline = online; }
    bool connected = false;
    bool vpnOnline = false;
    QList<QByteArray> sent;
};

// Logs each sound call as a string, with the loop flag as a number, so a looping r.wav logs "play
// r.wav 1".
class Sounds : public SoundPlayer {
public:
    void Beep() override { calls << QStringLiteral("beep"); }
    void PlayFile(const QString& path, bool loop) override { calls << QStringLiteral("play %1 %2").arg(path).arg(loop); }
    void Stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};

// Another program's modal dialog as the test has it; the pop-ups count their looks.
class ScriptedOtherModal final : public OtherModalProbe {
public:
    bool Active() const override
    {
        ++asked;
        return active;
    }
    bool active = false;
    // Mutable so the const Active() can count each call; the waiting test watches it to know the
    // pop-ups have polled again.
    mutable int asked = 0;
};

// Length of one program second in these tests. open() passes it as ProgramValues::second, so a
// countdown of N seconds takes about N × 10 ms; RAutoConfirm=3, for example, runs out after about
// 30 ms.
constexpr std::chrono::milliseconds kSecond(10);
// The signal buttons in their row.
const char* const kSignalButtons[] = {"Button_KG0", "Button_KG1", "Button_KG2", "Button_KG4", "Button_KG5"};

::testing::AssertionResult press(QWidget& window, const char* name)
{
    // Wraps testsupport::press for the Latin-1 object names used here, returning an
    // AssertionResult so a failed press can be asserted with its message.
    return testsupport::press(window, QString::fromLatin1(name));
}

// The journal's pop-up menu, opened by a right click on the journal as the desktop
// delivers it; nothing when no menu came.
QMenu* openJournalMenu(TForm_Vumo& form)
{
    TPrtWindow* view = form.journalView();
    // Clicks the form's QWindow at the view's centre, mapped into form coordinates, so the event
    // takes the same route as a real click; the menu counts as opened only if it became visible.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, view->mapTo(&form, view->rect().center()));
    return form.journalMenu()->isVisible() ? form.journalMenu() : nullptr;
}

class OperatorCommandsTest : public ::testing::Test {
protected:
    // Sets UI_LOG to a file inside the test's temporary folder for the whole test; TearDown unsets
    // it.
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override
    {
        // Destroys the form, and with it the services it owns, before the environment variable is
        // dropped.
        m_form.reset();
        qunsetenv("UI_LOG");
    }
    // The window shown and started by its own clock, a second being kSecond.
    TForm_Vumo& open(const QByteArray& ini, const QString& instance = {})
    {
        // Drops any earlier form first, so the fixture pointers set below always belong to the new
        // form's services.
        m_form.reset();
        // The settings file must exist before the form is built, because the form is given its
        // path through settingsPath.
        EXPECT_TRUE(m_dir.write("vorlink.ini", ini));
        ProgramValues v;
        v.title = QStringLiteral("Vumo/COM");
        v.autorunSuffix = instance;
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        v.second = kSecond;
        EngineServices services(m_ui);
        // Each service is created here, its raw pointer kept, and then its ownership moved into
        // services. The ports are attached after construction because they need the form and its
        // pages.
        auto editor = std::make_unique<WindowTelegramEditor>();
        WindowTelegramEditor* editorPort = editor.get();
        services.editor = std::move(editor);
        auto lists = std::make_unique<TelegramLists>();
        TelegramLists* listsPort = lists.get();
        services.lists = std::move(lists);
        auto channel = std::make_unique<LineChannel>();
        m_channel = channel.get();
        services.channel = std::move(channel);
        auto sound = std::make_unique<Sounds>();
        m_sound = sound.get();
        services.sound = std::move(sound);
        auto dialogs = std::make_unique<WindowOperatorDialogs>();
        WindowOperatorDialogs* dialogsPort = dialogs.get();
        services.dialogs = std::move(dialogs);
        auto otherModal = std::make_unique<ScriptedOtherModal>();
        m_otherModal = otherModal.get();
        services.otherModal = std::move(otherModal);
        services.clock = m_clock.borrowed();
        m_form = std::make_unique<TForm_Vumo>(v, m_journal, std::move(services));
        dialogsPort->Attach(m_form.get());
        editorPort->Attach(m_form.get());
        listsPort->Attach(m_form->sentPage(), m_form->receivedPage());
        m_form->show();
        // Its first tick starts the work.
        EXPECT_TRUE(testsupport::waitForTimeouts(clock(*m_form), 1));
        return *m_form;
    }
    // Finds the one-second QTimer by object name and dereferences it without a check, so it
    // assumes the child exists.
    static QTimer& clock(TForm_Vumo& form) { return *form.findChild<QTimer*>(QStringLiteral("Timer_1sec")); }
    // What went to the line but the clock's own "ЗЗ" calls to a centre that never answers.
    QList<QByteArray> sentBesidesZZ() const
    {
        // Copies the recorded list and removes every exact "|ЗЗ " entry; any other text, including
        // a bare "ЗЗ", stays.
        QList<QByteArray> sent = m_channel->sent;
        sent.removeAll(oem(QStringLiteral("|ЗЗ ")));
        return sent;
    }
    // True when the last journal entry, as raw bytes, ends with the given text encoded in code
    // page 866.
    bool journalEndsWith(const QString& text) const { return test::lastJournalEntry(m_journal).endsWith(oem(text)); }

    testsupport::TempCurrentFolder m_dir;
    // Fixed starting time; the forwarding test expects the out file name to begin with 0523, the
    // MMdd of this date.
    testsupport::ManualClock m_clock{QDateTime(QDate(2025, 5, 23), QTime(10, 15))};
    // Collects UI output in lines and gives scripted answers from buttons, which the journal-menu
    // test fills before a question.
    testsupport::ScriptedUi m_ui;
    TProtocol m_journal;
    LineChannel* m_channel = nullptr;
    Sounds* m_sound = nullptr;
    ScriptedOtherModal* m_otherModal = nullptr;
    std::unique_ptr<TForm_Vumo> m_form;
};

TEST_F(OperatorCommandsTest, SignalButtonsOnlyWhileConnected)
{
    TForm_Vumo& form = open("[STATUS]\r\nNumberInput=12\r\n");
    // Not connected yet: every signal button must be ignored, so no text goes out, no answer-back
    // is armed and no dialog opens.
    for (const char* button : kSignalButtons)
        ASSERT_TRUE(press(form, button));
    EXPECT_TRUE(m_channel->sent.isEmpty());
    EXPECT_FALSE(form.engine().status().AnswerBackArmed);
    EXPECT_FALSE(form.raketaForm().isVisible());

    // Connected, with number 12 and automatic mode set straight on the engine state.
    m_channel->connected = true;
    form.engine().status().NumberInput = 12;
    form.engine().SetAutomaticMode(true);
    ASSERT_TRUE(press(form, "Button_KG0"));
    EXPECT_TRUE(form.engine().status().AutomaticMode) << "ЗЗ keeps the mode";
    // Each of these three buttons leaves manual mode. The sent list shows the order: ЗЗ, then ВАШ
    // with 12 padded to 012=012, then СТОП and ТЕКСТ.
    for (const char* button : {"Button_KG1", "Button_KG2", "Button_KG5"})
        ASSERT_TRUE(press(form, button));
    EXPECT_FALSE(form.engine().status().AutomaticMode);
    EXPECT_TRUE(form.engine().status().AnswerBackArmed);
    EXPECT_EQ(m_channel->sent,
              (QList<QByteArray>{oem(QStringLiteral("|ЗЗ ")), oem(QStringLiteral("|ЗЦЗЦ КС ВАШ 012=012 НННН  ")),
                                 oem(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ")), oem(QStringLiteral("|ЗЦЗЦ КС ТЕКСТ НННН  "))}));

    ASSERT_TRUE(press(form, "Button_KG4")); // КГ4 (Р): the confirmation, opened by hand
    EXPECT_TRUE(form.raketaForm().isVisible());
    EXPECT_EQ(form.raketaForm().Message()->text(), QString());
    EXPECT_EQ(form.raketaForm().Number()->text(), QStringLiteral("012"));
    // Confirming from the dialog opened by hand sends the receipt without the leading "|" and with
    // an empty name between ПРИН and НННН, then closes the dialog.
    ASSERT_TRUE(press(form.raketaForm(), "Button_Confirm"));
    EXPECT_EQ(m_channel->sent.last(), oem(QStringLiteral("ЗЦЗЦ КС Р012 ПРИН  НННН  ")));
    EXPECT_FALSE(form.raketaForm().isVisible());
}

TEST_F(OperatorCommandsTest, ReceiptConfirmedByTheClock)
{
    // Runs twice, without and with RAutoConfirmClose, which decides whether the dialog stays open
    // after the automatic confirmation.
    for (const bool autoClose : {false, true}) {
        SCOPED_TRACE(autoClose);
        // The operator section is written in code page 1251 so that the name Иванов reads back
        // intact. RAutoConfirm=3 gives a three-second countdown, and the [SOUND] keys lead to the
        // looping "play r.wav 1" checked at the end.
        TForm_Vumo& form
            = open(platform::fromUnicode(
                       QStringLiteral("[OPERATOR]\r\nUseList=1\r\nList=Иванов\r\nCurrent=Иванов\r\nRAutoConfirm=3\r\n"),
                       platform::CodePage::Cp1251)
                   + (autoClose ? "RAutoConfirmClose=1\r\n" : "") + "[SOUND]\r\nRaketa_Type=3\r\nRaketa_File=r.wav\r\n");
        m_channel->connected = true;
        form.engine().status().NumberInput = 5;
        form.ShowReceiptConfirm(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 005"));
        TForm_RaketaConfirm& dialog = form.raketaForm();
        ASSERT_EQ(form.engine().controls().operatorItems, QStringList{QStringLiteral("Иванов")});
        ASSERT_EQ(form.engine().controls().operatorIndex, 0);
        ASSERT_TRUE(form.engine().controls().operatorBoxVisible);
        EXPECT_EQ(dialog.Name()->text(), QStringLiteral("Иванов"));
        EXPECT_EQ(dialog.ConfirmButton()->text(), QStringLiteral("Подтвердить (3сек)"));
        ASSERT_TRUE(dialog.Timer()->isActive());
        // What each second of the countdown left behind.
        struct AfterTick {
            qsizetype sent;
            QString caption;
            bool shown;
        };
        std::vector<AfterTick> ticks;
        QObject::connect(dialog.Timer(), &QTimer::timeout, &dialog, [&] {
            ticks.push_back({sentBesidesZZ().size(), dialog.ConfirmButton()->text(), dialog.isVisible()});
        });
        ASSERT_TRUE(testsupport::waitForTimeouts(*dialog.Timer(), 3));
        ASSERT_GE(ticks.size(), 3u);
        EXPECT_EQ(ticks[0].sent, 0);
        EXPECT_EQ(ticks[0].caption, QStringLiteral("Подтвердить (2сек)"));
        EXPECT_EQ(ticks[1].sent, 0);
        // Only the third tick sends, as the countdown goes 3, 2, 1, 0; the receipt goes out at
        // zero with the operator's name in capitals.
        EXPECT_EQ(ticks[2].sent, 1);
        EXPECT_EQ(ticks[2].shown, !autoClose);
        EXPECT_EQ(sentBesidesZZ(), QList<QByteArray>{oem(QStringLiteral("ЗЦЗЦ КС Р005 ПРИН ИВАНОВ НННН  "))});
        EXPECT_EQ(dialog.isVisible(), !autoClose);
        dialog.close();
        // Closing the dialog stops its looping sound, so the log ends with stop.
        EXPECT_EQ(m_sound->calls, (QStringList{QStringLiteral("play r.wav 1"), QStringLiteral("stop")}));
    }
}

TEST_F(OperatorCommandsTest, NumberThatIsNoIntegerSendsNothing)
{
    TForm_Vumo& form = open({});
    form.ShowReceiptConfirm({});
    QLineEdit* number = form.raketaForm().Number();
    // Ctrl+A selects the prefilled number so that the typed text replaces it.
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    testsupport::typeText(number, QStringLiteral("1x"));
    ASSERT_EQ(number->text(), QStringLiteral("1x"));
    ASSERT_TRUE(press(form.raketaForm(), "Button_Confirm"));
    EXPECT_TRUE(m_channel->sent.isEmpty());
    ASSERT_FALSE(m_ui.lines.isEmpty());
    // A non-integer is reported to the UI log with the program title and sends nothing, and the
    // dialog stays open.
    EXPECT_EQ(m_ui.lines.last(), QStringLiteral("error\tVumo/COM\t'1x' is not a valid integer value"));
    EXPECT_TRUE(form.raketaForm().isVisible()) << "kept open for the correction";
}

TEST_F(OperatorCommandsTest, CentreMessageAndCategoryAlertAreJournalled)
{
    TForm_Vumo& form = open("[SOUND]\r\nK_Type=1\r\n");
    // Called through the engine's dialogs service, the WindowOperatorDialogs attached to the form
    // in open(), rather than on the form directly.
    form.engine().services().dialogs->ShowCentreMessage(QStringLiteral("ЦКС РАБОТАЕТ"));
    EXPECT_TRUE(form.messageForm().isVisible());
    EXPECT_TRUE(journalEndsWith(QStringLiteral("ВЫДАНО СООБЩЕНИЕ: ЦКС РАБОТАЕТ")));
    ASSERT_TRUE(press(form.messageForm(), "Button_Close"));
    EXPECT_FALSE(form.messageForm().isVisible());
    EXPECT_TRUE(journalEndsWith(QStringLiteral("СБРОШЕНО СООБЩЕНИЕ: ЦКС РАБОТАЕТ")));

    // The alert's repeating timer runs while the alert is up; closing the alert stops the timer
    // and journals the reset with the same text.
    form.engine().services().dialogs->ShowCategoryAlert();
    EXPECT_TRUE(form.infoForm().Timer()->isActive()) << "type 1 beeps each second";
    EXPECT_TRUE(journalEndsWith(QStringLiteral("ВЫДАНО СООБЩЕНИЕ: Прием категорийной тлг, обеспечьте прием ")));
    form.engine().services().dialogs->CloseCategoryAlert();
    EXPECT_FALSE(form.infoForm().Timer()->isActive());
    EXPECT_TRUE(journalEndsWith(QStringLiteral("СБРОШЕНО СООБЩЕНИЕ: Прием категорийной тлг, обеспечьте прием ")));
}

// A received telegram passed on with "Переслать" of the received list.
TEST_F(OperatorCommandsTest, ForwardingFilesTheTelegramUnderTheEditorsNumber)
{
    // Builds received-file content: two marker bytes, then the text's UTF-16 code units at two
    // bytes each.
    const auto received = [](const QString& text) {
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return bytes;
    };
    // The received list shows the calendar's day at start.
    const QString day = QDate::currentDate().toString(QStringLiteral("MMdd"));
    // Files live under inp/MMdd/ with names starting MMdd; on 23 May the first is
    // inp/0523/0523101.001.
    const QString folder = QStringLiteral("inp/") + day + u'/' + day;
    // The first telegram has no "(", while the second has "(2)" after its header line.
    ASSERT_TRUE(m_dir.write(folder + QStringLiteral("101.001"), received(QStringLiteral("ЗЦЗЦ БЕЗ СКОБКИ НННН  "))));
    ASSERT_TRUE(m_dir.write(folder + QStringLiteral("102.002"), received(QStringLiteral("ЗЦЗЦ 1 П\r\n(2) ТЕКСТ\r\nНННН  "))));
    // With SaveTlg_ANSI=0 the forwarded file is expected in the same form that received() builds.
    // The categories С,П are written in code page 866.
    TForm_Vumo& form = open("[PATH]\r\nSaveTlg_ANSI=0\r\n[EDITOR]\r\nCategory=" + oem(QStringLiteral("С,П")) + "\r\n");
    auto* pages = form.findChild<QTabWidget*>();
    ASSERT_TRUE(testsupport::clickTab(*pages, QStringLiteral("Входящие")));
    QTreeWidget& list = *form.receivedPage()->List();
    ASSERT_EQ(list.topLevelItemCount(), 2);

    // A known countdown value shows whether forwarding touched the scan: it stays 30 after the
    // first row and becomes 3 after the second.
    form.engine().SetScanCountdown(30);
    testsupport::clickRow(list, 0);
    ASSERT_TRUE(press(*form.receivedPage(), "Button_Receive_Forward"));
    EXPECT_EQ(form.engine().ScanCountdown(), 30) << "no \"(\": nothing at all";

    // The index is typed before forwarding. The result is the first category, С, then the index
    // 141911, then the text from "(" onward.
    testsupport::typeText(form.forwardForm().Index(), QStringLiteral("141911"));
    testsupport::clickRow(list, 1);
    ASSERT_TRUE(press(*form.receivedPage(), "Button_Receive_Forward"));
    EXPECT_EQ(form.forwardForm().Category()->currentText(), QStringLiteral("С"));
    // The file goes to out/ under the manual clock's date 0523, with q and 000, and EditNumber
    // then moves to 1.
    EXPECT_EQ(m_dir.read(QStringLiteral("out/0523q000")), received(QStringLiteral("С141911\r\n(2) ТЕКСТ\r\n")));
    EXPECT_EQ(form.engine().status().EditNumber, 1);
    EXPECT_EQ(form.engine().ScanCountdown(), 3);
}

TEST_F(OperatorCommandsTest, DialStopSoundAndTheJournalMenu)
{
    // Perforator off, VPN on, and a sound file for the no-link alarm.
    TForm_Vumo& form = open("[PERFORATOR]\r\nEnable=0\r\n[VPN]\r\nUse=1\r\n[SOUND]\r\nNC_Type=3\r\nNC_File=alarm.wav\r\n");
    // Dial brings the VPN online and starts a disconnect countdown of 60.
    ASSERT_TRUE(press(form, "Button_Dial"));
    EXPECT_TRUE(m_channel->vpnOnline);
    EXPECT_EQ(form.engine().status().DisconnectCountdown, 60);
    // The alarm of a missing link, and its button, come after some seconds.
    auto* stopSound = form.findChild<QPushButton*>(QStringLiteral("Button_StopSound"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return stopSound->isVisibleTo(&form); }));
    ASSERT_TRUE(press(form, "Button_StopSound"));
    // Stopping sets the alarm counter to -1, hides the button and stops the looping sound.
    EXPECT_EQ(form.engine().status().NoLinkAlarmCounter, -1);
    EXPECT_FALSE(stopSound->isVisibleTo(&form));
    EXPECT_EQ(m_sound->calls, (QStringList{QStringLiteral("play alarm.wav 1"), QStringLiteral("stop")}));

    // The actions are fetched once. Their visibility is checked after each opening, because it
    // changes between openings with the mode and the clipboard.
    const QList<QAction*> actions = form.journalMenu()->actions();
    QStringList captions;
    for (const QAction* action : actions)
        captions << action->text();
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Копировать"), QStringLiteral("Копировать \"Прием\""),
                           QStringLiteral("Копировать \"Передачу\""), QStringLiteral("\"Прием\" на перфоратор"),
                           QStringLiteral("\"Передачу\" на перфоратор"), QStringLiteral("Вставить на \"Передачу\"")}));
    form.engine().SetAutomaticMode(false);
    // Manual mode and text on the clipboard are both needed for the paste action at index 5.
    CopyTextToClipboard(QStringLiteral("ЗЗ"));
    QMenu* menu = openJournalMenu(form);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(actions.at(3)->isVisible()) << "no perforator";
    EXPECT_TRUE(actions.at(5)->isVisible()) << "manual mode and text on the clipboard";
    menu->hide();
    form.engine().SetAutomaticMode(true);
    menu = openJournalMenu(form);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(actions.at(5)->isVisible()) << "automatic mode";
    menu->hide();

    form.engine().SetAutomaticMode(false);
    menu = openJournalMenu(form);
    ASSERT_NE(menu, nullptr);
    // Queues an OK answer for the question the paste asks; that question also appears in
    // m_ui.lines.
    m_ui.buttons.push_back(platform::MsgOk);
    // Clicks the action inside the menu so that it triggers as it would from the mouse. The
    // clipboard's "ЗЗ" goes out as it is, without the "|" prefix.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions.at(5)).center());
    EXPECT_EQ(m_channel->sent, QList<QByteArray>{oem(QStringLiteral("ЗЗ"))});
    EXPECT_TRUE(m_ui.lines.last().startsWith(QStringLiteral("question\tОтправка содержимого буфера обмена\tЗЗ")));
}

// The receipt confirmation and the category alert come up on top, side by side,
// named after the copy of the program that asks, each taking the keyboard as it
// comes: Escape answers the box, not the window behind.
TEST_F(OperatorCommandsTest, PopUpsTakeTheKeyboardAndShowWhoAsksSideBySide)
{
    // As in the program, whose dialogs are centred over their window once shown.
    const platform::GuiProgram program(QStringLiteral("Vumo/COM"));
    // The instance "demo" is passed as autorunSuffix and appears as [demo] in the window and
    // pop-up titles.
    TForm_Vumo& form = open({}, QStringLiteral("demo"));
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Vumo/COM [demo] "))) << form.windowTitle().toStdString();
    form.ShowReceiptConfirm(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 005"));
    // Each pop-up must become the active window in turn; the alert, shown last, takes that place
    // from the confirmation.
    EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &form.raketaForm(); }));
    form.ShowCategoryAlert();
    EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &form.infoForm(); }));
    for (QWidget* popUp : std::initializer_list<QWidget*>{&form.raketaForm(), &form.infoForm()}) {
        EXPECT_TRUE(popUp->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(popUp->windowTitle(), QStringLiteral("Vumo/COM [demo]"));
    }
    EXPECT_FALSE(form.raketaForm().frameGeometry().intersects(form.infoForm().frameGeometry()))
        << "the alert over the confirmation";

    // Escape goes to the focused widget of the active alert and closes only that alert. The
    // confirmation must then be activated again before its own Escape closes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form.infoForm().isVisible());
    EXPECT_TRUE(form.raketaForm().isVisible());
    form.raketaForm().activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &form.raketaForm(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form.raketaForm().isVisible());
}

// While another program's modal dialog is active on the desktop (the operator in
// Dovrant's payment window), the pop-ups wait and come once it is gone: they never
// cover it or take a click meant for it.
TEST_F(OperatorCommandsTest, PopUpsWaitWhileAnotherProgramsModalDialogIsActive)
{
    TForm_Vumo& form = open({});
    bool& otherModal = m_otherModal->active;
    const int& asked = m_otherModal->asked;
    // The other program's dialog is reported active before either pop-up is requested.
    otherModal = true;
    form.ShowReceiptConfirm(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 006"));
    form.ShowCategoryAlert();
    // The pop-ups have looked again (each at least once more) and still wait.
    const int atShow = asked;
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked >= atShow + 4; }));
    EXPECT_FALSE(form.raketaForm().isVisible());
    EXPECT_FALSE(form.infoForm().isVisible());

    otherModal = false;
    // Once the probe answers false, both pop-ups appear without any further call from the test.
    EXPECT_TRUE(testsupport::waitUntil([&] { return form.raketaForm().isVisible() && form.infoForm().isVisible(); }));
    // Shown when such a dialog comes: off the top, behind it, and back on top after.
    const auto onTop = [&] { return form.infoForm().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
    EXPECT_TRUE(onTop());
    otherModal = true;
    EXPECT_TRUE(testsupport::waitUntil([&] { return !onTop(); }));
    EXPECT_TRUE(form.infoForm().isVisible()); // the alert goes on, out of the way
    otherModal = false;
    EXPECT_TRUE(testsupport::waitUntil(onTop));
    // Closes both pop-ups so that the test ends with neither showing.
    form.raketaForm().close();
    form.CloseCategoryAlert();
}

// A click as the desktop delivers it: through the window, which a modal dialog blocks.
void clickThroughItsWindow(QWidget* widget)
{
    // Maps the widget's centre into its top-level window and clicks that QWindow, so Qt's modal
    // blocking applies as it would to a real click.
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
}

// The settings hold the rest of the program while they are open, yet the
// centre's request to confirm a receipt is answered there and then, whether it
// came before the settings opened or while they are open, and a category alert
// beside it is closed as well: neither pop-up blocks the other.
TEST_F(OperatorCommandsTest, ReceiptIsConfirmedWithTheSettingsOpen)
{
    // The request arrives either before the settings open or while they are open.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        TForm_Vumo& form = open({});
        m_channel->connected = true;
        form.engine().status().NumberInput = 2;
        const QString request = QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 002");
        if (before)
            form.ShowReceiptConfirm(request);
        TForm_RaketaConfirm& dialog = form.raketaForm();
        QPushButton* closeAlert = nullptr;
        for (QPushButton* button : form.infoForm().findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Закрыть"))
                closeAlert = button;
        }
        ASSERT_TRUE(closeAlert);
        // Invalid until the settings are first seen open; from then on it times the 5000 ms limit.
        QElapsedTimer open;
        // The work runs from a timer because choosing the settings menu item holds the test until
        // the settings close. Each 20 ms tick acts only while the settings are visible.
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!form.optionsForm().isVisible())
                return;
            // First visible tick: requests the confirmation if it was not shown before and adds
            // the alert, then waits for the next tick.
            if (!open.isValid()) {
                open.start();
                if (!before)
                    form.ShowReceiptConfirm(request);
                form.ShowCategoryAlert();
                return;
            }
            // Confirms only while nothing has gone out, so a single receipt is sent even if the
            // dialog lingers.
            if (dialog.isVisible() && sentBesidesZZ().isEmpty())
                clickThroughItsWindow(dialog.ConfirmButton());
            if (form.infoForm().isVisible())
                clickThroughItsWindow(closeAlert);
            // Cancel closes the settings once both pop-ups are gone, or after 5000 ms so that a
            // pop-up left open cannot hold the test forever.
            if ((!dialog.isVisible() && !form.infoForm().isVisible()) || open.elapsed() > 5000) {
                EXPECT_TRUE(press(form.optionsForm(), "Button_Cancel"));
            }
        });
        driver.start();
        ASSERT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("MenuOptions")));
        EXPECT_EQ(sentBesidesZZ(), QList<QByteArray>{oem(QStringLiteral("ЗЦЗЦ КС Р002 ПРИН  НННН  "))});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(form.infoForm().isVisible());
    }
}

// The header shows the centre's counters, though the counters dialog has labels
// of the same names.
TEST_F(OperatorCommandsTest, HeaderShowsTheCentresCounters)
{
    TForm_Vumo& form = open({});
    _tlg_status& status = form.engine().status();
    // Counters are set straight on the engine state and reach the labels only on the next clock
    // tick, padded to three digits: 12 becomes 012 and 7 becomes 007.
    status.CentreInCount = 12;
    status.CentreOutCount = 7;
    ASSERT_TRUE(testsupport::waitForTimeouts(clock(form), 1));
    EXPECT_EQ(form.centreInLabel()->text(), QStringLiteral("012"));
    EXPECT_EQ(form.centreOutLabel()->text(), QStringLiteral("007"));
    EXPECT_TRUE(form.centreInLabel()->isVisibleTo(&form));
}

// A click on "РУЧНОЙ"/"АВТОМАТ" or on "Ctrl+H" switches the mode, as the key does.
TEST_F(OperatorCommandsTest, ModeLabelsSwitchTheModeOnClick)
{
    TForm_Vumo& form = open({});
    form.engine().SetAutomaticMode(false);
    // Sends a press and then a release at (2, 2) straight to the label, bypassing the window.
    auto click = [](QWidget* label) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(label, &event);
        }
    };
    click(form.modeLabel());
    EXPECT_TRUE(form.engine().status().AutomaticMode);
    EXPECT_EQ(form.modeLabel()->text(), QStringLiteral("АВТОМАТ"));
    // The hint label switches the mode back, so both labels toggle it.
    click(form.modeHintLabel());
    EXPECT_FALSE(form.engine().status().AutomaticMode);
    EXPECT_EQ(form.modeLabel()->text(), QStringLiteral("РУЧНОЙ"));
}

// Every "Вывести на ПЛ" and the cipher block's "Перфоратор" follow [PERFORATOR].
TEST_F(OperatorCommandsTest, PerforatorButtonsFollowTheSettings)
{
    // The buttons show only with Enable=1 and NoBlock=1; Enable=0, or NoBlock=0, hides them.
    const struct {
        const char* ini;
        bool shown;
    } cases[] = {
        {"[PERFORATOR]\r\nEnable=0\r\nNoBlock=1\r\n", false},
        {"[PERFORATOR]\r\nEnable=1\r\nNoBlock=1\r\nCOM=COM7\r\n", true},
        {"[PERFORATOR]\r\nEnable=1\r\nNoBlock=0\r\nCOM=COM7\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        TForm_Vumo& form = open(c.ini);
        for (const char* name : {"Button_Editor_ToPerforator", "Button_In_Punch", "Button_Edit_CriptoBlockToPerforator"}) {
            auto* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(!button->isHidden(), c.shown) << name;
        }
        // The adapter's status never shows them against the settings.
        form.engine().OnPerforatorStatus();
        // Only Button_In_Punch is checked again after the status update.
        EXPECT_EQ(!form.findChild<QPushButton*>(QStringLiteral("Button_In_Punch"))->isHidden(), c.shown);
    }
}

} // namespace
