#include "common/wordcount/countwords.h"

namespace common {

namespace {

// Register markers of the line text: they are not characters of the telegram.
bool isIgnored(char c)
{
    return c == '#' || c == '&' || c == '|';
}

bool isWhite(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isWordSeparator(char c)
{
    return isWhite(c) || c == '-';
}

constexpr int kGroupUnit = 10;

} // namespace

int CountWords(QByteArrayView text, int mode)
{
    if (mode != kCountWords && mode != kCountGroups && mode != kCountTens)
        return 0;

    // The text without the markers: every rule below looks at neighbours
    // as if the markers were not there.
    QByteArray chars;
    chars.reserve(text.size());
    for (const char c : text) {
        if (c == '\0')
            break;
        if (!isIgnored(c))
            chars.append(c);
    }

    int words = 0;
    int groups = 0;
    int tens = 0;
    bool inWord = false;
    int groupLength = 0;
    for (const char c : chars) {
        if (isWordSeparator(c)) {
            if (inWord)
                ++words;
            inWord = false;
        } else {
            inWord = true;
        }
        if (isWhite(c)) {
            if (groupLength > 0) {
                ++groups;
                tens += (groupLength + kGroupUnit - 1) / kGroupUnit;
            }
            groupLength = 0;
        } else {
            ++groupLength;
        }
    }
    if (inWord)
        ++words;
    if (groupLength > 0) {
        ++groups;
        tens += (groupLength + kGroupUnit - 1) / kGroupUnit;
    }

    if (mode == kCountGroups)
        return groups;
    if (mode == kCountTens)
        return tens;

    // 'А=Б' is charged as two words.
    for (qsizetype i = 1; i + 1 < chars.size(); ++i) {
        if (chars[i] == '=' && !isWordSeparator(chars[i - 1]) && !isWordSeparator(chars[i + 1]))
            ++words;
    }
    // A dash standing alone between blanks is charged as a word.
    qsizetype i = 0;
    while (i < chars.size()) {
        if (isWhite(chars[i])) {
            ++i;
            continue;
        }
        bool onlyDashes = true;
        while (i < chars.size() && !isWhite(chars[i])) {
            onlyDashes = onlyDashes && chars[i] == '-';
            ++i;
        }
        if (onlyDashes)
            ++words;
    }
    return words;
}

} // namespace common
