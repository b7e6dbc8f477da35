/*
 * Runs ExchangeRouting on the engine fixture. Click(source, target, start) returns false for
 * one-shot routes from tape or file, which run at once and journal the start and the transfer.
 * Routes from the line return true and keep running until a second Click with false. The tape
 * reader is a lambda that counts calls and returns m_tape. Output is checked through the fixture's
 * channel sent list, the perforator job list, the files the fake UI hands out and the engine
 * journal.
 */
#include "link/shell/editor/exchangerouting.h"

#include "link/shell/engine/tests/enginefixture.h"

namespace enginetest {
namespace {

class ExchangeRoutingTest : public VumoEngineTest {
protected:
    // The routing is reset before the engine, so the object built on *m_engine never outlives it;
    // the default ini enables the perforator on a port.
    ExchangeRouting& routing(const QByteArray& ini = "[PERFORATOR]\nEnable=1\nCOM=COM9\n")
    {
        m_routing.reset();
        m_engine.reset();
        start(ini);
        m_routing = std::make_unique<ExchangeRouting>(*m_engine, [this]() -> std::optional<QByteArray> {
            ++m_tapeReads;
            return m_tape;
        });
        return *m_routing;
    }
    // The text is converted with cp866 before matching, since the journal lines are compared as
    // 866 bytes and only their ends must match.
    bool journalHas(const QString& text) const
    {
        for (const QByteArray& line : m_engine->journal().CurrentLines()) {
            if (line.endsWith(testsupport::cp866(text)))
                return true;
        }
        return false;
    }

