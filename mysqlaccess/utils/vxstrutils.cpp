/*
 * String helpers for extracting words by delimiter characters and pieces by a separator text, and
 * for checking ASCII integer text. SplitDelimitedLine clears the list it is given, then fills it
 * with the quoted or plain values of one line split on a one-character delimiter.
 */
#include "mysqlaccess/utils/vxstrutils.h"

bool IsBlankOrControl(QChar c)
{
    // Code points 1 to 32 count, so blank, tab, CR and LF do but NUL does not.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

namespace {

// A one-character text compared with a character of the line; longer or empty
// texts never match.
bool isChar(QChar c, const QString& single)
{
    return single.size() == 1 && c == single[0];
}

} // namespace

QString ExtractWordN(int n, const QString& text, const QString& delimiters)
{
    // Words are maximal runs of non-delimiters counted from 1; for example, n = 2 in 3.23.49-nt
    // with delimiters .- gives 23.
    if (n <= 0)
        return {};
    const qsizetype size = text.size();
    qsizetype i = 0;
    int word = 0;
    while (i < size) {
        while (i < size && delimiters.contains(text[i]))
            ++i;
        if (i == size)
            break;
        const qsizetype start = i;
        while (i < size && !delimiters.contains(text[i]))
            ++i;
        if (++word == n)
            return text.mid(start, i - start);
    }
    return {};
}

QString ExtractPiece(const QString& text, const QString& separator, int n)
{
    if (text.isEmpty() || separator.isEmpty())
        return {};
    // Without the separator, the whole text is only piece 1.
    if (n >= 2 && !text.contains(separator))
        return {};
    QString rest = text;
    for (int piece = 1; piece < n; ++piece) {
        const qsizetype at = rest.indexOf(separator);
        if (at < 0)
            return {};
        rest.remove(0, at + separator.size());
        // A separator ending the text leaves no further piece, so a;b; gives an empty piece 3.
        if (rest.isEmpty())
            return {};
    }
    const qsizetype at = rest.indexOf(separator);
    return at < 0 ? rest : rest.left(at);
}

bool IsIntStr(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // Only the character set is checked: ASCII digits, and signs in any position and number.
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-')
            return false;
    }
    return true;
}

void SplitDelimitedLine(QStringList& list, const QString& line, const QString& quote, const QString& delimiter)
{
    list.clear();
    // Nothing after a zero character counts, so a stray NUL cannot stall the scan.
    const qsizetype zero = line.indexOf(QChar(0));
    const qsizetype n = zero < 0 ? line.size() : zero;
    const auto skipBlanks = [&](qsizetype& i) {
        while (i < n && IsBlankOrControl(line[i]) && !isChar(line[i], delimiter))
            ++i;
    };

    qsizetype i = 0;
    // A leading delimiter means an empty first value, and the loop then starts at that delimiter
    // without reading a value.
    bool atDelimiter = n > 0 && isChar(line[0], delimiter);
    if (atDelimiter)
        list.append(QString());
    while (i < n) {
        if (!atDelimiter) {
            if (isChar(line[i], quote)) {
                qsizetype close = i + 1;
                // The closing quote is one followed directly by the delimiter, so inner and
                // doubled quotes stay in the value.
                while (close + 1 < n && !(isChar(line[close], quote) && isChar(line[close + 1], delimiter)))
                    ++close;
                if (close + 1 < n) {
                    list.append(line.mid(i + 1, close - i - 1));
                    i = close + 1;
                } else {
                    // no closing quote before a delimiter: the line's last character closes it
                    list.append(line.mid(i + 1, std::max<qsizetype>(0, n - 1 - (i + 1))));
                    i = n;
                }
            } else {
                const qsizetype start = i;
                // Blanks inside the value are kept, and control characters end it.
                while (i < n && !isChar(line[i], delimiter) && line[i].unicode() >= 32)
                    ++i;
                list.append(line.mid(start, i - start));
            }
            skipBlanks(i);
        }
        atDelimiter = false;
        if (i < n && isChar(line[i], delimiter)) {
            ++i;
            for (;;) {
                skipBlanks(i);
                // A delimiter at the line's end, blanks after it aside, gives a final empty value.
                if (i == n) {
                    list.append(QString());
                    break;
                }
                if (!isChar(line[i], delimiter))
                    break;
                list.append(QString());
                ++i;
            }
        }
    }
}
