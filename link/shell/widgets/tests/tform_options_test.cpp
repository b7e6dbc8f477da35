/*
 * Tests the options dialog and the main window's options menu command. FakeDevices supplies the
 * serial ports the dialog discovers, and ScriptedUi answers its file dialogs. Load fills the
 * controls from an OptionsDraft and a port-name-to-path map; Collect reads them back into a draft,
 * so most tests compare what went in with what came out. MenuOptionsTest answers the access prompt
 * and the dialog itself from a timer while the menu command is running.
 */
#include "link/shell/widgets/tform_options.h"

#include "link/channel/exchangejournal.h"
#include "link/core/settings/settingslock.h"
#include "link/shell/options/tests/fakedevices.h"
#include "link/shell/widgets/smallforms.h"
#include "link/shell/widgets/tform_vumo.h"
#include "testsupport/codepage.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

using namespace vorlink;

namespace {

// Looks a child up by object name; if it is missing, a nonfatal failure names it and null is
// returned.
template<typename T>
T* child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Item captions in list order, so a test can compare the whole box in one comparison.
QStringList items(QComboBox* box)
{
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result << box->itemText(i);
    return result;
}

TEST(TFormOptions, DiscoveredPortsAndTheirChoice)
{
    FakeDevices devices;
    devices.builtIn(0, "4");
    devices.usb(QStringLiteral("ttyUSB0"), "0403", "6001", "3ABCDEFGH");
    devices.usb(QStringLiteral("ttyUSB1"), "0403", "6001", "2PERF0001");
    devices.usb(QStringLiteral("ttyUSB2"), "0403", "6001", "9OTHER");
    SoundPlayer sound;
    testsupport::ScriptedUi ui;
    TForm_Options form(
        ui, sound, [] { return QStringList{QStringLiteral("office")}; }, devices.roots());
    OptionsDraft draft;
    draft.linePortName = QStringLiteral("COM33");
    draft.printerPortName = QStringLiteral("/dev/usb/lp9");
    draft.config.serverTCP = false;
    form.Load(draft, {});
    form.show();

    auto* linePorts = child<QComboBox>(form, "ComboBox_Port");
    auto* perfPorts = child<QComboBox>(form, "ComboBox_PerfPort");
    // COM1 and COM35 are in both lists, while each FT232 adapter shows in one list only; its
    // serial is cut to eight characters in the caption, for example 3ABCDEFGH becomes 3ABCDEFG.
    EXPECT_EQ(items(linePorts), (QStringList{"COM1", "COM33 FT232-L 3ABCDEFG", "COM35"}));
    EXPECT_EQ(items(perfPorts), (QStringList{"COM1", "COM34 FT232-P 2PERF000", "COM35"}));
    EXPECT_EQ(linePorts->currentIndex(), 1);
    // The draft names no perforator port, so nothing is chosen.
    EXPECT_EQ(perfPorts->currentIndex(), -1);
    auto* printerPorts = child<QComboBox>(form, "ComboBox_PRN");
    // The printer port is kept as typed text even though no such device was discovered.
    EXPECT_EQ(printerPorts->currentText(), QStringLiteral("/dev/usb/lp9"));
    EXPECT_TRUE(child<QRadioButton>(form, "RadioButton_COM")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(form, "ComboBox_Port")->isEnabled());
    // Holds exactly the one name returned by the lambda given to the constructor.
    EXPECT_EQ(child<QComboBox>(form, "ComboBox_VPN_Name")->count(), 1);

    // Collect takes the port name before the first blank of the caption, COM34, and maps it in
    // portEntries to that adapter's by-id link.
    perfPorts->setCurrentIndex(1);
    const OptionsDraft chosen = form.Collect();
    EXPECT_EQ(chosen.perforatorPortName, QStringLiteral("COM34"));
    EXPECT_EQ(chosen.linePortName, QStringLiteral("COM33"));
    EXPECT_EQ(chosen.portEntries.value(QStringLiteral("COM34")), devices.byIdLink("2PERF0001"));
    // The code field was never edited, so no change to the lock is reported.
    EXPECT_FALSE(chosen.newAccessCode.has_value());
}

TEST(TFormOptions, WithoutSerialPortsComCannotBeChosenAndThePerforatorOnlyCleared)
{
    FakeDevices devices;
    SoundPlayer sound;
    testsupport::ScriptedUi ui;
    TForm_Options form(ui, sound, {}, devices.roots());
    // The same form is loaded twice, so Load has to reset the enabling left by the previous pass.
    for (const bool perforator : {true, false}) {
        OptionsDraft draft;
        draft.config.prfEnable = perforator;
        form.Load(draft, {});
        form.show();
        EXPECT_FALSE(child<QRadioButton>(form, "RadioButton_COM")->isEnabled());
        // With no ports, the perforator box can be unticked when it is on but never ticked when it
        // is off.
        EXPECT_EQ(child<QCheckBox>(form, "CheckBox_Perforator")->isEnabled(), perforator);
        form.hide();
    }
}

// A perforator on a port mapped by hand ([PORTS] COM9 to a pseudo-terminal, as
// the demo's tape adapter) shows as chosen, and its mapping is kept.
TEST(TFormOptions, PortMappedByHandIsOffered)
{
    FakeDevices devices;
    devices.builtIn(0, "4");
    testsupport::TempFolder dir;
    // The mapped path has to exist as a file; an empty one is enough.
    ASSERT_TRUE(dir.write("tape-pty", {}));
    SoundPlayer sound;
    testsupport::ScriptedUi ui;
    TForm_Options form(ui, sound, {}, devices.roots());
    OptionsDraft draft;
    draft.perforatorPortName = QStringLiteral("COM9");
    draft.config.prfEnable = true;
    form.Load(draft, {{QStringLiteral("COM9"), dir.filePath(QStringLiteral("tape-pty"))}});
    form.show();
    auto* perfPorts = child<QComboBox>(form, "ComboBox_PerfPort");
    // COM9 is offered after the discovered COM1 although no device gives it.
    EXPECT_EQ(items(perfPorts), (QStringList{"COM1", "COM9"}));
    EXPECT_EQ(perfPorts->currentText(), QStringLiteral("COM9"));
    const OptionsDraft back = form.Collect();
    EXPECT_EQ(back.perforatorPortName, QStringLiteral("COM9"));
    EXPECT_EQ(back.portEntries.value(QStringLiteral("COM9")), dir.filePath(QStringLiteral("tape-pty")));
}

TEST(TFormOptions, ControlsRoundTripTheirConversions)
{
    FakeDevices devices;
    SoundPlayer sound;
    testsupport::ScriptedUi ui;
    TForm_Options form(ui, sound, {}, devices.roots());
    OptionsDraft draft;
    draft.config.correctTimeTZ = -3;
    draft.config.idleSendKGTimeOut = 4;
    draft.config.protocolWidth = 1;
    draft.rAutoConfirmChecked = true;
    draft.config.rAutoConfirm = 12;
    draft.operatorLines = {QStringLiteral("Иванов"), QStringLiteral("Петров")};
    form.Load(draft, {});
    EXPECT_EQ(child<QComboBox>(form, "ComboBox_TZ")->currentText(), QStringLiteral("-3"));
    // A stored value of 4 shows as 20, and Collect turns it back into 4.
    EXPECT_EQ(child<QComboBox>(form, "ComboBox_IdleSendKGTimeOut")->currentText(), QStringLiteral("20"));
    // setText is not a keyboard edit, so Collect must still report no new access code.
    child<QLineEdit>(form, "Edit_AccessCode")->setText(QString()); // not an edit by the user
    const OptionsDraft back = form.Collect();
    EXPECT_EQ(back.config.correctTimeTZ, -3);
    EXPECT_EQ(back.config.idleSendKGTimeOut, 4);
    // A stored width of 1 comes back as kProtocolWidthLimit rather than 1.
    EXPECT_EQ(back.config.protocolWidth, kProtocolWidthLimit);
    EXPECT_TRUE(back.rAutoConfirmChecked);
    EXPECT_EQ(back.config.rAutoConfirm, 12);
    EXPECT_EQ(back.operatorLines, draft.operatorLines);
    EXPECT_FALSE(back.newAccessCode.has_value());
}

// Records each request as text: "beep", or the path followed by " loop" or " once".
class OptionsSounds final : public SoundPlayer {
public:
    void Beep() override { calls << QStringLiteral("beep"); }
    void PlayFile(const QString& path, bool loop) override { calls << path + (loop ? " loop" : " once"); }
    QStringList calls;
};

// The button in the same row as a sound group's file field, by its place.
QPushButton* soundRowButton(TForm_Options& form, QLineEdit* file, int place)
{
    // Finds the horizontal layout holding the file field, then returns the widget at the given
    // place in it as a button; qobject_cast gives null if it is not a button.
    for (auto* row : form.findChildren<QHBoxLayout*>())
        if (row->indexOf(file) >= 0)
            return qobject_cast<QPushButton*>(row->itemAt(place)->widget());
    ADD_FAILURE() << "no row";
    return nullptr;
}

// "Обзор" plays the chosen file once before it takes it; ">" sounds the choice,
// a file once even when the alarm itself loops.
TEST(TFormOptions, SoundButtons)
{
    constexpr int kBrowsePlace = 2;
    FakeDevices devices;
    OptionsSounds sound;
    testsupport::ScriptedUi ui;
    TForm_Options form(ui, sound, {}, devices.roots());
    form.Load(OptionsDraft(), {});
    auto* file = child<QLineEdit>(form, "TntEdit_R_SoundFile");
    auto* type = child<QComboBox>(form, "TntComboBox_R_SoundType");
    file->setText(QStringLiteral("alarm.wav"));

    // Successive file dialogs get these answers in turn: an empty name, which counts as cancel,
    // then a path.
    ui.files = {QString(), QStringLiteral("/sounds/bell.wav")};
    QPushButton* browse = soundRowButton(form, file, kBrowsePlace);
    ASSERT_NE(browse, nullptr);
    browse->click(); // cancelled
    EXPECT_EQ(file->text(), QStringLiteral("alarm.wav"));
    EXPECT_TRUE(sound.calls.isEmpty());
    browse->click();
    EXPECT_EQ(file->text(), QStringLiteral("/sounds/bell.wav"));
    EXPECT_EQ(sound.calls, QStringList{QStringLiteral("/sounds/bell.wav once")});

    // Sound type index 0 plays nothing, 1 beeps, and 2 and 3 both play the chosen file once.
    const struct {
        int choice;
        QStringList calls;
    } cases[] = {
        {0, {}},
        {1, {QStringLiteral("beep")}},
        {2, {QStringLiteral("/sounds/bell.wav once")}},
        {3, {QStringLiteral("/sounds/bell.wav once")}},
    };
    for (const auto& c : cases) {
        sound.calls.clear();
        type->setCurrentIndex(c.choice);
        child<QPushButton>(form, "Button_R_SoundPlay")->click();
        EXPECT_EQ(sound.calls, c.calls) << c.choice;
    }
}

// The settings lock: the typed code must match exactly; cancel ends the command.
class MenuOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override { qunsetenv("UI_LOG"); }

