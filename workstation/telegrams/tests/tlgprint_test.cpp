/*
 * Tests the pure functions behind telegram printing and the telegram list: raw printer bytes,
 * screen text, the shift list, parser panel lines, and which menu and popup entries are enabled.
 * The case tables pass row fields as strings, so empty and non-numeric values are checked
 * alongside the usual ones.
 */
#include "workstation/telegrams/list/tlglist.h"
#include "workstation/telegrams/print/tlgprint.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(TlgPrint, RawBytesMapMarkersAndLineSignsAndFrameTheText)
{
    const QByteArray bytes = RawTlgBytes(QStringLiteral("А<>#&|b"));
    // Traced: А is one byte, the <> marker becomes CR LF, each of #, & and | becomes a blank, and
    // b stays; then seventeen CR LF pairs and a zero byte close the job.
    const QByteArray expected = QByteArray::fromHex("1b401b78001b101b47") // reset, draft, DLE, double-strike
        + QByteArray::fromHex("800d0a202020") + "b"                       // "А" in 866, CR LF, three blanks
        + QByteArray("\r\n").repeated(17) + QByteArray(1, '\0');
    EXPECT_EQ(expected.toHex(), bytes.toHex());
    // The same text gives the same job.
    EXPECT_EQ(bytes, RawTlgBytes(QStringLiteral("А<>#&|b")));
}

TEST(TlgPrint, ViewTextKeepsPairsDropsLoneBreaksAndMarkersOnRequest)
{
    struct Case {
        const char* text;
        bool registers;
        const char* shown;
    } cases[] = {
        {"AB\r\nCD", false, "AB\r\nCD"},          {"AB\nCD\rEF", true, "ABCDEF"}, {"#12|ЖДИ&A\r\n", false, "12ЖДИA\r\n"},
        {"#12|ЖДИ&A\r\n", true, "#12|ЖДИ&A\r\n"}, {"\n\r\n\r", false, "\r\n"},
    };
    // With registers false the #, | and & markers are dropped, and with true they stay; in both
    // modes a lone CR or LF is dropped, so \n\r\n\r keeps only its one CR LF pair.
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.shown), TlgViewText(QString::fromUtf8(c.text), c.registers)) << c.text;
    // The text ends at its first zero character.
    EXPECT_EQ(QStringLiteral("AB"), TlgViewText(QStringLiteral("AB") + QChar(0) + QStringLiteral("CD"), true));
}

TEST(TlgPrint, ShiftListHeaderSeparatorsAndMarkers)
{
    // The markers in each telegram become blanks and line breaks, each telegram ends with CR LF,
    // and a separator of 37 dashes follows the header and every telegram.
    const QString text = ShiftTlgPrintText(QStringLiteral("12.12.2026"), QStringLiteral("Иванова"),
                                           {QStringLiteral("ОМСК 12<>#ТЕКСТ|A&"), QStringLiteral("ВТОРАЯ")});
    const QString sep = QString(37, QLatin1Char('-')) + QStringLiteral("\r\n");
    EXPECT_EQ(QStringLiteral("    Список телеграмм за смену 12.12.2026, оператор Иванова\r\n") + sep
                  + QStringLiteral("ОМСК 12 \r\n ТЕКСТ A \r\n") + sep + QStringLiteral("ВТОРАЯ\r\n") + sep,
              text);
}

TEST(TlgList, ParserPanelLinesFollowTheSections)
{
    TlgSections s;
    // Positions are 1-based: 1 for 4 characters is ОМСК and 6 for 6 is ПРИВЕТ; a section left
    // unset shows as empty quotes.
    s[TlgSection::Title] = {1, 4};
    s[TlgSection::Text] = {6, 6};
    const QStringList lines = ParsedTlgLines(QStringLiteral("ОМСК ПРИВЕТ"), s);
    // There are eleven lines, one per section, with each label cut or padded to ten characters and
    // a blank before the quoted text.
    ASSERT_EQ(11, lines.size());
    EXPECT_EQ(QStringLiteral("заголовок  'ОМСК'"), lines[0]);
    EXPECT_EQ(QStringLiteral("кассовый н ''"), lines[1]);
    EXPECT_EQ(QStringLiteral("текст      'ПРИВЕТ'"), lines[9]);
}

