/*
 * Checks the WAVE reader against hand-built files: parseWave on bytes in memory, for files it must
 * accept and files it must refuse, and readWaveFile on files in a temporary folder. Accepted cases
 * compare channels, sample rate, bits per sample and the raw frame bytes. Refused cases only
 * require that read.error contains a given phrase, so the messages may say more. Every file comes
 * from the testsupport builders except the first, which is spelled out byte by byte.
 */
#include "platform/sound/wavefile.h"

#include "testsupport/files.h"
#include "testsupport/wavebytes.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using testsupport::pcmWaveFile;
using testsupport::riffWave;
using testsupport::waveChunk;
using testsupport::waveFormatChunk;

// Format tags as written in the format chunk, passed to waveFormatChunk to build a format that is
// accepted or refused.
constexpr quint16 kPcm = 1;
constexpr quint16 kFloat = 3;
constexpr quint16 kImaAdpcm = 0x11;

// The smallest file there is, byte by byte: 8-bit mono at 8000 Hz, two samples.
TEST(WaveFile, MinimalFileByTheByte)
{
    const QByteArray bytes = QByteArray::fromHex("52494646"
                                                 "26000000"
                                                 "57415645" // RIFF, size, WAVE
                                                 "666d7420"
                                                 "10000000"
                                                 "0100"
                                                 "0100"
                                                 "401f0000"
                                                 "401f0000"
                                                 "0100"
                                                 "0800"
                                                 "64617461"
                                                 "02000000"
                                                 "807f");
    const WaveRead read = parseWave(bytes);
    ASSERT_TRUE(read.ok()) << qPrintable(read.error);
    EXPECT_EQ(read.sound.channels, 1);
    EXPECT_EQ(read.sound.sampleRate, 8000);
    EXPECT_EQ(read.sound.bitsPerSample, 8);
    // The frames come back as the data chunk's bytes unchanged, with no conversion of the 8-bit
    // samples.
    EXPECT_EQ(read.sound.frames, QByteArray::fromHex("807f"));
}

TEST(WaveFile, PlayableFiles)
{
    // Three one-byte samples give an odd data size. Eight bytes make whole frames for every layout
    // below, whose frames are at most 2 channels × 2 bytes = 4 bytes.
    const QByteArray three = QByteArray::fromHex("80ff00");
    const QByteArray eight = QByteArray::fromHex("0100ff7f0080fefe");
    // A format chunk with the two-byte extension size of newer writers.
    const QByteArray longFormat = waveChunk("fmt ", waveFormatChunk(kPcm, 1, 22050, 16).sliced(8) + QByteArray::fromHex("0000"));
    const struct {
        const char* name;
        QByteArray file;
        int channels, rate, bits;
        QByteArray frames;
    } cases[] = {
        {"8-bit mono, odd data size", pcmWaveFile(1, 8000, 8, three), 1, 8000, 8, three},
        {"16-bit mono", pcmWaveFile(1, 44100, 16, eight), 1, 44100, 16, eight},
        {"8-bit stereo", pcmWaveFile(2, 11025, 8, eight), 2, 11025, 8, eight},
        {"16-bit stereo", pcmWaveFile(2, 48000, 16, eight), 2, 48000, 16, eight},
        {"format chunk with extension", riffWave({longFormat, waveChunk("data", eight)}), 1, 22050, 16, eight},
        // The odd chunk before the data is padded: reading on from its declared
        // size would land one byte short of the data chunk.
        {"odd chunk padded",
         riffWave(
             {waveFormatChunk(kPcm, 1, 8000, 8), waveChunk("LIST", "abc"), waveChunk("fact", "x"), waveChunk("data", three)}),
         1, 8000, 8, three},
        // Sizes left unwritten by a recorder that stopped: the whole frames present.
        {"data chunk cut short", riffWave({waveFormatChunk(kPcm, 2, 8000, 16), waveChunk("data", eight.first(6), 4000)}), 2, 8000,
         16, eight.first(4)},
        {"data size 0xFFFFFFFF", riffWave({waveFormatChunk(kPcm, 1, 8000, 8), waveChunk("data", three, 0xFFFFFFFF)}), 1, 8000, 8,
         three + QByteArray(1, '\0')},
    };
    // In "data chunk cut short" a frame is 2 channels × 2 bytes = 4 bytes, so of the 6 bytes
    // present only the first 4 are expected. With the 0xFFFFFFFF size, the expected frames are the
    // three samples plus one zero byte after them.
    for (const auto& c : cases) {
        const WaveRead read = parseWave(c.file);
        ASSERT_TRUE(read.ok()) << c.name << ": " << qPrintable(read.error);
        EXPECT_EQ(read.sound.channels, c.channels) << c.name;
        EXPECT_EQ(read.sound.sampleRate, c.rate) << c.name;
        EXPECT_EQ(read.sound.bitsPerSample, c.bits) << c.name;
        // Compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(read.sound.frames.toHex(), c.frames.toHex()) << c.name;
    }
}

