#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// Uncompressed samples of a RIFF/WAVE file, as the sound device takes them:
// interleaved frames, 8-bit unsigned or 16-bit signed little-endian.
struct WaveSound {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QByteArray frames;

    int frameBytes() const { return channels * bitsPerSample / 8; }
    qsizetype frameCount() const { return frameBytes() > 0 ? frames.size() / frameBytes() : 0; }
};

// A read that either holds the sound or says why there is none.
struct WaveRead {
    WaveSound sound;
    QString error; // empty when the sound was read

    bool ok() const { return error.isEmpty(); }
};

// Larger files are refused rather than held in memory: an alarm is seconds long.
inline constexpr qsizetype kMaxWaveFileBytes = 64 * 1024 * 1024;

// PCM only, 8 or 16 bits, one or two channels, any rate. A data chunk that claims
// more bytes than the file holds (a recorder stopped before it wrote the sizes)
// gives the whole frames present.
WaveRead parseWave(QByteArrayView bytes);
WaveRead readWaveFile(const QString& path);

} // namespace platform
