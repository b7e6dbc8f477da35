/*
 * Tests the counters and automatic-request dialogs through the main window. Each test queues its
 * dialog actions on a zero-time timer, so they run inside the modal dialog's own event loop once
 * it is shown. The first test checks that the dialog turns automatic mode off while it is open and
 * on again afterwards, shows the centre's counts as three digits, drops a cancelled change and
 * stops a raised input counter at 999. The second checks the editor request built from the
 * settings' index, and that a cancelled edit sends nothing and leaves the defaults for the next
 * opening. The last expects checkWindow to report nothing for three small dialogs.
 */
#include "link/shell/widgets/counterforms.h"

#include "link/channel/exchangejournal.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"
#include "link/shell/widgets/tform_vumo.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

// Records each request as "index|line", so a test can compare the whole list of calls.
class RecordingEditor : public TelegramEditor {
public:
    explicit RecordingEditor(QStringList& calls)
        : m_calls(calls)
    {
    }
    void FillRequest(const QString& index, const QString& line) override { m_calls << index + u'|' + line; }

private:
    QStringList& m_calls;
};

class CounterFormsTest : public ::testing::Test {
protected:
    // The UI log goes into the test's temporary folder; TearDown unsets the variable so later
    // tests do not inherit it.
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override { qunsetenv("UI_LOG"); }
    ProgramValues values() const
    {
        ProgramValues v;
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        v.second = std::chrono::hours(1); // the window's clock stays out of these tests
        return v;
    }
    // Runs action on the dialog once it is shown.
    template<typename Action>
    static void whenShown(QDialog& dialog, Action action)
    {
        // The dialog is captured by reference, so it must outlive the timer; the action is copied
        // into the lambda.
        QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
    }

    testsupport::TempCurrentFolder m_dir;
    testsupport::ScriptedUi m_ui;
};

TEST_F(CounterFormsTest, CountersDialogShowsBothSidesAndAppliesTheOperatorsValues)
{
    ASSERT_TRUE(m_dir.write("vorlink.ini", "[STATUS]\r\nAutomatic=1\r\n"));
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    _tlg_status& status = form.engine().status();
    ASSERT_TRUE(status.AutomaticMode);
    // The counts are set on the status directly before the dialog reads them.
    status.CentreInCount = 12;
    status.CentreOutCount = 3;
    status.NumberInput = 11;
    status.NumberOutput = 3;

    bool wasManual = false;
    QString centre;
    whenShown(form.countersForm(), [&](QDialog& dialog) {
        wasManual = !form.engine().status().AutomaticMode;
        centre = dialog.findChild<QLabel*>(QStringLiteral("Label_Qmvr_In"))->text() + u' '
            + dialog.findChild<QLabel*>(QStringLiteral("Label_Qmvr_Out"))->text();
        // The raised input value must not reach the status, because the dialog is then cancelled.
        QTest::keyClick(dialog.findChild<QSpinBox*>(QStringLiteral("Edit_OP_In")), Qt::Key_Up);
        EXPECT_TRUE(testsupport::press(dialog, QStringLiteral("Button_Cancel")));
    });
    ASSERT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("Counters1")));
    EXPECT_TRUE(wasManual);
    // 12 and 3 are shown padded to three digits.
    EXPECT_EQ(centre, QStringLiteral("012 003"));
    EXPECT_TRUE(status.AutomaticMode);
    EXPECT_EQ(status.NumberInput, 11);

    // A click on the main window's counter opens it too; the arrows stop at the top.
    whenShown(form.countersForm(), [](QDialog& dialog) {
        auto* in = dialog.findChild<QSpinBox*>(QStringLiteral("Edit_OP_In"));
        // 110 page steps from 11 would go well past 999; the expectation below shows that the
        // value stops there.
        for (int i = 0; i < 110; ++i)
            QTest::keyClick(in, Qt::Key_PageUp);
        EXPECT_TRUE(testsupport::press(dialog, QStringLiteral("Button_Ok")));
    });
    auto* counter = form.findChild<QLabel*>(QStringLiteral("Edit_OP_In"));
    // sendEvent delivers the press at once, so the dialog opens, runs its action and closes before
    // the checks that follow.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(counter, &press);
    EXPECT_EQ(status.NumberInput, 999);
    EXPECT_EQ(status.NumberOutput, 3);
    EXPECT_TRUE(status.AutomaticMode);
}

