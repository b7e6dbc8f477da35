#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

namespace testsupport {

// The pieces of a RIFF/WAVE file, spelt out so a test can also build a broken one.
// A chunk: its four-letter id, its body's size as written (the body's own size
// unless given) and the body, with the pad byte an odd body needs.
QByteArray waveChunk(QByteArrayView id, QByteArrayView body, qint64 declaredSize = -1);
// A "fmt " chunk of the given format tag, channels, rate and sample size.
QByteArray waveFormatChunk(quint16 formatTag, quint16 channels, quint32 sampleRate, quint16 bitsPerSample);
// "RIFF", the size of what follows, "WAVE" and the chunks.
QByteArray riffWave(const QByteArrayList& chunks);
// A plain PCM file of the given samples.
QByteArray pcmWaveFile(quint16 channels, quint32 sampleRate, quint16 bitsPerSample, QByteArrayView frames);

} // namespace testsupport
