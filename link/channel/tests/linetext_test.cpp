/*
 * Checks the line's code-page and marker handling. The single-byte tables must agree with the
 * platform's recode for all 256 bytes, and no byte other than a marker may turn into one. Wide
 * text must convert to and from the OEM page, with markers optionally written as or read back from
 * control bytes, and the strip and copy helpers must drop the markers.
 */
#include "link/channel/linetext.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

using namespace vorlink;

TEST(LineText, CodePageTablesAreThePlatformsWithUnmappablesPinned)
{
    // Each of the 256 byte values is checked alone, so a mismatch names its byte through
    // SCOPED_TRACE.
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        SCOPED_TRACE(b);
        EXPECT_EQ(AnsiToOem(byte), platform::recode(byte, platform::CodePage::Cp1251, platform::CodePage::Cp866));
        EXPECT_EQ(OemToAnsi(byte), platform::recode(byte, platform::CodePage::Cp866, platform::CodePage::Cp1251));
        // Only the marker itself may become a marker on the line.
        for (const char marker : QByteArray("|#&<>")) {
            // A marker byte may map to itself; every other byte must land off the five marker
            // values, so that recoding cannot create a shift or bracket on the line.
            if (b != static_cast<unsigned char>(marker)) {
                EXPECT_NE(ansiToOemByte(b), static_cast<unsigned char>(marker));
                EXPECT_NE(oemToAnsiByte(b), static_cast<unsigned char>(marker));
            }
        }
    }
    // Box drawing, guillemets and the like have no counterpart.
    EXPECT_EQ(OemToAnsi("\xB3\xC4"), QByteArray("??"));
    EXPECT_EQ(AnsiToOem("\xAB\xBB"), QByteArray("??"));
    // Letters, Ё and № do.
    EXPECT_EQ(AnsiToOem("\xC0\xDF\xE0\xFF\xA8\xB9"), QByteArray("\x80\x9F\xA0\xEF\xF0\xFC"));
}

TEST(LineText, WideToOem)
{
    struct Case {
        const char16_t* wide;
        bool markers;
        const char* oem;
    };
    const Case cases[] = {
        {u"Абв ЭЮЯ эюя", false, "\x80\x81\x82 \x9D\x9E\x9F \x9D\x9E\x9F"},
        {u"ЁёЁ№", false, "    "},
        {u"A<b>$\r\n", false, "A<b>$\r\n"},
        {u"A<b>$\r\n", true, "A\rb\n\x05"},
        {u"±\u0531\u0556\u0561\u10D0\u10F0\u10F1", false, "\xB1\xA1\xFE\xA1\xA1\xF7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.wide).toStdString());
        EXPECT_EQ(WideToOem(QString::fromUtf16(c.wide), c.markers), QByteArray(c.oem));
    }
}

TEST(LineText, OemToWide)
{
    EXPECT_EQ(OemToWide("\x80\x9F\xA0\xAF\xE0\xEF\xB1", false), QStringLiteral("АЯапря±"));
    // The view is given an explicit size of 5 so the trailing zero byte is converted too; it comes
    // back as a space, as the three unmappable bytes before it do.
    EXPECT_EQ(OemToWide(QByteArrayView("\x05\xB0\xDF\xF0\x00", 5), false), QStringLiteral("$    "));
    // With markers on, each CR LF pair reads back with a "<>" in front of it; with markers off the
    // text passes unchanged.
    EXPECT_EQ(OemToWide("A\r\nB", true), QStringLiteral("A<>\r\nB"));
    EXPECT_EQ(OemToWide("A\r\nB", false), QStringLiteral("A\r\nB"));
}

TEST(LineText, LooksLikeOemText)
{
    EXPECT_EQ(LooksLikeOemText("\x80\x81\xC0"), 2);
    EXPECT_EQ(LooksLikeOemText("\x80\xC0"), 0);
    EXPECT_EQ(LooksLikeOemText("plain"), 0);
}

TEST(LineText, Markers)
{
    // Only "|", "#" and "&" count as shift markers; StripAllMarkers drops the angle brackets as
    // well.
    EXPECT_EQ(StripShiftMarkers("|AB#12&CD<>"), QByteArray("AB12CD<>"));
    EXPECT_EQ(StripAllMarkers("|AB#12&CD<>"), QByteArray("AB12CD"));

    QByteArray out;
    // Capacity 4 leaves room for three characters and the terminating zero.
    EXPECT_EQ(CopyWithoutShiftMarkers(out, "|A#B&CDE", 4), 6);
    EXPECT_EQ(out, QByteArray("ABC"));
    // All three source bytes of "<A>" are used, yet only "A" remains.
    EXPECT_EQ(StripAllMarkers(out, "<A>", 10), 3);
    EXPECT_EQ(out, QByteArray("A"));
}

} // namespace
