#include "link/shell/widgets/operatorforms.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/tests/lastjournalentry.h"
#include "link/channel/widgets/clipboardtext.h"
#include "link/shell/widgets/tform_options.h"
#include "link/shell/widgets/tform_vumo.h"
#include "link/shell/widgets/windowports.h"
#include "platform/codepage.h"
#include "platform/widgets/othermodal.h"
#include "testsupport/files.h"
#include "testsupport/manualclock.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

QByteArray oem(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

class LineChannel : public ChannelThread {
public:
    bool IsConnected() const override { return connected; }
    void Send(const QByteArray& text) override { sent << text; }
    void SetVpnOnline(bool online) override { vpnOnline = online; }
    bool connected = false;
    bool vpnOnline = false;
    QList<QByteArray> sent;
};

class Sounds : public SoundPlayer {
public:
    void Beep() override { calls << QStringLiteral("beep"); }
    void PlayFile(const QString& path, bool loop) override { calls << QStringLiteral("play %1 %2").arg(path).arg(loop); }
    void Stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};

class OperatorCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override
    {
        m_form.reset();
        qunsetenv("UI_LOG");
    }
    TForm_Vumo& open(const QByteArray& ini)
    {
        m_form.reset();
        EXPECT_TRUE(m_dir.write("vorlink.ini", ini));
        ProgramValues v;
        v.title = QStringLiteral("Vumo/COM");
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        EngineServices services;
        auto channel = std::make_unique<LineChannel>();
        m_channel = channel.get();
        services.channel = std::move(channel);
        auto sound = std::make_unique<Sounds>();
        m_sound = sound.get();
        services.sound = std::move(sound);
        auto dialogs = std::make_unique<WindowOperatorDialogs>();
        WindowOperatorDialogs* dialogsPort = dialogs.get();
        services.dialogs = std::move(dialogs);
        m_form = std::make_unique<TForm_Vumo>(v, m_journal, std::move(services));
        dialogsPort->Attach(m_form.get());
        m_form->engine().Timer_1secTimer();
        return *m_form;
    }
    bool journalEndsWith(const QString& text) const { return test::lastJournalEntry(m_journal).endsWith(oem(text)); }

    testsupport::TempCurrentFolder m_dir;
    testsupport::ManualClock m_clock{QDateTime(QDate(2025, 5, 23), QTime(10, 15))};
    testsupport::ScopedScriptedUi m_ui;
    TProtocol m_journal;
    LineChannel* m_channel = nullptr;
    Sounds* m_sound = nullptr;
    std::unique_ptr<TForm_Vumo> m_form;
};

