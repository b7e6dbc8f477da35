/*
 * Checks the operator alerts. ReceiptConfirmationText builds the confirmation line in code page
 * 866. ReceiptConfirmClock counts down seconds, plays the alert sound and tells the caller when to
 * send. CategoryAlertSound plays a sound and journals when it is shown and reset. Sound calls are
 * recorded as strings, so the tests compare exact call lists.
 */
#include "link/shell/editor/operatoralerts.h"

#include "link/channel/tests/lastjournalentry.h"
#include "link/shell/engine/tests/enginefixture.h"

namespace enginetest {
namespace {

TEST(ReceiptConfirmationTextTest, NumberAndNameInCodePage866)
{
    QString error;
    // The number is padded to three digits ("7" gives 007) and the name is upper-cased; a number
    // that is not an integer yields nothing and sets the error text.
    EXPECT_EQ(ReceiptConfirmationText(QStringLiteral("7"), QStringLiteral("Иванов"), error),
              testsupport::cp866(QStringLiteral("ЗЦЗЦ КС Р007 ПРИН ИВАНОВ НННН  ")));
    EXPECT_FALSE(ReceiptConfirmationText(QStringLiteral("0x"), {}, error));
    EXPECT_EQ(error, QStringLiteral("'0x' is not a valid integer value"));
}

TEST(ReceiptConfirmClockTest, ConfirmsByItselfAfterTheSeconds)
{
    QStringList calls;
    RecordingSound sound(calls);
    for (const bool autoClose : {false, true}) {
        // Armed with 15 seconds, the button shows 15. Ticks 1 to 14 do nothing; tick 15 sends,
        // closing too when autoClose is set. Later ticks do nothing, and the button loses its
        // count.
        ReceiptConfirmClock clock(sound, kAlertFileLoop, QStringLiteral("a.wav"));
        clock.Arm(15, autoClose);
        EXPECT_TRUE(clock.Show());
        EXPECT_EQ(clock.ButtonText(), QStringLiteral("Подтвердить (15сек)"));
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(clock.Tick(), ReceiptConfirmClock::TickResult::Nothing);
        EXPECT_EQ(clock.Tick(),
                  autoClose ? ReceiptConfirmClock::TickResult::SendAndClose : ReceiptConfirmClock::TickResult::Send);
        EXPECT_EQ(clock.Tick(), ReceiptConfirmClock::TickResult::Nothing) << "only once";
        EXPECT_EQ(clock.ButtonText(), QStringLiteral("Подтвердить"));
        clock.Close();
    }
    // Each Show of a looping file plays with flag 1, and each Close stops it.
    EXPECT_EQ(calls,
              (QStringList{QStringLiteral("play a.wav 1"), QStringLiteral("stop sound"), QStringLiteral("play a.wav 1"),
                           QStringLiteral("stop sound")}));
}

// Show returns true only for beeps, and one Tick then records a single beep. File-once plays with
// flag 0 and file-loop with flag 1, and type 0 makes no call at all.
TEST(ReceiptConfirmClockTest, SoundTypes)
{
    const struct {
        int type;
        bool timer;
        QStringList calls;
    } cases[] = {
        {kAlertBeeps, true, {QStringLiteral("beep")}},
        {kAlertFileOnce, false, {QStringLiteral("play f 0"), QStringLiteral("stop sound")}},
        {kAlertFileLoop, false, {QStringLiteral("play f 1"), QStringLiteral("stop sound")}},
        {0, false, {}},
    };
    for (const auto& c : cases) {
        QStringList calls;
        RecordingSound sound(calls);
        ReceiptConfirmClock clock(sound, c.type, QStringLiteral("f"));
        EXPECT_EQ(clock.Show(), c.timer) << c.type;
        if (c.timer)
            clock.Tick();
        clock.Close();
        EXPECT_EQ(calls, c.calls) << c.type;
    }
}

TEST_F(VumoEngineTest, CategoryAlertJournalsShowAndClose)
{
    VumoEngine& engine = start({});
    CategoryAlertSound alert(*engine.services().sound, engine.journal(), kAlertFileLoop, QStringLiteral("k.wav"));
    // Show returns false and journals the shown message, and Close journals the reset message; the
    // sound calls go to the fixture's m_soundCalls.
    EXPECT_FALSE(alert.Show());
    EXPECT_TRUE(test::lastJournalEntry(engine.journal())
                    .endsWith(testsupport::cp866(QStringLiteral("ВЫДАНО СООБЩЕНИЕ: Прием категорийной тлг, обеспечьте прием "))));
    alert.Close();
    EXPECT_TRUE(
        test::lastJournalEntry(engine.journal())
            .endsWith(testsupport::cp866(QStringLiteral("СБРОШЕНО СООБЩЕНИЕ: Прием категорийной тлг, обеспечьте прием "))));
    EXPECT_EQ(m_soundCalls, (QStringList{QStringLiteral("play k.wav 1"), QStringLiteral("stop sound")}));
}

} // namespace
} // namespace enginetest
