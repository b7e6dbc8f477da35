#include "platform/journaltext.h"

#include <QtGlobal>

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

bool escapedChar(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

// A byte of a file name that is no UTF-8, as fileNameText carries it: a low
// surrogate of its own, which no text decoded from UTF-8 holds.
bool isCarriedByte(char32_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// What follows a backslash in an escape; a backslash before one of them is doubled.
bool escapeLetter(char32_t c)
{
    return c == u'\\' || c == u'n' || c == u'r' || c == u't' || c == u'0' || c == u'x' || c == u'u';
}

// carried: c stands for a byte of a name (isCarriedByte, not half of a pair).
template<typename Out>
void appendEscape(Out& out, char32_t c, bool carried)
{
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case u'\n':
        out.append("\\n");
        return;
    case u'\r':
        out.append("\\r");
        return;
    case u'\t':
        out.append("\\t");
        return;
    case 0:
        out.append("\\0");
        return;
    default:
        break;
    }
    // \xHH is a byte: below 0x80 the character, above it a byte of a name that is
    // no UTF-8 (carried as a lone surrogate, platform::fileNameText), so a character there is \u00HH.
    if (c < 0x80 || carried) {
        const char hex[] = {'\\', 'x', kHex[(c >> 4) & 0xF], kHex[c & 0xF], '\0'};
        out.append(hex);
        return;
    }
    const char hex[] = {'\\', 'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF], '\0'};
    out.append(hex);
}

char32_t codeOf(QChar c)
{
    return c.unicode();
}

char32_t codeOf(char c)
{
    return static_cast<unsigned char>(c);
}

template<typename Text>
bool followsHighSurrogate(const Text& text, qsizetype i)
{
    return i > 0 && QChar::isHighSurrogate(codeOf(text[i - 1]));
}

// One pass over characters of either kind: isEscaped(c) says which are written as escapes.
template<typename Out, typename Text, typename Escaped>
Out escapedText(const Text& text, Escaped isEscaped)
{
    Out out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = codeOf(text[i]);
        const bool carried = isCarriedByte(c) && !followsHighSurrogate(text, i);
        if (isEscaped(c) || carried) {
            appendEscape(out, c, carried);
            continue;
        }
        out.append(text[i]);
        if (c == u'\\' && i + 1 < text.size()) {
            const char32_t next = codeOf(text[i + 1]);
            if (escapeLetter(next) || isEscaped(next) || isCarriedByte(next))
                out.append(text[i]);
        }
    }
    return out;
}

} // namespace

QString journalLineText(QStringView text)
{
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return escapedChar(c.unicode()) || c == u'\\' || isCarriedByte(c.unicode()); }))
        return text.toString();
    return escapedText<QString>(text, [](char32_t c) { return escapedChar(c); });
}

QByteArray journalLineBytes(QStringView text, CodePage codePage)
{
    const QString escaped = escapedText<QString>(
        text, [codePage](char32_t c) { return escapedChar(c) || (c >= 0x80 && unicodeToByte(char16_t(c), codePage) < 0); });
    return fromUnicode(escaped, codePage);
}

QByteArray journalLineBytes(QByteArrayView text, QByteArrayView kept)
{
    return escapedText<QByteArray>(text, [kept](char32_t c) { return (c < 0x20 || c == 0x7F) && !kept.contains(char(c)); });
}

JournalBytes JournalBytes::readBack(QByteArrayView line)
{
    JournalBytes back;
    const bool controls = std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7F; });
    back.m_bytes = controls ? journalLineBytes(line) : line.toByteArray();
    return back;
}

void writeStandardLine(StandardStream stream, const JournalLine& line)
{
    const QByteArray bytes = line.text().toLocal8Bit();
    writeStandardLine(stream, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

namespace {

void journalMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    writeStandardLine(StandardStream::Error, JournalLine(qFormatLogMessage(type, context, message)));
}

} // namespace

void installJournalMessageHandler()
{
    qInstallMessageHandler(journalMessage);
}

} // namespace platform