TEST_F(OperatorCommandsTest, SignalButtonsOnlyWhileConnected)
{
    TForm_Vumo& form = open("[STATUS]\r\nNumberInput=12\r\n");
    for (int button = 0; button < 5; ++button)
        form.SignalButtonClick(button);
    EXPECT_TRUE(m_channel->sent.isEmpty());
    EXPECT_FALSE(form.engine().status().AnswerBackArmed);

    m_channel->connected = true;
    form.engine().status().NumberInput = 12;
    form.engine().SetAutomaticMode(true);
    form.SignalButtonClick(0);
    EXPECT_TRUE(form.engine().status().AutomaticMode) << "ЗЗ keeps the mode";
    for (int button : {1, 2, 4})
        form.SignalButtonClick(button);
    EXPECT_FALSE(form.engine().status().AutomaticMode);
    EXPECT_TRUE(form.engine().status().AnswerBackArmed);
    EXPECT_EQ(m_channel->sent,
              (QList<QByteArray>{oem(QStringLiteral("|ЗЗ ")), oem(QStringLiteral("|ЗЦЗЦ КС ВАШ 012=012 НННН  ")),
                                 oem(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ")), oem(QStringLiteral("|ЗЦЗЦ КС ТЕКСТ НННН  "))}));

    form.SignalButtonClick(3); // КГ4 (Р): the confirmation, opened by hand
    EXPECT_TRUE(form.raketaForm().isVisible());
    EXPECT_EQ(form.raketaForm().Message()->text(), QString());
    EXPECT_EQ(form.raketaForm().Number()->text(), QStringLiteral("012"));
    form.raketaForm().ConfirmClick();
    EXPECT_EQ(m_channel->sent.last(), oem(QStringLiteral("ЗЦЗЦ КС Р012 ПРИН  НННН  ")));
    EXPECT_FALSE(form.raketaForm().isVisible());
}

TEST_F(OperatorCommandsTest, ReceiptConfirmedByTheClock)
{
    for (const bool autoClose : {false, true}) {
        SCOPED_TRACE(autoClose);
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
        EXPECT_TRUE(dialog.Timer()->isActive());
        dialog.TimerTick();
        dialog.TimerTick();
        EXPECT_TRUE(m_channel->sent.isEmpty());
        dialog.TimerTick();
        EXPECT_EQ(m_channel->sent, QList<QByteArray>{oem(QStringLiteral("ЗЦЗЦ КС Р005 ПРИН ИВАНОВ НННН  "))});
        EXPECT_EQ(dialog.isVisible(), !autoClose);
        dialog.close();
        EXPECT_EQ(m_sound->calls, (QStringList{QStringLiteral("play r.wav 1"), QStringLiteral("stop")}));
    }
}

TEST_F(OperatorCommandsTest, NumberThatIsNoIntegerSendsNothing)
{
    TForm_Vumo& form = open({});
    form.ShowReceiptConfirm({});
    form.raketaForm().Number()->setText(QStringLiteral("1x"));
    form.raketaForm().ConfirmClick();
    EXPECT_TRUE(m_channel->sent.isEmpty());
    ASSERT_FALSE(m_ui->lines.isEmpty());
    EXPECT_EQ(m_ui->lines.last(), QStringLiteral("error\tVumo/COM\t'1x' is not a valid integer value"));
    EXPECT_TRUE(form.raketaForm().isVisible()) << "kept open for the correction";
}

TEST_F(OperatorCommandsTest, CentreMessageAndCategoryAlertAreJournalled)
{
    TForm_Vumo& form = open("[SOUND]\r\nK_Type=1\r\n");
    form.engine().services().dialogs->ShowCentreMessage(QStringLiteral("ЦКС РАБОТАЕТ"));
    EXPECT_TRUE(form.messageForm().isVisible());
    EXPECT_TRUE(journalEndsWith(QStringLiteral("ВЫДАНО СООБЩЕНИЕ: ЦКС РАБОТАЕТ")));
    form.messageForm().CloseClick();
    EXPECT_TRUE(journalEndsWith(QStringLiteral("СБРОШЕНО СООБЩЕНИЕ: ЦКС РАБОТАЕТ")));

    form.engine().services().dialogs->ShowCategoryAlert();
    EXPECT_TRUE(form.infoForm().Timer()->isActive()) << "type 1 beeps each second";
    EXPECT_TRUE(journalEndsWith(QStringLiteral("ВЫДАНО СООБЩЕНИЕ: Прием категорийной тлг, обеспечьте прием ")));
    form.engine().services().dialogs->CloseCategoryAlert();
    EXPECT_FALSE(form.infoForm().Timer()->isActive());
    EXPECT_TRUE(journalEndsWith(QStringLiteral("СБРОШЕНО СООБЩЕНИЕ: Прием категорийной тлг, обеспечьте прием ")));
}

TEST_F(OperatorCommandsTest, ForwardingFilesTheTelegramUnderTheEditorsNumber)
{
    TForm_Vumo& form = open("[PATH]\r\nSaveTlg_ANSI=0\r\n[EDITOR]\r\nCategory=" + oem(QStringLiteral("С,П")) + "\r\n");
    form.engine().SetScanCountdown(30);
    form.Button_Receive_ForwardClick(QStringLiteral("ЗЦЗЦ БЕЗ СКОБКИ НННН  "), QStringLiteral("src"));
    EXPECT_EQ(form.engine().ScanCountdown(), 30) << "no \"(\": nothing at all";

    form.forwardForm().Index()->setText(QStringLiteral("141911"));
    form.Button_Receive_ForwardClick(QStringLiteral("ЗЦЗЦ 1 П\n(2) ТЕКСТ\nНННН  "), QStringLiteral("src"));
    EXPECT_EQ(form.forwardForm().Category()->currentText(), QStringLiteral("С"));
    const QString expected = QStringLiteral("С141911\r\n(2) ТЕКСТ\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2);
    EXPECT_EQ(m_dir.read(QStringLiteral("out/0523q000")), bytes);
    EXPECT_EQ(form.engine().status().EditNumber, 1);
    EXPECT_EQ(form.engine().ScanCountdown(), 3);
}

TEST_F(OperatorCommandsTest, DialStopSoundAndTheJournalMenu)
{
    TForm_Vumo& form = open("[PERFORATOR]\r\nEnable=0\r\n");
    form.Button_DialClick();
    EXPECT_TRUE(m_channel->vpnOnline);
    EXPECT_EQ(form.engine().status().DisconnectCountdown, 60);
    form.Button_StopSoundClick();
    EXPECT_EQ(form.engine().status().NoLinkAlarmCounter, -1);
    EXPECT_EQ(m_sound->calls, QStringList{QStringLiteral("stop")});

    const QList<QAction*> actions = form.journalMenu()->actions();
    QStringList captions;
    for (const QAction* action : actions)
        captions << action->text();
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Копировать"), QStringLiteral("Копировать \"Прием\""),
                           QStringLiteral("Копировать \"Передачу\""), QStringLiteral("\"Прием\" на перфоратор"),
                           QStringLiteral("\"Передачу\" на перфоратор"), QStringLiteral("Вставить на \"Передачу\"")}));
    form.engine().SetAutomaticMode(false);
    CopyTextToClipboard(QStringLiteral("ЗЗ"));
    form.PrepareJournalMenu();
    EXPECT_FALSE(actions.at(3)->isVisible()) << "no perforator";
    EXPECT_TRUE(actions.at(5)->isVisible()) << "manual mode and text on the clipboard";
    form.engine().SetAutomaticMode(true);
    form.PrepareJournalMenu();
    EXPECT_FALSE(actions.at(5)->isVisible());

    m_ui->buttons.push_back(platform::MsgOk);
    form.Menu_PasteProtocolSendClick();
    EXPECT_EQ(m_channel->sent, QList<QByteArray>{oem(QStringLiteral("ЗЗ"))});
    EXPECT_TRUE(m_ui->lines.last().startsWith(QStringLiteral("question\tОтправка содержимого буфера обмена\tЗЗ")));
}

// The receipt confirmation and the category alert come up on top without taking
// the keyboard from the operator typing a telegram. (The offscreen platform
// activates every window it shows; the desktop honours the request.)
TEST_F(OperatorCommandsTest, PopUpsLeaveTheKeyboardWithTheEditor)
{
    TForm_Vumo& form = open({});
    form.ShowReceiptConfirm(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 005"));
    form.ShowCategoryAlert();
    for (QWidget* popUp : std::initializer_list<QWidget*>{&form.raketaForm(), &form.infoForm()}) {
        EXPECT_TRUE(popUp->isVisible());
        EXPECT_TRUE(popUp->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(popUp->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    form.raketaForm().close();
    form.CloseCategoryAlert();
}

// While another program's modal dialog is active on the desktop (the operator in
// Dovrant's payment window), the pop-ups wait and come once it is gone: they never
// cover it or take a click meant for it.
TEST_F(OperatorCommandsTest, PopUpsWaitWhileAnotherProgramsModalDialogIsActive)
{
    TForm_Vumo& form = open({});
    bool otherModal = true;
    int asked = 0;
    platform::setOtherModalProbe([&] {
        ++asked;
        return otherModal;
    });
    form.ShowReceiptConfirm(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 006"));
    form.ShowCategoryAlert();
    // The pop-ups have looked again (each at least once more) and still wait.
    const int atShow = asked;
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked >= atShow + 4; }, 5000));
    EXPECT_FALSE(form.raketaForm().isVisible());
    EXPECT_FALSE(form.infoForm().isVisible());

    otherModal = false;
    EXPECT_TRUE(testsupport::waitUntil([&] { return form.raketaForm().isVisible() && form.infoForm().isVisible(); }, 5000));
    // Shown when such a dialog comes: off the top, behind it, and back on top after.
    const auto onTop = [&] { return form.infoForm().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
    EXPECT_TRUE(onTop());
    otherModal = true;
    EXPECT_TRUE(testsupport::waitUntil([&] { return !onTop(); }, 5000));
    EXPECT_TRUE(form.infoForm().isVisible()); // the alert goes on, out of the way
    otherModal = false;
    EXPECT_TRUE(testsupport::waitUntil(onTop, 5000));
    platform::setOtherModalProbe({});
    form.raketaForm().close();
    form.CloseCategoryAlert();
}

// A click as the desktop delivers it: through the window, which a modal dialog blocks.
void clickThroughItsWindow(QWidget* widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
}

// The settings hold the rest of the program while they are open, yet the
// centre's request to confirm a receipt is answered there and then, whether it
// came before the settings opened or while they are open, and a category alert
// beside it is closed as well: neither pop-up blocks the other.
TEST_F(OperatorCommandsTest, ReceiptIsConfirmedWithTheSettingsOpen)
{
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
        QElapsedTimer open;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!form.optionsForm().isVisible())
                return;
            if (!open.isValid()) {
                open.start();
                if (!before)
                    form.ShowReceiptConfirm(request);
                form.ShowCategoryAlert();
                return;
            }
            if (dialog.isVisible() && m_channel->sent.isEmpty())
                clickThroughItsWindow(dialog.ConfirmButton());
            if (form.infoForm().isVisible())
                clickThroughItsWindow(closeAlert);
            if ((!dialog.isVisible() && !form.infoForm().isVisible()) || open.elapsed() > 5000)
                form.optionsForm().reject();
        });
        driver.start();
        form.MenuOptionsClick();
        EXPECT_EQ(m_channel->sent, QList<QByteArray>{oem(QStringLiteral("ЗЦЗЦ КС Р002 ПРИН  НННН  "))});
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
    status.CentreInCount = 12;
    status.CentreOutCount = 7;
    form.engine().Timer_1secTimer();
    EXPECT_EQ(form.centreInLabel()->text(), QStringLiteral("012"));
    EXPECT_EQ(form.centreOutLabel()->text(), QStringLiteral("007"));
    EXPECT_TRUE(form.centreInLabel()->isVisibleTo(&form));
}

// A click on "РУЧНОЙ"/"АВТОМАТ" or on "Ctrl+H" switches the mode, as the key does.
TEST_F(OperatorCommandsTest, ModeLabelsSwitchTheModeOnClick)
{
    TForm_Vumo& form = open({});
    form.engine().SetAutomaticMode(false);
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
    click(form.modeHintLabel());
    EXPECT_FALSE(form.engine().status().AutomaticMode);
    EXPECT_EQ(form.modeLabel()->text(), QStringLiteral("РУЧНОЙ"));
}

// Every "Вывести на ПЛ" and the cipher block's "Перфоратор" follow [PERFORATOR].
TEST_F(OperatorCommandsTest, PerforatorButtonsFollowTheSettings)
{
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
        EXPECT_EQ(!form.findChild<QPushButton*>(QStringLiteral("Button_In_Punch"))->isHidden(), c.shown);
    }
}

} // namespace
