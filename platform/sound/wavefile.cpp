/*
 * Reads a wave file into memory and accepts it only as uncompressed PCM the player can hand to the
 * device, returning either the sound or a reason. readWaveFile reads the whole file under
 * kMaxWaveFileBytes, turns a missing, oversized or unreadable file into a message, then passes the
 * bytes to parseWave and puts the path before any parse error. parseWave walks the chunks after
 * the 12-byte header. The fmt chunk goes through checkFormat, which fills the channels, bits and
 * rate. The first data chunk after it gives the frames.
 */
#include "platform/sound/wavefile.h"

#include "platform/files.h"

#include <cerrno>

namespace platform {
namespace {

constexpr qsizetype kChunkHeaderBytes = 8;
constexpr qsizetype kRiffHeaderBytes = 12;
constexpr qsizetype kPcmFormatBytes = 16;
constexpr quint16 kFormatPcm = 1;
constexpr int kMaxChannels = 2;
constexpr int kMaxSampleRate = 384000;

quint16 le16(QByteArrayView bytes, qsizetype at)
{
    // Each byte is made unsigned before shifting, so a byte such as 0xC0 is not sign-extended;
    // bytes 0x01 0x02 give 0x0201.
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

quint32 le32(QByteArrayView bytes, qsizetype at)
{
    // Low half first: bytes 01 00 02 00 give 0x00020001.
    return quint32(le16(bytes, at)) | quint32(le16(bytes, at + 2)) << 16;
}

WaveRead failed(const QString& why)
{
    WaveRead read;
    read.error = why;
    return read;
}

QString formatName(quint16 tag)
{
    switch (tag) {
    case 2:
        return QStringLiteral("MS ADPCM");
    case 3:
        return QStringLiteral("floating point");
    case 6:
        return QStringLiteral("A-law");
    case 7:
        return QStringLiteral("mu-law");
    case 0x11:
        return QStringLiteral("IMA ADPCM");
    case 0x55:
        return QStringLiteral("MPEG layer 3");
    case 0xFFFE:
        return QStringLiteral("extensible");
    default:
        // Unlisted tags show as four hex digits: 0x50 becomes "format tag 0x0050".
        return QStringLiteral("format tag 0x%1").arg(tag, 4, 16, QLatin1Char('0'));
    }
}

// The fmt chunk's body: only plain PCM that the device plays as it is.
QString checkFormat(QByteArrayView body, WaveSound& sound)
{
    if (body.size() < kPcmFormatBytes)
        return QStringLiteral("the format chunk is too short");
    // Offsets in the fmt body are tag 0, channels 2, rate 4 and bits 14; the byte rate and block
    // align between them are not read.
    const quint16 tag = le16(body, 0);
    if (tag != kFormatPcm)
        return QStringLiteral("%1 wave files are not played, only uncompressed PCM").arg(formatName(tag));
    // Channels and bits are stored before they are checked; on a failure the caller discards the
    // whole read.
    sound.channels = le16(body, 2);
    const quint32 rate = le32(body, 4);
    sound.bitsPerSample = le16(body, 14);
    if (sound.channels < 1 || sound.channels > kMaxChannels)
        return QStringLiteral("%1 channels are not played, only mono or stereo").arg(sound.channels);
    if (sound.bitsPerSample != 8 && sound.bitsPerSample != 16)
        return QStringLiteral("%1-bit samples are not played, only 8 or 16 bits").arg(sound.bitsPerSample);
    if (rate == 0 || rate > quint32(kMaxSampleRate))
        return QStringLiteral("the sample rate %1 is out of range").arg(rate);
    sound.sampleRate = int(rate);
    return {};
}

} // namespace

WaveRead parseWave(QByteArrayView bytes)
{
    if (bytes.size() < kRiffHeaderBytes || bytes.first(4) != "RIFF" || bytes.sliced(8, 4) != "WAVE")
        return failed(QStringLiteral("not a RIFF/WAVE file"));
    WaveRead read;
    bool haveFormat = false;
    qsizetype at = kRiffHeaderBytes;
    // Fewer than eight bytes left cannot hold a chunk header, so a trailing fragment is ignored.
    while (bytes.size() - at >= kChunkHeaderBytes) {
        const QByteArrayView id = bytes.sliced(at, 4);
        const qsizetype declared = qsizetype(le32(bytes, at + 4));
        const qsizetype bodyAt = at + kChunkHeaderBytes;
        // A declared size past the end is clamped: a data chunk claiming 1000 bytes with 600 left
        // gives 600.
        const qsizetype present = qMin(declared, bytes.size() - bodyAt);
        if (id == "fmt ") {
            // Only the data chunk may be short; a clipped format chunk is refused.
            if (present < declared)
                return failed(QStringLiteral("the format chunk is cut short"));
            const QString why = checkFormat(bytes.sliced(bodyAt, present), read.sound);
            if (!why.isEmpty())
                return failed(why);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return failed(QStringLiteral("the data chunk comes before the format chunk"));
            // frameBytes is never zero here, because haveFormat is set only after checkFormat
            // passed. Stereo 16-bit has 4-byte frames, so 10 present bytes keep 8, which is two
            // frames.
            const qsizetype whole = present - present % read.sound.frameBytes();
            if (whole == 0)
                return failed(QStringLiteral("the file holds no samples"));
            read.sound.frames = bytes.sliced(bodyAt, whole).toByteArray();
            return read;
        }
        // Chunks of an odd size are followed by one pad byte.
        at = bodyAt + declared + (declared & 1);
    }
    return failed(haveFormat ? QStringLiteral("the file has no data chunk") : QStringLiteral("the file has no format chunk"));
}

WaveRead readWaveFile(const QString& path)
{
    const SmallFileRead file = readSmallFile(path, kMaxWaveFileBytes);
    // A missing file gets the ENOENT text, so it reads like any other "cannot open" failure.
    if (file.missing)
        return failed(QStringLiteral("cannot open %1: %2").arg(path, systemErrorText(ENOENT)));
    if (file.refusal.kind == FileRefusal::TooLarge)
        return failed(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxWaveFileBytes));
    if (!file.ok())
        return failed(QStringLiteral("cannot open %1: %2").arg(path, file.error));
    WaveRead read = parseWave(file.content.bytes());
    if (!read.ok())
        read.error = path + QStringLiteral(": ") + read.error;
    return read;
}

} // namespace platform
