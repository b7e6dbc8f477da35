#pragma once

#include "platform/filebytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

namespace platform {

class UiService;

// The encodings a text file the user hands the programs may be in. A file's text
// is read only as one of these, never guessed into replacement characters.
enum class TextEncoding { Utf8, Cp1251, Koi8r, Cp866, Utf16LE, Utf16BE };

// In the order the user is offered them: UTF-8, the default, first.
inline constexpr std::array kTextEncodings{TextEncoding::Utf8,  TextEncoding::Cp1251,  TextEncoding::Koi8r,
                                           TextEncoding::Cp866, TextEncoding::Utf16LE, TextEncoding::Utf16BE};
// "UTF-8", "Windows-1251", "KOI8-R", "CP866", "UTF-16LE", "UTF-16BE".
QString encodingName(TextEncoding encoding);
// The encoding of a name as encodingName gives it, any case; nothing for another.
std::optional<TextEncoding> encodingNamed(const QString& name);

// A file's bytes read as text. A byte order mark declares the encoding and wins
// over the one chosen; it is not part of the text. A byte that is no text of the
// encoding (a broken or overlong UTF-8 sequence, an unpaired UTF-16 half, a byte
// the code page leaves empty, and NUL, which no text file holds) stops the reading:
// the text is then empty and badOffset names the byte.
struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;
    qsizetype badOffset = -1; // in the file, counted from 0
    int badLine = 0;          // counted from 1; CR LF, CR and LF each end a line
    unsigned char badByte = 0;

    bool ok() const { return badOffset < 0; }
    // "byte 0x98 at line 2, byte offset 17 is no Windows-1251 text"; empty when ok.
    QString fault() const;
};
DecodedText decodeText(QByteArrayView bytes, TextEncoding chosen);
// A file's bytes are text only through these (FileBytes converts to nothing else).
inline DecodedText decodeText(const FileBytes& file, TextEncoding chosen)
{
    return decodeText(QByteArrayView(file.bytes()), chosen);
}

// A file the programs write themselves (settings, templates, saved queries): UTF-8,
// its mark allowed. A file in another form, marked or not, is refused as a byte
// that is no UTF-8 text: it could not go back to disk in the form it came in.
DecodedText decodeUtf8File(QByteArrayView bytes);
inline DecodedText decodeUtf8File(const FileBytes& file)
{
    return decodeUtf8File(QByteArrayView(file.bytes()));
}

// Text as the bytes of an encoding, with its byte order mark when asked (UTF-8 and
// UTF-16 only). A character the encoding cannot hold leaves the bytes empty and
// names the line it is on.
struct EncodedText {
    QByteArray bytes;
    qsizetype unfitAt = -1; // the character's index in the text
    int unfitLine = 0;

    bool ok() const { return unfitAt < 0; }
};
EncodedText encodeText(QStringView text, TextEncoding encoding, bool bom);

// A file dialog's filter ("CSV files (*.csv)|*.CSV|…") with its types named in
// one encoding ("CSV files, UTF-8 (*.csv)|*.CSV|…"), or offered in every encoding,
// type by type, UTF-8 first; and what a choice in the latter stands for: the type
// (counted from 1, as in the filter given) and the encoding.
QString filterNamingEncoding(const QString& filter, TextEncoding encoding);
QString filterInEncodings(const QString& filter);
struct EncodedFileType {
    int typeIndex = 1;
    TextEncoding encoding = TextEncoding::Utf8;
};
EncodedFileType encodedFileTypeAt(int filterIndex);

// A file the user opens as text (a script, a file loaded into a text field): read as
// its byte order mark declares, else as UTF-8; bytes that are no UTF-8 make it ask
// the user which encoding the file is in. Nothing when the user cancels or when the
// bytes are no text of the encoding answered, which an error box then says with the
// line and byte offset.
std::optional<DecodedText> decodeAsking(UiService& ui, const QString& caption, const QString& fileName, QByteArrayView bytes);
inline std::optional<DecodedText> decodeAsking(UiService& ui, const QString& caption, const QString& fileName,
                                               const FileBytes& file)
{
    return decodeAsking(ui, caption, fileName, QByteArrayView(file.bytes()));
}

} // namespace platform