    // Answers each modal dialog in turn: a code for the prompt (nullopt cancels),
    // or "options" noted and cancelled. Returns what was seen.
    QStringList run(TForm_Vumo& form, std::deque<std::optional<QString>> codes)
    {
        // The timer polls every 5 ms for the active modal widget, so it answers each dialog while
        // chooseMenuItem is still inside the command.
        QStringList seen;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == &form.accessForm()) {
                auto* edit = modal->findChild<QLineEdit*>();
                // Records the field's text as the prompt opens; in the cases below it still holds
                // the previous wrong attempt.
                seen << "prompt:" + edit->text();
                // Once the codes run out, every later prompt is cancelled, so a prompt that keeps
                // coming back cannot loop forever.
                const std::optional<QString> code = codes.empty() ? std::nullopt : codes.front();
                if (!codes.empty())
                    codes.pop_front();
                if (code) {
                    // Select all and Delete clear whatever the field holds before the code is
                    // typed key by key.
                    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(edit, Qt::Key_Delete);
                    QTest::keyClicks(edit, *code);
                }
                EXPECT_TRUE(testsupport::press(form.accessForm(), QString::fromLatin1(code ? "Button_Ok" : "Button_Cancel")));
            } else if (modal == &form.optionsForm()) {
                seen << QStringLiteral("options");
                EXPECT_TRUE(testsupport::press(form.optionsForm(), QStringLiteral("Button_Cancel")));
            }
        });
        driver.start();
        EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("MenuOptions")));
        return seen;
    }
    ProgramValues values(const QByteArray& ini) const
    {
        EXPECT_TRUE(m_dir.write("vorlink.ini", ini));
        ProgramValues v;
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        v.second = std::chrono::hours(1); // the window's clock stays out of these tests
        return v;
    }
    // The options dialog counts as opened only if the journal's current lines contain
    // kOptionsOpened in cp866.
    bool opened(TProtocol& journal) const { return journal.CurrentLines().join().contains(testsupport::cp866(kOptionsOpened)); }
    testsupport::TempCurrentFolder m_dir;
    testsupport::ScriptedUi m_ui;
};

