/*
 * Drives the main window with its real channel against a fake centre in automatic mode, types a
 * telegram on the editor page and sends it. The send is traced through each stage: the queued work
 * file appears in out/, the centre receives the framed text in code page 866, and the file then
 * moves into the day's folder under its sent number. A receipt confirmed by hand on the journal
 * page then has to reach the centre as a confirmation. The editor port is attached to the form
 * after the form is built, because the form itself is what it attaches to.
 */
#include "link/channel/exchangejournal.h"
#include "link/shell/widgets/editorpage.h"
#include "link/shell/widgets/operatorforms.h"
#include "link/shell/widgets/tests/centrewindow.h"
#include "link/shell/widgets/tform_vumo.h"
#include "link/shell/widgets/windowports.h"
#include "platform/codepage.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace vorlink;
using namespace std::chrono_literals;

namespace {

// The program's window with its real channel against the fake centre; the
// one-second tick runs ten times a second.
class EditorCentreTest : public ::testing::Test {
protected:
    // Each test's UI log goes into its own temporary folder.
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override
    {
        // The form is destroyed explicitly while UI_LOG still names the log, before the variable
        // is removed.
        m_form.reset();
        qunsetenv("UI_LOG");
    }
    // Returns whether done became true while the form's tick ran, as centrewindow::tickUntil
    // decides.
    bool tickUntil(const std::function<bool()>& done) { return centrewindow::tickUntil(*m_form, done); }

    testsupport::TempCurrentFolder m_dir;
    testsupport::ScriptedUi m_ui;
    TProtocol m_journal;
    std::unique_ptr<TForm_Vumo> m_form;
};

TEST_F(EditorCentreTest, TypedTelegramReachesTheCentreAndItsDayFolder)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    // The port is passed as 0 and the one actually used is read back through centre.port() when
    // the settings are built.
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    const ProgramValues values = centrewindow::centreSettings(
        m_dir, centre.port(), QStringLiteral("[PATH]\r\ntimeout=2\r\n[EDITOR]\r\nIndex=680000\r\n"));
    EngineServices services(m_ui);
    services.channel = centrewindow::fastChannel();
    auto editor = std::make_unique<WindowTelegramEditor>();
    // A raw pointer is kept because ownership moves into services and then into the form, and
    // Attach can only run once the form exists.
    WindowTelegramEditor* editorPort = editor.get();
    services.editor = std::move(editor);
    m_form = std::make_unique<TForm_Vumo>(values, m_journal, std::move(services));
    editorPort->Attach(m_form.get());
    // ChannelState 1 is taken as the opened link; the test stops here if it never gets there.
    ASSERT_TRUE(tickUntil([&] { return m_form->engine().status().ChannelState == 1; })) << "the link opens";

    EditorPage& page = *m_form->editorPage();
    m_form->show();
    ASSERT_TRUE(testsupport::clickTab(*m_form->findChild<QTabWidget*>(), QStringLiteral("Редактор")));
    page.Memo()->setPlainText(QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ ЗВОНКА= ИВАНОВ"));
    // The queued answer confirms the send question; without it the send would not be filed.
    m_ui.buttons.push_back(platform::MsgOk);
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_Send")));
    // MMdd of today, e.g. 23 May gives "0523", so the work file is out/0523q000.
    const QString day = QDate::currentDate().toString(QStringLiteral("MMdd"));
    ASSERT_TRUE(m_dir.exists(QStringLiteral("out/") + day + QStringLiteral("q000")));

    EXPECT_TRUE(tickUntil([&] {
        // The first telegram sent carries number 001 in its frame line before the index header.
        return centre.received().contains(platform::fromUnicode(
            QStringLiteral("ЗЦЗЦ 001 П680000\r\nМОСКВА ПЕТРОВУ= ЖДУ ЗВОНКА= ИВАНОВ"), platform::CodePage::Cp866));
    }));
    // Once sent, the work file moves into the day folder as <day>q000.001 and no longer stays in
    // out/.
    EXPECT_TRUE(tickUntil([&] { return m_dir.exists(QStringLiteral("out/") + day + u'/' + day + QStringLiteral("q000.001")); }));
    EXPECT_FALSE(m_dir.exists(QStringLiteral("out/") + day + QStringLiteral("q000")));

    // The receipt confirmed by hand reaches the centre.
    ASSERT_TRUE(testsupport::clickTab(*m_form->findChild<QTabWidget*>(), QStringLiteral("Протокол")));
    // Button_KG4 on the journal page comes first, then Button_Confirm on the raketa form.
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("Button_KG4")));
    ASSERT_TRUE(testsupport::press(m_form->raketaForm(), QStringLiteral("Button_Confirm")));
    EXPECT_TRUE(tickUntil([&] { return !centre.confirmations().isEmpty(); }));
    ASSERT_FALSE(centre.confirmations().isEmpty());
    // The confirmation names the telegram's number 001 and reaches the centre in code page 866.
    EXPECT_EQ(centre.confirmations().first(), platform::fromUnicode(QStringLiteral("КС Р001 ПРИН"), platform::CodePage::Cp866));
}

} // namespace