TEST(WaveFile, RefusedFiles)
{
    const QByteArray samples = QByteArray::fromHex("0100ff7f");
    const QByteArray format = waveFormatChunk(kPcm, 1, 8000, 16);
    QByteArray rifx = pcmWaveFile(1, 8000, 16, samples);
    // Byte 3 is the last letter of the "RIFF" tag, so the file now starts with "RIFX".
    rifx[3] = 'X';
    QByteArray avi = pcmWaveFile(1, 8000, 16, samples);
    // Offset 8 holds the form type, which follows the four-byte tag and the four-byte size.
    avi.replace(8, 4, "AVI ");
    const struct {
        const char* name;
        QByteArray file;
        const char* reason;
    } cases[] = {
        {"empty", QByteArray(), "not a RIFF/WAVE file"},
        {"big-endian RIFX", rifx, "not a RIFF/WAVE file"},
        {"not WAVE", avi, "not a RIFF/WAVE file"},
        {"IMA ADPCM", riffWave({waveFormatChunk(kImaAdpcm, 1, 8000, 4), waveChunk("data", samples)}), "IMA ADPCM"},
        {"floating point", riffWave({waveFormatChunk(kFloat, 1, 8000, 32), waveChunk("data", samples)}), "floating point"},
        {"24-bit", pcmWaveFile(1, 8000, 24, samples.repeated(3)), "24-bit"},
        {"six channels", pcmWaveFile(6, 8000, 8, samples.repeated(3)), "6 channels"},
        {"no channels", pcmWaveFile(0, 8000, 8, samples), "0 channels"},
        {"rate zero", pcmWaveFile(1, 0, 16, samples), "sample rate 0"},
        {"format cut short", riffWave({format.first(20)}), "format chunk is cut short"},
        {"format too small", riffWave({waveChunk("fmt ", format.sliced(8, 14)), waveChunk("data", samples)}),
         "format chunk is too short"},
        {"data before format", riffWave({waveChunk("data", samples), format}), "before the format chunk"},
        {"no data", riffWave({format}), "no data chunk"},
        {"no format", riffWave({waveChunk("LIST", "info")}), "no format chunk"},
        {"data cut to nothing", riffWave({format, waveChunk("data", "", 400)}), "no samples"},
        {"less than one frame", riffWave({waveFormatChunk(kPcm, 2, 8000, 16), waveChunk("data", "abc")}), "no samples"},
    };
    // In "less than one frame", "abc" is 3 bytes, short of one 4-byte frame of 16-bit stereo, so
    // no whole frame remains.
    for (const auto& c : cases) {
        const WaveRead read = parseWave(c.file);
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_TRUE(read.error.contains(QLatin1String(c.reason))) << c.name << ": " << qPrintable(read.error);
    }
}

TEST(WaveFile, FileErrorsNameTheFile)
{
    const testsupport::TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("text.wav"), "not a sound"));
    ASSERT_TRUE(folder.write(QStringLiteral("good.wav"), pcmWaveFile(1, 8000, 8, "\x80\x80")));
    // The missing file and the text file fail for different reasons, yet each message must contain
    // the full path that was asked for.
    for (const char* name : {"missing.wav", "text.wav"}) {
        const WaveRead read = readWaveFile(folder.filePath(QLatin1String(name)));
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.error.contains(folder.filePath(QLatin1String(name)))) << qPrintable(read.error);
    }
    // A valid file read from disk gives the same raw frames that parseWave returns from memory.
    EXPECT_EQ(readWaveFile(folder.filePath(QStringLiteral("good.wav"))).sound.frames, "\x80\x80");
}

} // namespace
} // namespace platform
