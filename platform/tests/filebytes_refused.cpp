// Not compiled into a test program: platform_filebytes_refused_test compiles it once
// for each PLANT against the real headers. PLANT 0 compiles; every other is a way
// a file's bytes could become text past platform/textencoding, and must be refused
// on the line after its own #elif.
#include "platform/files.h"
#include "platform/textencoding.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTextStream>
#include <QXmlStreamReader>

#include <string>

QString planted(const platform::SmallFileRead& read, platform::FileReader& reader, QStringDecoder& decoder)
{
#if PLANT == 0
    // Text through the one decoder, bytes where they are said to be bytes.
    const platform::DecodedText decoded = platform::decodeText(read.content, platform::TextEncoding::Cp1251);
    const platform::DecodedText own = platform::decodeUtf8File(reader.read(16));
    const QByteArray hash = QCryptographicHash::hash(read.content.bytes(), QCryptographicHash::Sha256);
    const platform::FileBytes piece = read.content.mid(2, 4);
    return decoded.text + own.text + QString::number(hash.size() + piece.size() + read.content.split('\n').size());
#elif PLANT == 1
    return QString::fromUtf8(read.content);
#elif PLANT == 2
    return QString(read.content);
#elif PLANT == 3
    const QString text = read.content;
#elif PLANT == 4
    return QString::fromLatin1(read.content);
#elif PLANT == 5
    return QString::fromLocal8Bit(reader.read(16));
#elif PLANT == 6
    return QJsonDocument::fromJson(read.content).toJson();
#elif PLANT == 7
    return QJsonDocument::fromJson(reader.readAt(0, 16)).isNull() ? QString() : QString();
#elif PLANT == 8
    QXmlStreamReader xml(read.content);
#elif PLANT == 9
    QXmlStreamReader xml(&reader);
#elif PLANT == 10
    QTextStream stream(read.content);
#elif PLANT == 11
    QTextStream stream(&reader);
#elif PLANT == 12
    return decoder(read.content);
#elif PLANT == 13
    return decoder.decode(reader.read(16));
#elif PLANT == 14
    const QByteArrayView view = read.content;
#elif PLANT == 15
    const char* start = read.content;
#elif PLANT == 16
    return QString::fromStdString(std::string(read.content));
#elif PLANT == 17
    const QString text = QStringLiteral("head: ") + read.content;
#elif PLANT == 18
    return QString::fromUtf8(read.content.mid(0, 4));
#elif PLANT == 19
    return QString::fromUtf8(read.content.constData());
#endif
}