TEST_F(CounterFormsTest, AutoKssRequestGoesToTheEditor)
{
    // The index in the settings is where the expected request below gets its index and line from.
    ASSERT_TRUE(m_dir.write("vorlink.ini", "[EDITOR]\r\nIndex=141000\r\n"));
    QStringList calls;
    EngineServices services(m_ui);
    services.editor = std::make_unique<RecordingEditor>(calls);
    TProtocol journal;
    TForm_Vumo form(values(), journal, std::move(services));
    // The day is formatted the same way the expected request line ends.
    const QString day = QDate::currentDate().toString(QStringLiteral("dd.MM"));
    form.show();
    ASSERT_TRUE(testsupport::clickTab(*form.findChild<QTabWidget*>(), QStringLiteral("Редактор")));
    const auto autoKss = [&] { ASSERT_TRUE(testsupport::press(form, QStringLiteral("TntButton_AutoKSS"))); };

    whenShown(form.autoKssForm(), [](QDialog& dialog) { EXPECT_TRUE(testsupport::press(dialog, QStringLiteral("Button_Ok"))); });
    autoKss();
    ASSERT_EQ(calls, QStringList{QStringLiteral("141997|ЖРН ИСХ 141000/01 0001 ") + day});

    // Another index typed: cancelled, then the next opening shows the defaults again.
    whenShown(form.autoKssForm(), [](QDialog& dialog) {
        // Ctrl+A selects the field's text, so the typed text replaces it rather than being added
        // to it.
        for (const auto& [name, text] : {std::pair{"TntEdit_Index", "222222"}, std::pair{"TntEdit_Channel", "222000"}}) {
            auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QString::fromLatin1(text));
            EXPECT_EQ(edit->text(), QString::fromLatin1(text));
        }
        EXPECT_TRUE(testsupport::press(dialog, QStringLiteral("Button_Cancel")));
    });
    autoKss();
    // Still one call: the cancelled dialog sent no request.
    EXPECT_EQ(calls.size(), 1);
    QString shown;
    whenShown(form.autoKssForm(), [&shown](QDialog& dialog) {
        shown = dialog.findChild<QLineEdit*>(QStringLiteral("TntEdit_Index"))->text() + u' '
            + dialog.findChild<QLineEdit*>(QStringLiteral("TntEdit_Channel"))->text();
        EXPECT_TRUE(testsupport::press(dialog, QStringLiteral("Button_Cancel")));
    });
    autoKss();
    // The typed values are gone, and the next opening shows the defaults again.
    EXPECT_EQ(shown, QStringLiteral("141997 141000"));
}

TEST(SmallLinkDialogs, ReadRight)
{
    TForm_Counters counters;
    TForm_AutoKSS autoKss;
    testsupport::ScriptedUi ui;
    TForm_ConfirmSendTlg confirm(ui);
    confirm.setWindowTitle(QStringLiteral("Распечатка текста телеграммы"));
    for (const auto& [window, name] : {std::pair<QWidget*, const char*>{&counters, "vorlink-counters"},
                                       {&autoKss, "vorlink-autokss"},
                                       {&confirm, "vorlink-confirm"}}) {
        // On failure, the message lists each entry checkWindow reported, one per line.
        const QStringList cut = testsupport::checkWindow(*window, QString::fromLatin1(name));
        EXPECT_TRUE(cut.isEmpty()) << name << '\n' << cut.join(u'\n').toStdString();
    }
}

} // namespace
