/*
 * Checks the raw and drawn print helpers against exact bytes and strings. Each table test runs its
 * cases through one helper and names any failing case. The header constant is reused inside
 * expected raw jobs, so it pins both the header text and where the header sits in a job.
 */
#include "link/shell/printing/printjob.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorlink {
namespace {

const QDateTime kNow(QDate(2026, 3, 7), QTime(9, 5, 3));
// Two line feeds, 43 hyphens, the name and the time, then two line feeds: the same bytes open and
// close each job that has a header.
const QByteArray kHeader = "\n\n------------------------------------------- VORLINK 07.03.2026 9:05:03\n\n";

TEST(PrintJob, HeaderLinesAreExactBytes)
{
    EXPECT_EQ(rawHeader(kNow), kHeader);
    EXPECT_EQ(drawnHeader(kNow), QString(43, u'-') + QStringLiteral(" VORLINK/COM 07.03.2026 9:05:03"));
}

TEST(PrintJob, RawTelegramJobs)
{
    _tlg_config config;
    config.skipLines = 4;
    const QByteArray four = "\x97";
    struct Case {
        const char* name;
        QStringList lines;
        bool header;
        bool registers;
        int skip;
        QByteArray expected;
    } cases[] = {
        {"header and skip lines",
         {QStringLiteral("A4"), QString()},
         true,
         false,
         4,
         kHeader + "A" + four + "\r\n\r\n" + kHeader + "\n\n\n\n"},
        {"no header", {QStringLiteral("Б#|&")}, false, false, 4, QByteArray("\x81\r\n")},
        {"registers kept", {QStringLiteral("#1|")}, false, true, 0, QByteArray("#1|\r\n")},
        {"skip lines bounded", {QStringLiteral("x")}, true, false, 99, kHeader + "x\r\n" + kHeader + QByteArray(20, '\n')},
    };
    // The empty second line still yields its own CR LF. Without a header the skip lines are left
    // out even though skip is 4. 99 skip lines are held to 20.
    for (const Case& c : cases) {
        config.printRegisters = c.registers;
        config.skipLines = c.skip;
        EXPECT_EQ(rawTelegramJob(c.lines, c.header, config, kNow), c.expected) << c.name;
    }
}

TEST(PrintJob, LongTextIsCutBeforeTheHeadersAndMarkersGoAfterTheCut)
{
    _tlg_config config;
    config.skipLines = 0;
    // The 7000 letters and their CR LF make 7002 bytes. The cut therefore drops the line end too,
    // and only kMaxPrintBytes letters remain between the headers.
    const QByteArray job = rawTelegramJob({QString(7000, u'a')}, true, config, kNow);
    EXPECT_EQ(job, kHeader + QByteArray(kMaxPrintBytes, 'a') + kHeader);
    // The cut counts the markers, which are dropped afterwards.
    EXPECT_EQ(rawPrintText(QByteArray(kMaxPrintBytes, '#') + "z", false), QByteArray());
}

TEST(PrintJob, DrawnLineDropsMarkersAndPrintsFourAsChe)
{
    EXPECT_EQ(drawnPrintLine(QStringLiteral("#14|&"), false), QStringLiteral("1Ч"));
    EXPECT_EQ(drawnPrintLine(QStringLiteral("#4"), true), QStringLiteral("#Ч"));
}

TEST(PrintJob, FontModeRows)
{
    // Only A and B have glyphs, with column bytes that are easy to tell apart in the hex output.
    PrinterGlyphs glyphs{};
    for (std::size_t i = 0; i < 8; ++i) {
        glyphs['A' * 8 + i] = std::uint8_t(0xA0 + i);
        glyphs['B' * 8 + i] = std::uint8_t(0xB0 + i);
    }
    const QByteArray start = QByteArray::fromHex("1b401b3324");
    const QByteArray a = QByteArray::fromHex("a0a1a2a3a4a5a6a7");
    const QByteArray b = QByteArray::fromHex("b0b1b2b3b4b5b6b7");
    struct Case {
        const char* name;
        QByteArray job;
        QByteArray expected;
    } cases[] = {
        {"row, CR dropped", "AB\r\n", start + QByteArray::fromHex("1b2a041000") + a + b + "\n"},
        {"empty line", "\n", start + "\n"},
        {"unfinished row not printed", "A\nB", start + QByteArray::fromHex("1b2a040800") + a + "\n"},
        {"long line goes on in the next row", QByteArray(80, 'A') + "B\n",
         start + QByteArray::fromHex("1b2a048002") + a.repeated(80) + "\n" + QByteArray::fromHex("1b2a040800") + b + "\n"},
    };
    // Column counts read low byte first: two glyphs are 16 columns, and 80 glyphs are 640 = 0x80 +
    // 2 * 256. The unfinished "B" never reaches the output.
    for (const Case& c : cases)
        EXPECT_EQ(fontModeJob(c.job, glyphs).toHex(), c.expected.toHex()) << c.name;
}

TEST(PrintJob, GlyphRowsBecomeColumnsWithTheTopDotHigh)
{
    // An "L": the left column full, the bottom row full.
    const std::uint8_t rows[8] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF};
    const auto columns = glyphColumns(rows);
    // The full left column gives 0xFF, and the bottom row adds only the lowest bit, 0x01, to every
    // other column.
    EXPECT_EQ(columns[0], 0xFF);
    for (int j = 1; j < 8; ++j)
        EXPECT_EQ(columns[j], 0x01) << j;
}

TEST(PrintJob, LoadingAFontFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.fnt"));
    PrinterGlyphs glyphs{};
    glyphs[0] = 0x55;
    EXPECT_EQ(loadPrinterGlyphs(path, glyphs), GlyphLoad::CannotOpen);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, '\x80'));
    file.close();
    // A 100-byte file is Short and must leave the table alone, so the marker 0x55 survives.
    EXPECT_EQ(loadPrinterGlyphs(path, glyphs), GlyphLoad::Short);
    EXPECT_EQ(glyphs[0], 0x55);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kPrinterGlyphBytes, '\x80') + "tail ignored");
    file.close();
    EXPECT_EQ(loadPrinterGlyphs(path, glyphs), GlyphLoad::Loaded);
    // Each row byte 0x80 lights the left dot of its row, so the first column is full and the next
    // one empty.
    EXPECT_EQ(glyphs[0], 0xFF);
    EXPECT_EQ(glyphs[1], 0x00);
}

TEST(PrintJob, PortDevices)
{
    const std::pair<const char*, const char*> cases[] = {
        {"PRN", "/dev/lp0"}, {"LPT1", "/dev/lp0"}, {"lpt3", "/dev/lp2"}, {"/dev/usb/lp1", "/dev/usb/lp1"},
        {"COM1", ""},        {"LPT0", ""},         {"lp0", ""},
    };
    // LPT0 and a relative name fall through to the empty result, and so does a COM port.
    for (const auto& [name, device] : cases)
        EXPECT_EQ(printerPortDevice(QString::fromLatin1(name)), QString::fromLatin1(device)) << name;
}

} // namespace
} // namespace vorlink
