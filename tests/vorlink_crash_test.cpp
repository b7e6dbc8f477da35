// The link program killed (kill -9) at each step of receiving and of sending,
// then started again against the same centre: every telegram the centre sent is
// filed once, and the centre counts every telegram of ours once.
#include "platform/codepage.h"
#include "platform/crashpoint.h"
#include "tests/vorlinkcentre.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/programrun.h"
#include "testsupport/wait.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::waitUntil;
using vorlinkrun::kCentrePatienceMs;

QByteArray lineText(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

struct CrashStep {
    const char* name;
    const char* crashAt; // the program kills itself there; nullptr: killed from outside
};

class VorlinkCrashTest : public ::testing::Test {
protected:
    // An empty program folder and a new centre, for each step.
    void fresh()
    {
        testsupport::FakeCentreOptions options;
        options.automatic = true;
        m_centre = std::make_unique<testsupport::FakeCentre>(0, options);
        ASSERT_TRUE(m_centre->isListening());
        ASSERT_TRUE(m_dir.clear());
        ASSERT_TRUE(
            m_dir.write("vorlink.ini",
                        vorlinkrun::settings(m_dir.path(), m_centre->port(), QStringLiteral("[STATUS]\r\nAutomatic=1\r\n"),
                                             QStringLiteral("timeout=2\r\n"))));
    }
    // A run of the program; with a crash point it kills itself there.
    std::unique_ptr<testsupport::ProgramRun> run(const char* crashAt = nullptr)
    {
        auto program = std::make_unique<testsupport::ProgramRun>(m_dir.path());
        if (crashAt)
            program->setEnvironment(QString::fromLatin1(platform::kCrashAtVariable), QString::fromLatin1(crashAt));
        EXPECT_TRUE(vorlinkrun::start(*program, m_dir.path()));
        return program;
    }
    bool killedItself(testsupport::ProgramRun& program)
    {
        return program.waitEnded(kCentrePatienceMs) && program.exitStatus() == QProcess::CrashExit;
    }
    QByteArray journal() const { return m_dir.read(QStringLiteral("prt/") + m_day + QStringLiteral(".prt")); }

    const QString m_day = vorlinkrun::today();
    std::unique_ptr<testsupport::FakeCentre> m_centre;
    testsupport::TempFolder m_dir;
};

TEST_F(VorlinkCrashTest, EveryTelegramTheCentreSentIsFiledOnce)
{
    const CrashStep steps[] = {
        {"text half in", nullptr},
        {"filed, not yet counted", "received-filed"},
        {"counted, receipt not joined", "received-counted"},
        {"receipt joined, not renamed", "receipt-joined"},
        {"renamed", nullptr},
    };
    for (const CrashStep& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(fresh());
        {
            auto program = run(step.crashAt);
            if (step.crashAt) {
                ASSERT_TRUE(killedItself(*program));
            } else {
                ASSERT_TRUE(waitUntil([&] { return vorlinkrun::filedOnce(m_dir, m_day, 1); }, kCentrePatienceMs));
                if (QByteArray(step.name) == "text half in") {
                    // The second telegram breaks off once the program has half of it.
                    m_centre->sendTelegrams(1, 40);
                    ASSERT_TRUE(waitUntil([&] { return journal().contains(lineText(QStringLiteral("ЗЦЗЦ 002 ПР12"))); },
                                          kCentrePatienceMs));
                }
                program->kill();
            }
        }
        auto again = run();
        EXPECT_TRUE(waitUntil(
            [&] {
                const int sent = m_centre->outCount();
                return sent >= 2 && vorlinkrun::numberInput(m_dir) == sent && vorlinkrun::filedOnce(m_dir, m_day, sent);
            },
            kCentrePatienceMs))
            << "the centre sent " << m_centre->outCount() << ", counted " << vorlinkrun::numberInput(m_dir);
        EXPECT_FALSE(journal().contains(lineText(QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ"))));
        again->terminate();
        ASSERT_TRUE(again->waitEnded());
    }
}

TEST_F(VorlinkCrashTest, TelegramThatLeftTheLineIsCountedOnce)
{
    const CrashStep steps[] = {
        {"marked, nothing out", "telegram-marked"},
        {"out whole, our count not saved", "telegram-left"},
        {"out whole, the centre's count held back", nullptr},
    };
    const QString text = QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ= ИВАНОВ");
    const QString name = m_day + QStringLiteral("q001");
    for (const CrashStep& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(fresh());
        ASSERT_TRUE(m_dir.write(QStringLiteral("out/") + name, platform::fromUnicode(text, platform::CodePage::Cp1251)));
        {
            if (!step.crashAt)
                m_centre->holdCounts(true);
            auto program = run(step.crashAt);
            if (step.crashAt) {
                ASSERT_TRUE(killedItself(*program));
            } else {
                ASSERT_TRUE(waitUntil(
                    [&] { return m_centre->inCount() == 1 && m_dir.read("vorlink.ini").contains("NumberOutput=1\r\n"); },
                    kCentrePatienceMs));
                program->kill();
            }
            m_centre->holdCounts(false);
        }
        auto again = run();
        const QString filed = QStringLiteral("out/") + m_day + u'/' + name + QStringLiteral(".001");
        EXPECT_TRUE(waitUntil([&] { return m_dir.exists(filed); }, kCentrePatienceMs));
        const auto ours = [&] {
            int times = 0;
            for (const QByteArray& telegram : m_centre->telegramsReceived())
                times += telegram.contains(lineText(text)) ? 1 : 0;
            return times;
        };
        EXPECT_EQ(ours(), 1);
        EXPECT_EQ(m_centre->inCount(), 1);
        EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
        again->terminate();
        ASSERT_TRUE(again->waitEnded());
    }
}

} // namespace
