/*
 * Splits and joins comma-separated lists in which an item may be quoted with double quotes and a
 * doubled quote inside stands for one quote. Blanks, characters 1 to 32, around items are skipped,
 * and outside quotes they also end an item. The QString and QByteArray overloads share one
 * char16_t core; bytes pass through Latin-1 so each byte maps to one character and back.
 */
#include "common/commatext/commatext.h"

#include <string>
#include <vector>

namespace common {
namespace {

constexpr char16_t kDelimiter = u',';
constexpr char16_t kQuote = u'"';
constexpr char16_t kLastBlank = u' ';

bool isBlank(char16_t c)
{
    // The zero character is not a blank.
    return c >= 1 && c <= kLastBlank;
}

bool needsQuotes(const std::u16string& item)
{
    for (char16_t c : item) {
        // Any character up to a space, a quote or a comma forces quotes; an empty item needs none,
        // except alone in join.
        if (c <= kLastBlank || c == kQuote || c == kDelimiter)
            return true;
    }
    return false;
}

// For example ` a , "b""c",` gives "a", `b"c` and one empty item, and ",," gives three empty
// items.
std::vector<std::u16string> split(const std::u16string& whole)
{
    // A stray zero character ends the text, so it cannot stall the scan.
    const std::u16string text = whole.substr(0, whole.find(u'\0'));
    std::vector<std::u16string> items;
    size_t p = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (p < n && isBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        std::u16string item;
        if (text[p] == kQuote) {
            ++p;
            while (p < n) {
                if (text[p] == kQuote) {
                    // A doubled quote adds one quote and stays inside the item; a quote that is
                    // never closed runs the item to the end of the text.
                    if (p + 1 < n && text[p + 1] == kQuote) {
                        item += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const size_t start = p;
            // An unquoted item stops at a blank as well as at a comma, so "a b" gives two items.
            while (p < n && text[p] > kLastBlank && text[p] != kDelimiter)
                ++p;
            item = text.substr(start, p - start);
        }
        items.push_back(item);
        skipBlanks();
        if (p < n && text[p] == kDelimiter) {
            // Only a comma that is the very last character adds the empty item; "a, " ends with a
            // blank and gives just "a".
            if (p + 1 == n)
                items.emplace_back(); // a trailing comma stands for one more, empty item
            do
                ++p;
            while (p < n && isBlank(text[p]));
        }
    }
    return items;
}

std::u16string join(const std::vector<std::u16string>& items)
{
    // A lone empty item must not read back as no item at all.
    if (items.size() == 1 && items.front().empty())
        return u"\"\"";
    // An empty list gives an empty string, which splits back into no items; two empty items give
    // ",", which splits back into two.
    std::u16string result;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += kDelimiter;
        const std::u16string& item = items[i];
        if (!needsQuotes(item)) {
            result += item;
            continue;
        }
        result += kQuote;
        for (char16_t c : item) {
            if (c == kQuote)
                result += kQuote;
            result += c;
        }
        result += kQuote;
    }
    return result;
}

// 8-bit text goes through Latin-1 so that every byte keeps its value.
std::u16string widen(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes).toStdU16String();
}

QByteArray narrow(const std::u16string& text)
{
    // Reverses widen: every character here came from one byte, so each maps back to that byte.
    return QString::fromStdU16String(text).toLatin1();
}

} // namespace

QStringList splitCommaText(const QString& text)
{
    QStringList result;
    for (const auto& item : split(text.toStdU16String()))
        result << QString::fromStdU16String(item);
    return result;
}

QString joinCommaText(const QStringList& items)
{
    std::vector<std::u16string> list;
    for (const QString& item : items)
        list.push_back(item.toStdU16String());
    return QString::fromStdU16String(join(list));
}

QByteArrayList splitCommaText(const QByteArray& text)
{
    QByteArrayList result;
    for (const auto& item : split(widen(text)))
        result << narrow(item);
    return result;
}

QByteArray joinCommaText(const QByteArrayList& items)
{
    std::vector<std::u16string> list;
    for (const QByteArray& item : items)
        list.push_back(widen(item));
    return narrow(join(list));
}

} // namespace common
