#include "platform/sound/waveplayer.h"

#include "testsupport/files.h"
#include "testsupport/wait.h"
#include "testsupport/wavebytes.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

// ALSA's device that takes every sound and plays nothing.
const QString kNullDevice = QStringLiteral("null");
constexpr int kRate = 8000;
// Long enough to be heard as playing, short enough to keep the tests quick.
constexpr int kToneMs = 50;

QByteArray tone(int ms)
{
    QByteArray frames;
    for (int i = 0; i < kRate * ms / 1000; ++i)
        frames.append(char(i % 16 < 8 ? 0xC0 : 0x40));
    return testsupport::pcmWaveFile(1, kRate, 8, frames);
}

class WavePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.write(QStringLiteral("tone.wav"), tone(kToneMs)));
        ASSERT_TRUE(m_folder.write(QStringLiteral("ima.wav"), QByteArray::fromHex("524946460400000057415645")));
    }
    QString file(const char* name) const { return m_folder.filePath(QLatin1String(name)); }
    // The player's passes once everything asked before is over: a marker file that
    // cannot be opened is asked for last, and the player's one thread takes requests
    // in order, so once the marker has been told nothing before it can move on.
    int settledPasses(WavePlayer& player)
    {
        const int markers = m_markers;
        player.Play(file("marker.wav"), false);
        if (!testsupport::waitUntil([&] { return m_markers > markers && !player.IsPlaying(); }))
            ADD_FAILURE() << "the marker was never told";
        return player.CompletedPasses();
    }
    WavePlayer::Fallback fallback()
    {
        return [this](const QString& reason) { ++(reason.contains(QLatin1String("marker.wav")) ? m_markers : m_beeps); };
    }

    testsupport::TempFolder m_folder;
    std::atomic<int> m_beeps{0};
    std::atomic<int> m_markers{0};
};

TEST_F(WavePlayerTest, PlaysOnceAndFinishes)
{
    WavePlayer player(fallback(), kNullDevice);
    player.Play(file("tone.wav"), false);
    // Not asked right after Play: the null device takes the tone at once, so on a busy
    // machine the pass can be over before this thread looks (the loop test asks).
    ASSERT_TRUE(testsupport::waitUntil([&] { return !player.IsPlaying(); }));
    EXPECT_EQ(settledPasses(player), 1);
    EXPECT_EQ(m_beeps, 0) << qPrintable(player.lastError());
}

TEST_F(WavePlayerTest, LoopPlaysUntilStop)
{
    WavePlayer player(fallback(), kNullDevice);
    player.Play(file("tone.wav"), true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return player.CompletedPasses() >= 3; }));
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    const int passes = settledPasses(player);
    EXPECT_EQ(settledPasses(player), passes) << "the loop goes on after Stop";
    EXPECT_EQ(m_beeps, 0) << qPrintable(player.lastError());
}

// A new file ends a looping one, whether it plays or falls back to the beep.
TEST_F(WavePlayerTest, NewFileReplacesTheLoop)
{
    for (const char* next : {"tone.wav", "ima.wav"}) {
        WavePlayer player(fallback(), kNullDevice);
        m_beeps = 0;
        player.Play(file("tone.wav"), true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return player.CompletedPasses() >= 2; }));
        player.Play(file(next), false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !player.IsPlaying(); })) << next;
        const int passes = settledPasses(player);
        EXPECT_EQ(settledPasses(player), passes) << next << ": the loop goes on";
        EXPECT_EQ(m_beeps, QLatin1String(next) == QLatin1String("ima.wav") ? 1 : 0) << next;
    }
}

// Whatever cannot be played gives one beep instead, and says why.
TEST_F(WavePlayerTest, FallsBackToOneBeep)
{
    const struct {
        const char* file;
        QString device;
        const char* reason;
    } cases[] = {
        {"missing.wav", kNullDevice, "cannot open"},
        {"ima.wav", kNullDevice, "no format chunk"},
        {"tone.wav", QStringLiteral("winzelk_no_such_device"), "cannot open the sound device"},
    };
    for (const auto& c : cases) {
        m_beeps = 0;
        WavePlayer player(fallback(), c.device);
        player.Play(file(c.file), true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_beeps > 0 && !player.IsPlaying(); })) << c.file;
        const QString error = player.lastError();
        settledPasses(player); // a looping failure would beep again before the marker
        EXPECT_EQ(m_beeps, 1) << c.file;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
    }
}

// A sound file that is a pipe (or a link, or a device) is refused without waiting
// for a writer: the player beeps once, says why, and plays the next request.
TEST_F(WavePlayerTest, AFifoIsRefusedNotWaitedOn)
{
    const QString pipe = file("slow.wav");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    WavePlayer player(fallback(), kNullDevice);
    player.Play(pipe, false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_beeps > 0 && !player.IsPlaying(); }));
    EXPECT_TRUE(player.lastError().contains(QLatin1String("it is a pipe, not a file"))) << qPrintable(player.lastError());
    player.Play(file("tone.wav"), false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return player.CompletedPasses() >= 1 && !player.IsPlaying(); }));
    EXPECT_EQ(m_beeps, 1) << qPrintable(player.lastError());
}

TEST(SoundDevice, FromEnvironment)
{
    const QByteArray saved = qgetenv("WINZELK_SOUND_DEVICE");
    qputenv("WINZELK_SOUND_DEVICE", "");
    EXPECT_EQ(soundDeviceFromEnvironment(), QStringLiteral("default"));
    qputenv("WINZELK_SOUND_DEVICE", "hw:1,0");
    EXPECT_EQ(soundDeviceFromEnvironment(), QStringLiteral("hw:1,0"));
    qputenv("WINZELK_SOUND_DEVICE", saved);
}

} // namespace
} // namespace platform