TEST(TlgList, MenusFollowDirectionStatusAndRefund)
{
    struct Case {
        const char* direct;
        const char* status;
        const char* refund;
        bool cancel, annul, markSent;
    } cases[] = {
        {"0", "0", "0", true, false, true},   {"0", "1", "0", false, true, true},   {"0", "-1", "0", false, false, false},
        {"0", "1", "1", false, false, false}, {"1", "1", "0", false, false, false}, {"0", "", "0", false, false, false},
        {"x", "0", "0", false, false, false}, {"0", "7", "0", false, false, true},
    };
    // Only outgoing (direct 0), unrefunded rows enable anything. Status 0 gives cancel and
    // mark-sent, 1 gives annul and mark-sent, and 7 gives mark-sent alone; -1, an empty status or
    // a non-numeric direction give none.
    for (const Case& c : cases) {
        TlgRowState row;
        row.hasRows = true;
        row.direct = QString::fromLatin1(c.direct);
        row.status = QString::fromLatin1(c.status);
        row.refund = QString::fromLatin1(c.refund);
        const TlgMenuState m = TlgMenus(row);
        EXPECT_EQ(c.cancel, m.cancel) << c.direct << '/' << c.status << '/' << c.refund;
        EXPECT_EQ(c.annul, m.annul) << c.direct << '/' << c.status << '/' << c.refund;
        EXPECT_EQ(c.markSent, m.markSent) << c.direct << '/' << c.status << '/' << c.refund;
        EXPECT_TRUE(m.current);
    }
    // current depends on hasRows: every case sets it, and a default row leaves it false.
    EXPECT_FALSE(TlgMenus(TlgRowState{}).current);
}

TEST(TlgList, PopupOffersPayThenCheckThenSend)
{
    struct Case {
        const char* direct;
        const char* payment;
        const char* useCash;
        const char* check;
        const char* day;
        bool cashOn;
        const char* enabled; // view, copy, pay, check, send
    } cases[] = {
        {"0", "0", "1", "", "", true, "11100"},   {"0", "5", "1", "", "", true, "11010"},
        {"0", "5", "1", "17", "", true, "11001"}, {"0", "5", "1", "17", "12", true, "11000"},
        {"0", "0", "1", "", "", false, "11001"},  {"0", "0", "0", "", "", true, "11001"},
        {"1", "0", "1", "", "", true, "10000"},   {"0", "", "1", "", "", true, "10000"},
        {"0", "0", "", "", "", true, "10000"},
    };
    // Pay comes first: an unpaid row offers pay when both the row and the office use cash, and
    // otherwise goes straight to send. A paid row offers the check until it has a check number,
    // then send until it has a day number, then nothing. Incoming rows and empty payment or cash
    // fields leave only view and copy.
    for (const Case& c : cases) {
        TlgRowState row;
        row.hasRows = true;
        row.direct = QString::fromLatin1(c.direct);
        row.paymentId = QString::fromLatin1(c.payment);
        row.useCash = QString::fromLatin1(c.useCash);
        row.paySourceNumber = QString::fromLatin1(c.check);
        row.dayNumber = QString::fromLatin1(c.day);
        const TlgPopupState p = TlgPopup(row, c.cashOn);
        const QString got = QString::number(p.view) + QString::number(p.copy) + QString::number(p.pay)
            + QString::number(p.printCheck) + QString::number(p.send);
        EXPECT_EQ(QString::fromLatin1(c.enabled), got) << c.direct << ' ' << c.payment << ' ' << c.useCash << ' ' << c.check;
    }
    // Without rows, even view and copy are off.
    EXPECT_EQ(QStringLiteral("00000"), [] {
        const TlgPopupState p = TlgPopup(TlgRowState{}, true);
        return QString::number(p.view) + QString::number(p.copy) + QString::number(p.pay) + QString::number(p.printCheck)
            + QString::number(p.send);
    }());
}

} // namespace
} // namespace workstation