    std::unique_ptr<ExchangeRouting> m_routing;
    // The lambda reads this at each call, so a test can change what the tape yields between
    // clicks.
    std::optional<QByteArray> m_tape = QByteArray("|TAPE");
    int m_tapeReads = 0;
};

TEST_F(ExchangeRoutingTest, OneShotRoutesFromTapeAndFile)
{
    ExchangeRouting& r = routing();
    ASSERT_TRUE(testsupport::writeFile(QStringLiteral("in.tlg"), "FILE"));
    const struct {
        RouteMedium source, target;
        QList<QByteArray> line;
        QStringList tape;
    } cases[] = {
        {RouteMedium::Tape, RouteMedium::Line, {"|TAPE"}, {}}, {RouteMedium::Tape, RouteMedium::Tape, {}, {"hold", "send |TAPE"}},
        {RouteMedium::File, RouteMedium::Line, {"FILE"}, {}},  {RouteMedium::File, RouteMedium::Tape, {}, {"hold", "send FILE"}},
        {RouteMedium::File, RouteMedium::File, {}, {}},
    };
    // Each case clears the recorded output and queues "in.tlg" as the file the UI picks. Routes to
    // tape show as "hold" then "send" with the data, routes to line send the bytes unchanged, and
    // file to file sends nothing but still journals its start.
    for (const auto& c : cases) {
        const QString route = RouteMediumName(c.source) + "->" + RouteMediumName(c.target);
        m_channel->sent.clear();
        m_perforator->jobs.clear();
        m_ui.files.push_back(QStringLiteral("in.tlg"));
        EXPECT_FALSE(r.Click(c.source, c.target, true)) << route.toStdString();
        EXPECT_EQ(m_channel->sent, c.line) << route.toStdString();
        EXPECT_EQ(m_perforator->jobs, c.tape) << route.toStdString();
        EXPECT_TRUE(journalHas("Запуск: " + route));
        m_ui.files.clear();
    }
    EXPECT_TRUE(journalHas("Передача: ФАЙЛ(in.tlg)->ЛИНИЯ"));

    // Tape to a file: appended, then journalled; the file keeps what it had.
    ASSERT_TRUE(testsupport::writeFile(QStringLiteral("t.tlg"), "OLD"));
    m_ui.files.push_back(QStringLiteral("t.tlg"));
    r.Click(RouteMedium::Tape, RouteMedium::File, true);
    // Tape data is appended after the existing "OLD", not written over it.
    EXPECT_EQ(fileBytes(QStringLiteral("t.tlg")), QByteArray("OLD|TAPE"));
    EXPECT_TRUE(journalHas("Передача: ПЛ->ФАЙЛ t.tlg"));
}

TEST_F(ExchangeRoutingTest, LineRoutesRunUntilStopped)
{
    ExchangeRouting& r = routing();
    EXPECT_FALSE(r.Click(std::nullopt, RouteMedium::Line, true)) << "no source chosen";
    // With no source no start entry is written, whether or not the journal holds anything else.
    EXPECT_TRUE(m_engine->journal().CurrentLines().isEmpty() || !journalHas("Запуск: "));

    // While Line to Line runs, each received chunk is sent back; after the stop click a new chunk
    // is not sent.
    EXPECT_TRUE(r.Click(RouteMedium::Line, RouteMedium::Line, true));
    m_engine->line().OnLineReceive("ECHO");
    EXPECT_EQ(m_channel->sent, QList<QByteArray>{"ECHO"});
    r.Click(RouteMedium::Line, RouteMedium::Line, false);
    m_engine->line().OnLineReceive("MORE");
    EXPECT_EQ(m_channel->sent.size(), 1) << "stopped";
    EXPECT_TRUE(journalHas("Останов: ЛИНИЯ->ЛИНИЯ"));

    EXPECT_TRUE(r.Click(RouteMedium::Line, RouteMedium::Tape, true));
    m_engine->line().OnLineReceive("PUNCH");
    r.Click(RouteMedium::Line, RouteMedium::Tape, false);
    // Starting and stopping Line to Tape each add "noblock 0", around the hold and send made for
    // the received chunk.
    EXPECT_EQ(m_perforator->jobs, (QStringList{"noblock 0", "hold", "send PUNCH", "noblock 0"}));

    // Line to file: nothing received asks nothing; received text is saved at the stop.
    EXPECT_TRUE(r.Click(RouteMedium::Line, RouteMedium::File, true));
    r.Click(RouteMedium::Line, RouteMedium::File, false);
    // A stop with nothing received asks the UI nothing.
    EXPECT_TRUE(m_ui.lines.isEmpty());
    EXPECT_TRUE(r.Click(RouteMedium::Line, RouteMedium::File, true));
    m_engine->line().OnLineReceive("ONE ");
    m_engine->line().OnLineReceive("TWO");
    m_ui.files.push_back(QStringLiteral("saved"));
    r.Click(RouteMedium::Line, RouteMedium::File, false);
    // The received chunks are joined in order, and ".tlg" is added to the name "saved".
    EXPECT_EQ(fileBytes(QStringLiteral("saved.tlg")), QByteArray("ONE TWO"));
    EXPECT_TRUE(journalHas("Сохранение: ЛИНИЯ->ФАЙЛ(saved.tlg)"));
    EXPECT_TRUE(journalHas("Останов: ЛИНИЯ->ФАЙЛ"));
}

TEST_F(ExchangeRoutingTest, FailedSaveIsAnErrorAndNoSavedLine)
{
    ExchangeRouting& r = routing();
    r.Click(RouteMedium::Line, RouteMedium::File, true);
    m_engine->line().OnLineReceive("TEXT");
    m_ui.files.push_back(QStringLiteral("nofolder/x.tlg"));
    r.Click(RouteMedium::Line, RouteMedium::File, false);
    // A file that cannot be written gets an error entry naming the path, and no save entry.
    EXPECT_TRUE(journalHas("ОШИБКА ЗАПИСИ ФАЙЛА: nofolder/x.tlg"));
    EXPECT_FALSE(journalHas("Сохранение: ЛИНИЯ->ФАЙЛ(nofolder/x.tlg)"));
}

TEST_F(ExchangeRoutingTest, TapeUsableAndLeader)
{
    // Disabled in the ini, tape is never usable; with NoBlock=0 it becomes usable only once the
    // perforator is active.
    EXPECT_FALSE(routing("[PERFORATOR]\nEnable=0\n").TapeUsable());
    ExchangeRouting& r = routing("[PERFORATOR]\nEnable=1\nCOM=COM9\nNoBlock=0\n");
    EXPECT_FALSE(r.TapeUsable()) << "not active, no NoBlock";
    m_perforator->active = true;
    EXPECT_TRUE(r.TapeUsable());
    r.FeedLeader();
    // The leader is one held job of 25 '|' characters, then a release.
    EXPECT_EQ(m_perforator->jobs, (QStringList{"hold", "send " + QString(25, u'|'), "release"}));
}

} // namespace
} // namespace enginetest
