/*
 * Tests the main window's caption, size and tab pages, and what its close box does under two
 * settings. The fixture makes a temporary folder the current directory and points UI_LOG into it
 * for each test. writeSettings puts vorlink.ini there, and values() hands its path to every form
 * built.
 */
#include "link/shell/widgets/tform_vumo.h"

#include "link/channel/exchangejournal.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

class TFormVumoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved so TearDown can return to it; later tests would otherwise run inside a folder that
        // QTemporaryDir deletes.
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        // Anything written to the file named by UI_LOG lands in the temporary folder and goes with
        // it.
        qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log"))));
    }
    void TearDown() override
    {
        // Cleared before the folder goes, so no later test inherits a path to a deleted file.
        qunsetenv("UI_LOG");
        QDir::setCurrent(m_oldCurrent);
    }
    void writeSettings(const QByteArray& content) const
    {
        QFile file(m_dir.filePath(QStringLiteral("vorlink.ini")));
        // An ASSERT in a void helper returns only from the helper, so the test goes on with no
        // settings file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ProgramValues values() const
    {
        ProgramValues v;
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        return v;
    }

    QTemporaryDir m_dir;
    QString m_oldCurrent;
};

TEST_F(TFormVumoTest, FormAndCaption)
{
    TProtocol journal;
    TForm_Vumo form(values(), journal);
    EXPECT_EQ(form.windowTitle(), "Vumo/COM" + captionSuffix());
    EXPECT_EQ(form.size(), QSize(800, 600));
    EXPECT_EQ(form.minimumSize(), QSize(740, 400));
    auto* pages = form.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    // Order matters: index 0 must be the journal page, the page the next line expects to be
    // current.
    EXPECT_EQ(titles, (QStringList{"Протокол", "Передача", "Исходящие", "Входящие", "Поиск", "Редактор"}));
    EXPECT_EQ(pages->currentIndex(), 0);
}

// The close box never closes the window: it hides it, or starts the exit protocol.
TEST_F(TFormVumoTest, CloseBox)
{
    for (const bool minimise : {true, false}) {
        SCOPED_TRACE(minimise);
        // Each pass rewrites the file before building a fresh journal and form, so the form reads
        // only that pass's settings.
        writeSettings(minimise ? "[OTHER]\r\nMinimizeOnCloseWindow=1\r\n"
                               : "[OTHER]\r\nMinimizeOnCloseWindow=0\r\nAskOnClose=0\r\n");
        TProtocol journal;
        TForm_Vumo form(values(), journal);
        form.show();
        // close() returns false because the close event is refused; exitCountdown stays 0 when
        // minimising and becomes 1 when AskOnClose=0 skips the question.
        EXPECT_FALSE(form.close());
        EXPECT_EQ(form.engine().status().exitCountdown, minimise ? 0 : 1);
    }
}

} // namespace
