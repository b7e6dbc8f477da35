/*
 * Tests the conversions between QString and the three Cyrillic code pages, the byte-for-byte
 * recode between pages, the single-character lookups, the buffer translator RecodeText chosen by
 * one-letter page names, and the 256-entry tables behind them. Most tests loop over kCases, so
 * each code page runs the same checks, and SCOPED_TRACE names the page that failed. Expected bytes
 * are written as lowercase hex and compared with toHex(), which also yields lowercase.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Upper and lower case with Ё and ё: 66 letters. Each must map to exactly one byte in every page.
const QString kAlphabet = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
// Letters, ASCII, Ё/ё and '№'. Only '№' differs in how the pages treat it.
const QString kSample = QStringLiteral("Привет, Ёё №1");

struct Case {
    CodePage codePage;
    const char* name;
    QByteArray sampleHex; // kSample in that code page
};

const Case kCases[] = {
    {CodePage::Cp1251, "1251", "cff0e8e2e5f22c20a8b820b931"},
    {CodePage::Cp866, "866", "8fe0a8a2a5e22c20f0f120fc31"},
    {CodePage::Koi8r, "KOI8-R", "f0d2c9d7c5d42c20b3a3203f31"}, // KOI8-R has no '№'
};

} // namespace

TEST(CodePage, KnownBytesBothWays)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = QByteArray::fromHex(c.sampleHex);
        EXPECT_EQ(fromUnicode(kSample, c.codePage).toHex(), c.sampleHex);
        // KOI8-R cannot hold '№', so the encoder wrote '?' in its place. The decoded text is
        // compared with that replacement.
        QString back = kSample;
        if (c.codePage == CodePage::Koi8r)
            back.replace(u'№', u'?');
        EXPECT_EQ(toUnicode(bytes, c.codePage), back);
    }
}

TEST(CodePage, WholeAlphabetRoundTrips)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = fromUnicode(kAlphabet, c.codePage);
        // The QString's size counts UTF-16 units, which here equal letters. A byte count equal to
        // it rules out dropped letters and multi-byte output.
        EXPECT_EQ(bytes.size(), kAlphabet.size());
        EXPECT_FALSE(bytes.contains('?'));
        EXPECT_EQ(toUnicode(bytes, c.codePage), kAlphabet);
    }
}

TEST(CodePage, UnmappableBecomesOneQuestionMark)
{
    // '€' exists in 1251 only; CJK and a character beyond the basic plane nowhere.
    const QString text = QStringLiteral("a€中😀b");
    // Five characters give five bytes: the emoji is two UTF-16 units, yet it becomes a single '?'.
    EXPECT_EQ(fromUnicode(text, CodePage::Cp1251), QByteArray("a\x88??b"));
    EXPECT_EQ(fromUnicode(text, CodePage::Cp866), QByteArray("a???b"));
    EXPECT_EQ(fromUnicode(text, CodePage::Koi8r), QByteArray("a???b"));
    // The single-character lookups report no mapping as -1 when encoding and as 0 when decoding.
    EXPECT_EQ(unicodeToByte(u'中', CodePage::Cp1251), -1);
    // 0x98 has no character in 1251.
    EXPECT_EQ(toUnicode(QByteArray("x\x98y"), CodePage::Cp1251), QStringLiteral("x?y"));
    EXPECT_EQ(byteToUnicode(0x98, CodePage::Cp1251), 0);
    // a half of a pair alone is one '?' too, and takes nothing beside it
    EXPECT_EQ(fromUnicode(QString(u'a') + QChar(0xDC00) + u'b', CodePage::Cp1251), QByteArray("a?b"));
    EXPECT_EQ(fromUnicode(QString(QChar(0xD800)) + u'b', CodePage::Cp1251), QByteArray("?b"));
}

TEST(CodePage, AViewEndsAtItsSize)
{
    const QString text = toUnicode(QByteArrayView("abc", 2), CodePage::Cp1251);
    EXPECT_EQ(text, QStringLiteral("ab"));
    // The QString's terminating zero at index 2 shows that only the view's two bytes were
    // converted.
    EXPECT_EQ(text.utf16()[2], 0); // nothing read or written past the view
}

TEST(CodePage, RecodeByteForByte)
{
    EXPECT_EQ(recode(QByteArray::fromHex(kCases[0].sampleHex), CodePage::Cp1251, CodePage::Cp866).toHex(), kCases[1].sampleHex);
    EXPECT_EQ(recode(QByteArray::fromHex(kCases[1].sampleHex), CodePage::Cp866, CodePage::Koi8r).toHex(), kCases[2].sampleHex);
    const QByteArray withNul("a\0b", 3);
    // The explicit length keeps the NUL and the byte after it. Recoding must pass both through
    // unchanged.
    EXPECT_EQ(recode(withNul, CodePage::Cp1251, CodePage::Cp866), withNul);
}

namespace {

// Source and destination are the same buffer, so the translation is done in place. The zero-return
// check reports under the caller's trace.
QByteArray recodeBytes(char from, char to, QByteArray bytes)
{
    EXPECT_EQ(RecodeText(from, to, bytes.constData(), bytes.data(), int32_t(bytes.size())), 0);
    return bytes;
}

} // namespace

TEST(RecodeText, TranslatesInPlaceByLetters)
{
    const QByteArray kassaWin = QByteArray::fromHex("cae0f1f1e0");
    const QByteArray kassaDos = QByteArray::fromHex("8aa0e1e1a0");
    const QByteArray kassaKoi = QByteArray::fromHex("ebc1d3d3c1");
    struct Row {
        char from;
        char to;
        QByteArray in;
        QByteArray out;
    };
    // Upper and lower case letters pick the same page. An unknown letter on either side falls back
    // to 1251-to-866 for the whole pair.
    const Row rows[] = {
        {'w', 'd', kassaWin, kassaDos},
        {'W', 'D', kassaWin, kassaDos},
        {'d', 'd', kassaWin, kassaDos}, // no table of its own: 1251 to 866
        {'x', 'k', kassaWin, kassaDos},
        {'w', 'x', kassaWin, kassaDos},
        {'w', 'd', QByteArray::fromHex("ca"), QByteArray::fromHex("8a")},
        {'D', 'W', kassaDos, kassaWin},
        {'d', 'k', kassaDos, kassaKoi},
        {'k', 'd', kassaKoi, kassaDos},
        {'k', 'w', kassaKoi, kassaWin},
        {'w', 'k', kassaWin, kassaKoi},
        // a zero byte mid-buffer is translated and the rest goes on
        {'w', 'd', QByteArray::fromHex("ca00e0"), QByteArray::fromHex("8a00a0")},
        // 866 pseudo-graphics and the 1251 dash have no place: 0x00
        {'d', 'w', QByteArray::fromHex("41c4b2"), QByteArray::fromHex("410000")},
        {'w', 'd', QByteArray::fromHex("96a8b8b9a4"), QByteArray::fromHex("00f0f1fcfd")},
        {'w', 'k', QByteArray::fromHex("b9a4"), QByteArray::fromHex("bf9f")},
        {'k', 'w', QByteArray::fromHex("bf9fb3"), QByteArray::fromHex("b9a4a8")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE((std::string(1, r.from) + r.to + " " + r.in.toHex().toStdString()));
        EXPECT_EQ(recodeBytes(r.from, r.to, r.in).toHex(), r.out.toHex());
    }
}

TEST(RecodeText, NothingToDo)
{
    QByteArray bytes = QByteArray::fromHex("caf1");
    // A zero length or either null pointer returns 0 and writes nothing, as the unchanged hex
    // below shows.
    EXPECT_EQ(RecodeText('w', 'd', bytes.constData(), bytes.data(), 0), 0);
    EXPECT_EQ(RecodeText('w', 'd', nullptr, bytes.data(), 2), 0);
    EXPECT_EQ(RecodeText('w', 'd', bytes.constData(), nullptr, 2), 0);
    EXPECT_EQ(bytes.toHex(), "caf1");
    // exactly `length` bytes
    EXPECT_EQ(RecodeText('w', 'd', bytes.constData(), bytes.data(), 1), 0);
    EXPECT_EQ(bytes.toHex(), "8af1");
}

TEST(RecodeText, AllBytesOfTheSixTables)
{
    for (const CodePage page : {CodePage::Cp866, CodePage::Koi8r, CodePage::Cp1251}) {
        // The table from a page to itself is the identity on all 256 bytes.
        const ByteTable& same = recodeTable(page, page);
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(same[b], b) << b;
    }
    const ByteTable& dosKoi = recodeTable(CodePage::Cp866, CodePage::Koi8r);
    const ByteTable& koiDos = recodeTable(CodePage::Koi8r, CodePage::Cp866);
    for (int b = 0; b < 256; ++b) {
        // Each table undoes the other, so 866 and KOI8-R map all 256 bytes one-to-one.
        EXPECT_EQ(koiDos[dosKoi[b]], b) << b;
        EXPECT_EQ(dosKoi[koiDos[b]], b) << b;
    }
    const CodePage others[] = {CodePage::Cp866, CodePage::Koi8r};
    for (CodePage other : others) {
        const ByteTable& toWin = recodeTable(other, CodePage::Cp1251);
        const ByteTable& fromWin = recodeTable(CodePage::Cp1251, other);
        int kept = 0;
        for (int b = 0; b < 256; ++b) {
            if (b < 0x80) {
                EXPECT_EQ(fromWin[b], b);
                EXPECT_EQ(toWin[b], b);
                continue;
            }
            // A zero entry marks a byte with no place in the other page. Every other byte must map
            // back unchanged.
            if (fromWin[b]) {
                ++kept;
                EXPECT_EQ(toWin[fromWin[b]], b) << b;
            }
        }
        EXPECT_EQ(kept, 68); // 64 letters, Ё, ё, №, ¤
        int keptBack = 0;
        for (int b = 0x80; b < 256; ++b)
            keptBack += toWin[b] != 0;
        // Counting nonzero entries from the other side too shows the same 68 bytes survive in each
        // direction.
        EXPECT_EQ(keptBack, 68);
    }
}