TEST_F(MenuOptionsTest, AccessPrompt)
{
    // Locks the settings with the hash of Kod7 under [OTHER] Code.
    const QByteArray locked = "[OTHER]\r\nCode=" + hashAccessCode(QStringLiteral("Kod7")).toLatin1() + "\r\n";
    const struct {
        const char* name;
        QByteArray ini;
        std::deque<std::optional<QString>> codes;
        QStringList seen;
    } cases[] = {
        {"no lock: no prompt", "", {}, {"options"}},
        {"wrong, then other case, then right", locked, {"1", "kod7", "Kod7"}, {"prompt:0", "prompt:1", "prompt:kod7", "options"}},
        {"cancel ends it", locked, {std::nullopt}, {"prompt:0"}},
        {"empty is wrong too", locked, {"", std::nullopt}, {"prompt:0", "prompt:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the prt folder so that files from an earlier case do not carry into this one.
        QDir(m_dir.filePath(QStringLiteral("prt"))).removeRecursively();
        TProtocol journal;
        TForm_Vumo form(values(c.ini), journal, EngineServices(m_ui));
        EXPECT_EQ(run(form, c.codes), c.seen);
        EXPECT_EQ(opened(journal), c.seen.contains(QStringLiteral("options")));
        // Whatever was typed, the prompt's field is empty once the command ends.
        EXPECT_EQ(form.accessForm().findChild<QLineEdit*>()->text(), QString()) << "nothing typed is kept";
    }
}

// The lock is removed by clearing the code field: the emptied field is a change.
TEST(TFormOptions, ClearedCodeFieldRemovesTheLock)
{
    FakeDevices devices;
    SoundPlayer sound;
    testsupport::ScriptedUi ui;
    TForm_Options form(ui, sound, {}, devices.roots());
    OptionsDraft draft;
    draft.config.Code = hashAccessCode(QStringLiteral("Kod7"));
    form.Load(draft, {});
    auto* field = child<QLineEdit>(form, "Edit_AccessCode");
    // The field shows something while a code hash is set, even though the code itself is not
    // known.
    EXPECT_FALSE(field->text().isEmpty()) << "the operator sees there is a lock";
    EXPECT_FALSE(form.Collect().newAccessCode.has_value()) << "untouched keeps it";

    // Real key events count as an edit by the operator, unlike the setText used in the round-trip
    // test.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_A, Qt::ControlModifier}, std::pair{Qt::Key_Delete, Qt::NoModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(field, &press);
    }
    ASSERT_EQ(field->text(), QString());
    const OptionsDraft cleared = form.Collect();
    ASSERT_TRUE(cleared.newAccessCode.has_value());
    // An empty new code, not an absent one, is what removes the lock.
    EXPECT_EQ(*cleared.newAccessCode, QString());
}

} // namespace

