/*
 * Checks the counters dialog's engine part and the AutoKSS request fields on an engine built by
 * the shared fixture. One test shows that automatic mode is switched off for the correction
 * object's lifetime. Another runs a table of corrections, each from counters 5 and 7, through
 * Apply. The last traces the request's index reset.
 */
#include "link/shell/engine/counters.h"

#include "enginefixture.h"

namespace enginetest {
namespace {

using CountersTest = VumoEngineTest;

// Decodes each journal line from code page 866 and joins them with newlines so that entries can be
// searched as text.
QString journalText(const TProtocol& journal)
{
    QString text;
    for (const QByteArray& line : journal.CurrentLines())
        text += platform::toUnicode(line, platform::CodePage::Cp866) + u'\n';
    return text;
}

TEST_F(CountersTest, AutomaticModeIsLeftForTheDialogAndComesBack)
{
    VumoEngine& engine = start("[STATUS]\nAutomatic=1\n");
    ASSERT_TRUE(engine.status().AutomaticMode);
    {
        CountersCorrection correction(engine);
        EXPECT_FALSE(engine.status().AutomaticMode);
    } // cancelled
    EXPECT_TRUE(engine.status().AutomaticMode);
}

TEST_F(CountersTest, Corrections)
{
    struct Case {
        const char* name;
        int channelState;
        int in;
        int out;
        int storedIn; // what the counters become
        int storedOut;
        bool changed;
        bool stopSent;
    } cases[] = {
        {"unchanged: nothing", 1, 5, 7, 5, 7, false, false},
        {"link open: КС СТОП first", 1, 6, 7, 6, 7, true, true},
        {"link closed: only the entry", 0, 5, 9, 5, 9, true, false},
        {"the ends of the range stay", 0, 999, 0, 999, 0, true, false},
        {"beyond the range: its ends", 0, 1000, -1, 999, 0, true, false},
        {"far beyond: its ends", 0, -1000, 123456, 0, 999, true, false},
    };
    // Each case resets the counters, the channel state and the sent list, and uses a new
    // correction, so no case sees the one before.
    VumoEngine& engine = start("[STATUS]\nAutomatic=0\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.status().NumberInput = 5;
        engine.status().NumberOutput = 7;
        engine.status().ChannelState = c.channelState;
        m_channel->sent.clear();
        CountersCorrection correction(engine);
        // Counted after the correction is built, so only entries written by Apply count.
        const qsizetype lines = engine.journal().CurrentLines().size();
        EXPECT_EQ(correction.Apply(c.in, c.out), c.changed);
        EXPECT_EQ(engine.status().NumberInput, c.storedIn);
        EXPECT_EQ(engine.status().NumberOutput, c.storedOut);
        EXPECT_EQ(!m_channel->sent.isEmpty() && m_channel->sent.join().contains(testsupport::cp866("КС СТОП")), c.stopSent);
        EXPECT_EQ(engine.journal().CurrentLines().size() > lines, c.changed);
        if (c.changed) {
            // Stored at once: a crash right after keeps the correction.
            const QByteArray stored = fileBytes(QStringLiteral("vorlink.ini"));
            EXPECT_TRUE(stored.contains("NumberInput=" + QByteArray::number(c.storedIn) + "\r\n")) << stored.toStdString();
            EXPECT_TRUE(stored.contains("NumberOutput=" + QByteArray::number(c.storedOut) + "\r\n"));
            // The entry names the output counter (ВАШ) before the input one (НАШ), so the old
            // values read "ВАШ 7 НАШ 5".
            EXPECT_TRUE(journalText(engine.journal())
                            .contains(QStringLiteral(" КОРРЕКТИРОВКА СЧЕТЧИКОВ: ВАШ 7 НАШ 5 => ВАШ %1 НАШ %2")
                                          .arg(c.storedOut)
                                          .arg(c.storedIn)));
        }
    }
}

TEST(AutoKssRequest, LineAndIndexReset)
{
    AutoKssRequest request;
    request.date = QDate(2026, 3, 7);
    // The index is already the default for editor index "141000", so nothing changes and the line
    // uses day.month, "07.03".
    request.ResetIndex(QStringLiteral("141000"));
    EXPECT_EQ(request.index, QStringLiteral("141997"));
    EXPECT_EQ(request.Line(), QStringLiteral("ЖРН ИСХ 141000/01 0001 07.03"));

    // A channel typed while the index stayed at its default stays.
    request.channel = QStringLiteral("141555");
    request.ResetIndex(QStringLiteral("141000"));
    EXPECT_EQ(request.channel, QStringLiteral("141555"));
    // Another index goes back to the default, the channel with it.
    request.index = QStringLiteral("222222");
    request.ResetIndex(QStringLiteral("141000"));
    EXPECT_EQ(request.index, QStringLiteral("141997"));
    EXPECT_EQ(request.channel, QStringLiteral("141000"));
    // 141997 is not the default for "350123", whose three-character prefix gives index "350997"
    // and channel "350000".
    request.ResetIndex(QStringLiteral("350123"));
    EXPECT_EQ(request.index, QStringLiteral("350997"));
    EXPECT_EQ(request.channel, QStringLiteral("350000"));
}

} // namespace
} // namespace enginetest
