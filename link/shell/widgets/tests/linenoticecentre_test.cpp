#include "link/channel/exchangejournal.h"
#include "link/shell/widgets/tests/centrewindow.h"
#include "link/shell/widgets/tform_vumo.h"
#include "platform/codepage.h"
#include "platform/uiservice.h"
#include "platform/widgets/qtuiservice.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"

#include <QApplication>
#include <QDate>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vorlink;
using namespace std::chrono_literals;

namespace {

// The program's window with its real channel and real message boxes against
// the fake centre; the one-second tick runs ten times a second. A box that
// would wait for the operator is noted and closed, so that the test never hangs.
class LineNoticeCentreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&m_modalWatch, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_modalSeen << modal->windowTitle();
                modal->close();
            }
        });
        constexpr int kWatchMs = 200;
        m_modalWatch.start(kWatchMs);
    }
    void TearDown() override
    {
        m_modalWatch.stop();
        m_form.reset();
    }
    bool tickUntil(const std::function<bool()>& done) { return centrewindow::tickUntil(*m_form, done); }
    QList<QMessageBox*> notices() const
    {
        QList<QMessageBox*> shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box && box->isVisible() && box->windowTitle() == QStringLiteral("Error\u00A0"))
                shown << box;
        }
        return shown;
    }
    bool journalHas(const QString& text) const
    {
        return m_journal.CurrentLines().join('\n').contains(platform::fromUnicode(text, platform::CodePage::Cp866));
    }

    const QString m_day = QDate::currentDate().toString(QStringLiteral("MMdd"));
    testsupport::TempCurrentFolder m_dir;
    const std::unique_ptr<platform::UiService> m_ui = platform::makeQtUiService();
    TProtocol m_journal;
    std::unique_ptr<TForm_Vumo> m_form;
    QTimer m_modalWatch;
    QStringList m_modalSeen;
};

// The day's received folder is a plain file: every telegram fails to be filed.
// The centre hears "КС СТОП" at once, the line stays serviced and the next
// telegram is taken while the operator's notice stays open; its OK closes it.
TEST_F(LineNoticeCentreTest, FailedFilingNeverWaitsForTheOperator)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    options.keepAliveEvery = 300ms;
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    const ProgramValues values = centrewindow::centreSettings(m_dir, centre.port());
    ASSERT_TRUE(m_dir.write(QStringLiteral("inp/") + m_day, "in the way"));
    EngineServices services(*m_ui);
    services.channel = centrewindow::fastChannel();
    m_form = std::make_unique<TForm_Vumo>(values, m_journal, std::move(services));
    m_form->show();

    ASSERT_TRUE(tickUntil([&] {
        return centre.received().contains(platform::fromUnicode(QStringLiteral("КС СТОП"), platform::CodePage::Cp866));
    })) << "the centre is stopped";
    ASSERT_TRUE(m_modalSeen.isEmpty()) << "a box waited for the operator: " << m_modalSeen.join(u',').toStdString();
    ASSERT_EQ(notices().size(), 1);
    QMessageBox* notice = notices().first();
    EXPECT_FALSE(notice->isModal());
    EXPECT_TRUE(notice->text().contains(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ ТЛГ В ФАЙЛЕ ")));

    // While it is open the keep-alive is answered and the next telegram taken.
    const qsizetype echoed = centre.urgentReceived().size();
    centre.sendTelegrams(1);
    EXPECT_TRUE(tickUntil([&] { return journalHas(m_day + QStringLiteral("u205.002.rcv")); }));
    EXPECT_TRUE(tickUntil([&] { return centre.urgentReceived().size() > echoed + 2; }));
    EXPECT_EQ(notices().size(), 1) << "one notice for a run of failures";

    QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_TRUE(m_modalSeen.isEmpty()) << m_modalSeen.join(u',').toStdString();
}

} // namespace