namespace {

// A count of seconds reads "10 сек" wherever the dialog shows one.
TEST(TFormOptions, SecondsReadWithTheirBlank)
{
    FakeDevices devices;
    SoundPlayer sound;
    testsupport::ScriptedUi ui;
    TForm_Options form(ui, sound, {}, devices.roots());
    int withUnit = 0;
    // Only boxes with a suffix count; each must read " сек", and exactly four must have one.
    for (const QSpinBox* box : form.findChildren<QSpinBox*>()) {
        if (box->suffix().isEmpty())
            continue;
        ++withUnit;
        EXPECT_EQ(box->suffix(), QStringLiteral(" сек")) << box->objectName().toStdString();
    }
    EXPECT_EQ(withUnit, 4);
    EXPECT_EQ(child<QSpinBox>(form, "UpDown_ScanPathTimeout")->text(), QStringLiteral("10 сек"));
}

// Every page reads whole: no caption cut.
TEST(TFormOptions, PagesReadRight)
{
    FakeDevices devices;
    devices.builtIn(0, "4");
    SoundPlayer sound;
    testsupport::ScriptedUi ui;
    TForm_Options form(ui, sound, {}, devices.roots());
    OptionsDraft draft;
    // vpnUse is set so the VPN controls are shown and their captions are checked too.
    draft.config.vpnUse = true;
    form.Load(draft, {});
    form.show();
    // checkWindow returns one line for each cut caption found, with the window's name as the tag.
    const QStringList cut = testsupport::checkWindow(form, QStringLiteral("vorlink-options"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    form.close();
}

} // namespace
