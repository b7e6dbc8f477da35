#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString kAlphabet = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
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
        EXPECT_EQ(bytes.size(), kAlphabet.size());
        EXPECT_FALSE(bytes.contains('?'));
        EXPECT_EQ(toUnicode(bytes, c.codePage), kAlphabet);
    }
}

TEST(CodePage, UnmappableBecomesOneQuestionMark)
{
    // '€' exists in 1251 only; CJK and a character beyond the basic plane nowhere.
    const QString text = QStringLiteral("a€中😀b");
    EXPECT_EQ(fromUnicode(text, CodePage::Cp1251), QByteArray("a\x88??b"));
    EXPECT_EQ(fromUnicode(text, CodePage::Cp866), QByteArray("a???b"));
    EXPECT_EQ(fromUnicode(text, CodePage::Koi8r), QByteArray("a???b"));
    EXPECT_EQ(unicodeToByte(u'中', CodePage::Cp1251), -1);
    // 0x98 has no character in 1251.
    EXPECT_EQ(toUnicode(QByteArray("x\x98y"), CodePage::Cp1251), QStringLiteral("x?y"));
    EXPECT_EQ(byteToUnicode(0x98, CodePage::Cp1251), 0);
}

TEST(CodePage, RecodeByteForByte)
{
    EXPECT_EQ(recode(QByteArray::fromHex(kCases[0].sampleHex), CodePage::Cp1251, CodePage::Cp866).toHex(),
              kCases[1].sampleHex);
    EXPECT_EQ(recode(QByteArray::fromHex(kCases[1].sampleHex), CodePage::Cp866, CodePage::Koi8r).toHex(),
              kCases[2].sampleHex);
    const QByteArray withNul("a\0b", 3);
    EXPECT_EQ(recode(withNul, CodePage::Cp1251, CodePage::Cp866), withNul);
}
