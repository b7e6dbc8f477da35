#include "link/shell/widgets/counterforms.h"

#include "link/channel/exchangejournal.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"
#include "link/shell/widgets/tform_vumo.h"
#include "testsupport/files.h"
#include "testsupport/widgetclipcheck.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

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
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override { qunsetenv("UI_LOG"); }
    ProgramValues values() const
    {
        ProgramValues v;
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        return v;
    }
    // Runs action on the dialog once it is shown.
    template<typename Action>
    static void whenShown(QDialog& dialog, Action action)
    {
        QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
    }

    testsupport::TempCurrentFolder m_dir;
};

TEST_F(CounterFormsTest, CountersDialogShowsBothSidesAndAppliesTheOperatorsValues)
{
    ASSERT_TRUE(m_dir.write("vorlink.ini", "[STATUS]\r\nAutomatic=1\r\n"));
    TProtocol journal;
    TForm_Vumo form(values(), journal);
    _tlg_status& status = form.engine().status();
    ASSERT_TRUE(status.AutomaticMode);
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
        dialog.findChild<QSpinBox*>(QStringLiteral("Edit_OP_In"))->setValue(12);
        dialog.reject();
    });
    form.Counters1Click();
    EXPECT_TRUE(wasManual);
    EXPECT_EQ(centre, QStringLiteral("012 003"));
    EXPECT_TRUE(status.AutomaticMode);
    EXPECT_EQ(status.NumberInput, 11);

    // A click on the main window's counter opens it too.
    whenShown(form.countersForm(), [](QDialog& dialog) {
        auto* in = dialog.findChild<QSpinBox*>(QStringLiteral("Edit_OP_In"));
        in->setValue(1000); // beyond the range
        dialog.accept();
    });
    auto* counter = form.findChild<QLabel*>(QStringLiteral("Edit_OP_In"));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(counter, &press);
    EXPECT_EQ(status.NumberInput, 999);
    EXPECT_EQ(status.NumberOutput, 3);
    EXPECT_TRUE(status.AutomaticMode);
}

TEST_F(CounterFormsTest, AutoKssRequestGoesToTheEditor)
{
    ASSERT_TRUE(m_dir.write("vorlink.ini", "[EDITOR]\r\nIndex=141000\r\n"));
    QStringList calls;
    EngineServices services;
    services.editor = std::make_unique<RecordingEditor>(calls);
    TProtocol journal;
    TForm_Vumo form(values(), journal, std::move(services));
    const QString day = QDate::currentDate().toString(QStringLiteral("dd.MM"));

    whenShown(form.autoKssForm(), [](QDialog& dialog) { dialog.accept(); });
    form.TntButton_AutoKSSClick();
    ASSERT_EQ(calls, QStringList{QStringLiteral("141997|ЖРН ИСХ 141000/01 0001 ") + day});

    // Another index typed: cancelled, then the next opening shows the defaults again.
    whenShown(form.autoKssForm(), [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("TntEdit_Index"))->setText(QStringLiteral("222222"));
        dialog.findChild<QLineEdit*>(QStringLiteral("TntEdit_Channel"))->setText(QStringLiteral("222000"));
        dialog.reject();
    });
    form.TntButton_AutoKSSClick();
    EXPECT_EQ(calls.size(), 1);
    QString shown;
    whenShown(form.autoKssForm(), [&shown](QDialog& dialog) {
        shown = dialog.findChild<QLineEdit*>(QStringLiteral("TntEdit_Index"))->text() + u' '
            + dialog.findChild<QLineEdit*>(QStringLiteral("TntEdit_Channel"))->text();
        dialog.reject();
    });
    form.TntButton_AutoKSSClick();
    EXPECT_EQ(shown, QStringLiteral("141997 141000"));
}

TEST(SmallLinkDialogs, ReadRight)
{
    TForm_Counters counters;
    TForm_AutoKSS autoKss;
    TForm_ConfirmSendTlg confirm;
    confirm.setWindowTitle(QStringLiteral("Распечатка текста телеграммы"));
    for (const auto& [window, name] : {std::pair<QWidget*, const char*>{&counters, "vorlink-counters"},
                                       {&autoKss, "vorlink-autokss"},
                                       {&confirm, "vorlink-confirm"}}) {
        const QStringList cut = testsupport::checkWindow(*window, QString::fromLatin1(name));
        EXPECT_TRUE(cut.isEmpty()) << name << '\n' << cut.join(u'\n').toStdString();
    }
}

} // namespace
