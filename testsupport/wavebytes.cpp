/*
 * Builds RIFF WAVE bytes for tests. Each chunk is its ID, a little-endian 32-bit size and its
 * body, padded to an even length. riffWave puts chunks behind a RIFF header, and pcmWaveFile joins
 * a PCM format chunk with a data chunk.
 */
#include "testsupport/wavebytes.h"

#include <QtEndian>

namespace testsupport {
namespace {

constexpr quint16 kPcmTag = 1;

void appendLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray waveChunk(QByteArrayView id, QByteArrayView body, qint64 declaredSize)
{
    QByteArray out = id.toByteArray();
    // A negative declaredSize means the body's real size; any other value lets a test write a
    // false size. The pad byte is never counted.
    appendLe32(out, quint32(declaredSize < 0 ? body.size() : declaredSize));
    out.append(body);
    if (body.size() % 2 != 0)
        out.append('\0');
    return out;
}

QByteArray waveFormatChunk(quint16 formatTag, quint16 channels, quint32 sampleRate, quint16 bitsPerSample)
{
    // Bytes per sample are rounded up: 2 channels of 24 bits give 2 * 3 = 6, and at 44100 Hz the
    // byte rate is 264600.
    const quint16 blockAlign = quint16(channels * ((bitsPerSample + 7) / 8));
    QByteArray body;
    appendLe16(body, formatTag);
    appendLe16(body, channels);
    appendLe32(body, sampleRate);
    appendLe32(body, sampleRate * blockAlign);
    appendLe16(body, blockAlign);
    appendLe16(body, bitsPerSample);
    return waveChunk("fmt ", body);
}

QByteArray riffWave(const QByteArrayList& chunks)
{
    const QByteArray body = "WAVE" + chunks.join();
    QByteArray out = "RIFF";
    // The RIFF size counts from "WAVE" on, not the 8 bytes of ID and size before it.
    appendLe32(out, quint32(body.size()));
    return out + body;
}

QByteArray pcmWaveFile(quint16 channels, quint32 sampleRate, quint16 bitsPerSample, QByteArrayView frames)
{
    return riffWave({waveFormatChunk(kPcmTag, channels, sampleRate, bitsPerSample), waveChunk("data", frames)});
}

} // namespace testsupport
