// The link program ended by each signal a session or a terminal sends, whatever
// its line is doing: it ends with exit code 0 and every telegram it counted is
// filed whole, once (the last one, still waiting for its receipt, at the next start).
#include "tests/vorlinkcentre.h"
#include "testsupport/codepage.h"
#include "testsupport/wait.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace {

using testsupport::cp866;
using testsupport::waitUntil;
using vorlinkrun::kCentrePatienceMs;

// The centre as a process of its own, so it can be stopped and killed as a
// stalled or crashed peer is.
class CentreProcess {
public:
    explicit CentreProcess(const QStringList& arguments)
    {
        m_process.start(QStringLiteral(FAKE_CENTRE), arguments + QStringList{QStringLiteral("--events"), QStringLiteral("0")});
        if (!m_process.waitForStarted())
            return;
        waitUntil([&] {
            m_said += m_process.readAllStandardOutput();
            return m_said.contains('\n') || m_process.state() != QProcess::Running;
        });
        if (m_said.startsWith("port "))
            m_port = std::uint16_t(m_said.mid(5, m_said.indexOf('\n') - 5).toUInt());
    }
    ~CentreProcess()
    {
        signal(SIGCONT);
        m_process.kill();
        m_process.waitForFinished();
    }
    std::uint16_t port() const { return m_port; }
    void signal(int number)
    {
        if (m_process.state() == QProcess::Running)
            ::kill(pid_t(m_process.processId()), number);
    }

private:
    QProcess m_process;
    QByteArray m_said;
    std::uint16_t m_port = 0;
};

enum class LineDoes { Open, Burst, CentreStopped, CentreKilled };

TEST(VorlinkSignals, EverySignalEndsItCleanlyWhateverTheLineDoes)
{
    struct Signals {
        const char* name;
        std::vector<int> sent;
    };
    const std::vector<Signals> signalRuns{
        {"SIGINT", {SIGINT}}, {"SIGTERM", {SIGTERM}}, {"SIGINT then SIGTERM", {SIGINT, SIGTERM}}, {"SIGHUP", {SIGHUP}}};
    struct State {
        const char* name;
        LineDoes line;
    };
    const std::vector<State> states{{"line open", LineDoes::Open},
                                    {"a burst on the line", LineDoes::Burst},
                                    {"centre stopped", LineDoes::CentreStopped},
                                    {"centre killed", LineDoes::CentreKilled}};
    for (const State& state : states) {
        for (const Signals& run : signalRuns) {
            SCOPED_TRACE(testing::Message() << state.name << ", " << run.name);
            CentreProcess centre(state.line == LineDoes::Burst ? QStringList{QStringLiteral("--burst"), QStringLiteral("3000")}
                                                               : QStringList{});
            ASSERT_GT(centre.port(), 0);
            vorlinkrun::Run link;
            ASSERT_TRUE(link.start(centre.port()));
            ASSERT_TRUE(link.program.waitCatchesTerminate());
            const QString day = vorlinkrun::today();
            const QString journal = QStringLiteral("prt/") + day + QStringLiteral(".prt");
            ASSERT_TRUE(waitUntil([&] { return link.dir.read(journal).contains(cp866("СОСТОЯНИЕ: РБ")); }, kCentrePatienceMs))
                << link.program.errorOutput().toStdString();
            if (state.line == LineDoes::Burst) {
                ASSERT_TRUE(waitUntil([&] { return vorlinkrun::numberInput(link.dir) >= 1; }, kCentrePatienceMs));
            }
            if (state.line == LineDoes::CentreStopped)
                centre.signal(SIGSTOP);
            if (state.line == LineDoes::CentreKilled)
                centre.signal(SIGKILL);

            for (std::size_t i = 0; i < run.sent.size(); ++i) {
                if (i > 0)
                    QThread::msleep(50); // where the second signal falls, as a terminal's does
                link.program.sendSignal(run.sent[i]);
            }
            ASSERT_TRUE(link.program.waitEnded());
            // Past its session the program gives the signals back their default, so a
            // second signal that comes after (later under load) ends the process
            // outright; it can only do so once the work is done and journalled.
            const bool endedBySecond = run.sent.size() > 1 && link.program.exitStatus() == QProcess::CrashExit
                && link.program.exitCode() == run.sent.back();
            if (endedBySecond) {
                EXPECT_TRUE(link.dir.read(journal).contains(cp866("ПРОГРАММА ОСТАНОВЛЕНА")));
            } else {
                EXPECT_EQ(link.program.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(link.program.exitCode(), 0) << link.program.errorOutput().toStdString();
            }
            const int counted = std::max(vorlinkrun::numberInput(link.dir), 0);
            // A telegram counted while its receipt was still on the line when the end
            // came stays a ".rcv"; the next start finishes it. Only the last one can be.
            EXPECT_TRUE(vorlinkrun::filedOnce(link.dir, day, std::max(counted - 1, 0))) << "counted " << counted;
            if (!vorlinkrun::filedOnce(link.dir, day, counted)) {
                centre.signal(SIGKILL); // nothing more on the line while it is finished
                ASSERT_TRUE(vorlinkrun::start(link.program, link.dir.path()));
                EXPECT_TRUE(waitUntil([&] { return vorlinkrun::filedOnce(link.dir, day, counted); }, kCentrePatienceMs))
                    << "counted " << counted;
                ASSERT_TRUE(link.program.waitCatchesTerminate());
                link.program.terminate();
                ASSERT_TRUE(link.program.waitEnded());
                EXPECT_EQ(vorlinkrun::numberInput(link.dir), counted);
            }
        }
    }
}

} // namespace
