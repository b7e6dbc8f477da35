/*
 * Turns stored telegram texts into what goes to paper or to the view window. MapTlgPrintChars is
 * the shared mapping step: RawTlgBytes wraps its result in the printer prefix, recodes it and adds
 * the paper feed, while TlgViewText and ShiftTlgPrintText work on the text alone. The marker set
 * '#', '&' and '|' is the same in every function, tested through isRegisterMarker or spelled out.
 */
#include "workstation/telegrams/print/tlgprint.h"

#include "platform/codepage.h"

#include <QStringList>

namespace workstation {

namespace {

// ESC @, ESC x 0, DLE, ESC G.
const char kRawPrefix[] = {'\x1b', '@', '\x1b', 'x', '\0', '\x1b', '\x10', '\x1b', 'G'};
// Each pass adds two bytes, so the feed adds 34 bytes before the closing zero.
constexpr int kFeedLines = 17;
const QString kCrLf = QStringLiteral("\r\n");
// With CR LF appended, each separator line is 39 characters.
constexpr int kSeparatorLength = 37;

bool isRegisterMarker(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('&') || c == QLatin1Char('|');
}

} // namespace

QString MapTlgPrintChars(const QString& text)
{
    QString out = text;
    // Edits a copy one character for one, so the length never changes; e.g. "A<>B#" becomes
    // "A\r\nB ".
    for (QChar& c : out) {
        if (c == QLatin1Char('<'))
            c = QLatin1Char('\r');
        else if (c == QLatin1Char('>'))
            c = QLatin1Char('\n');
        else if (isRegisterMarker(c))
            c = QLatin1Char(' ');
    }
    return out;
}

QByteArray RawTlgBytes(const QString& text)
{
    QByteArray body = platform::fromUnicode(MapTlgPrintChars(text), platform::CodePage::Cp1251);
    // Recodes the cp1251 bytes in place over the same buffer and size, so the body keeps its
    // length.
    platform::RecodeText('w', 'd', body.constData(), body.data(), int32_t(body.size()));
    // Built with an explicit size because the prefix holds a zero byte, which would end a C string
    // early.
    QByteArray bytes(kRawPrefix, sizeof kRawPrefix);
    bytes += body;
    for (int i = 0; i < kFeedLines; ++i)
        bytes += "\r\n";
    bytes += '\0';
    return bytes;
}

QString TlgViewText(const QString& text, bool showRegisters)
{
    const int end = int(text.indexOf(QChar(0)));
    const QString source = end < 0 ? text : text.left(end);
    QString out;
    out.reserve(source.size());
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        // E.g. "a\r\nb\rc" gives "a\r\nbc": the pair is copied and skipped as one unit, and the
        // lone CR is dropped.
        if (c == QLatin1Char('\r') && i + 1 < source.size() && source[i + 1] == QLatin1Char('\n')) {
            out += kCrLf;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (!showRegisters && isRegisterMarker(c))
            continue;
        out += c;
    }
    return out;
}

QString ShiftTlgPrintText(const QString& displayDate, const QString& operName, const QStringList& sentTexts)
{
    const QString separator = QString(kSeparatorLength, QLatin1Char('-')) + kCrLf;
    QString text = QStringLiteral("    Список телеграмм за смену ") + displayDate + QStringLiteral(", оператор ") + operName
        + kCrLf + separator;
    for (const QString& sent : sentTexts)
        text += sent + kCrLf + separator;
    // '>' is not blanked here because it is replaced afterwards, and one character becomes two.
    for (QChar& c : text)
        if (c == QLatin1Char('#') || c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('|'))
            c = QLatin1Char(' ');
    return text.replace(QLatin1Char('>'), kCrLf);
}

} // namespace workstation
