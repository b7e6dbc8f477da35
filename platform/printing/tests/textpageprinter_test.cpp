#include "platform/printing/pageplan.h"
#include "platform/printing/widgets/textpageprinter.h"
#include "platform/printing/widgets/wrappedtextprinter.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PagePlan, LinesPerPageAndHeadings)
{
    // 66 line heights: 60 lines a page, so 130 lines take three pages.
    const PagePlan plan = PlanPages(2000, 66 * 40, 40, 130);
    EXPECT_EQ(plan.margin, 100);
    EXPECT_EQ(plan.linesPerPage, 60);
    EXPECT_EQ(plan.pageCount, 3);
    EXPECT_EQ(plan.PageOf(0), 1);
    EXPECT_EQ(plan.PageOf(59), 1);
    EXPECT_EQ(plan.PageOf(60), 2);
    EXPECT_EQ(plan.PageOf(129), 3);
    EXPECT_EQ(plan.LineY(60, 40), 2 * 40 + 100); // below the heading and a blank line
    EXPECT_EQ(PageHeading(3), QStringLiteral("    Страница 3"));

    // Room for exactly the reserved lines: still one line a page, never a division by 0.
    EXPECT_EQ(PlanPages(2000, 6 * 40, 40, 5).linesPerPage, 1);
    EXPECT_EQ(PlanPages(2000, 6 * 40, 40, 5).pageCount, 5);
    // Less than that: the shortfall counts as lines, as it always has.
    EXPECT_EQ(PlanPages(2000, 2 * 40, 40, 8).linesPerPage, 4);
    EXPECT_EQ(PlanPages(2000, 66 * 40, 40, 0).pageCount, 0);
}

TEST(TextPagePrinter, WritesAPdfAndRefusesAnUnknownPrinter)
{
    testsupport::TempFolder folder;
    QStringList lines;
    for (int i = 0; i < 130; ++i)
        lines << QStringLiteral("Строка %1 №").arg(i);
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    EXPECT_EQ(PrintTextPages(lines, TextPrintTarget{-1, pdf}), TextPrintResult::Printed);
    EXPECT_TRUE(folder.read(QStringLiteral("report.pdf")).startsWith("%PDF"));

    EXPECT_EQ(PrintTextPages(lines, TextPrintTarget{100000, {}}), TextPrintResult::NoPrinter);
}

// A PDF target someone made a link (to a file elsewhere, to a device) or a FIFO is
// refused, never replaced, written through nor waited on: the entry and what the
// link points at stay as they were, and no work file is left beside it. A file of
// the user's there (a huge one) is replaced as an old PDF is.
TEST(TextPagePrinter, APdfTargetOfAnotherKindIsRefusedAndLeftAsItWas)
{
    testsupport::TempFolder folder;
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    for (const testsupport::HostileFile kind :
         {testsupport::HostileFile::LinkOutside, testsupport::HostileFile::LinkToDevice, testsupport::HostileFile::Fifo}) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry entry(pdf, kind);
        ASSERT_TRUE(entry.made());
        EXPECT_EQ(PrintTextPages({QStringLiteral("Строка")}, TextPrintTarget{-1, pdf}), TextPrintResult::Failed);
        EXPECT_EQ(entry.changes(), QString());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files | QDir::System),
                  QStringList{QStringLiteral("report.pdf")});
    }
    ASSERT_TRUE(testsupport::makeHostileFile(pdf, testsupport::HostileFile::Huge, QString()));
    EXPECT_EQ(PrintTextPages({QStringLiteral("Строка")}, TextPrintTarget{-1, pdf}), TextPrintResult::Printed);
    EXPECT_TRUE(folder.read(QStringLiteral("report.pdf")).startsWith("%PDF"));
    // A folder of that name is not replaced: the print fails and says why.
    const QString folderPdf = folder.filePath(QStringLiteral("folder.pdf"));
    ASSERT_TRUE(QDir().mkdir(folderPdf));
    QString error;
    EXPECT_EQ(PrintWrappedText(QStringLiteral("ТЕКСТ"), QFont(), TextPrintTarget{-1, folderPdf}, &error),
              TextPrintResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(folderPdf).isDir());
}

TEST(WrappedTextPrinter, ALongTextGoesOnOverFurtherPages)
{
    testsupport::TempFolder folder;
    const QString pdf = folder.filePath(QStringLiteral("tlg.pdf"));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(12);
    int pages = 0;
    EXPECT_EQ(PrintWrappedText(QStringLiteral("ОДНА СТРОКА"), font, TextPrintTarget{-1, pdf}, nullptr, &pages),
              TextPrintResult::Printed);
    EXPECT_EQ(1, pages);
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("СТРОКА %1\r\n").arg(i);
    // One line far wider than the page wraps instead of running off it.
    text += QString(400, QLatin1Char('W'));
    EXPECT_EQ(PrintWrappedText(text, font, TextPrintTarget{-1, pdf}, nullptr, &pages), TextPrintResult::Printed);
    EXPECT_GE(pages, 3);
    EXPECT_TRUE(folder.read(QStringLiteral("tlg.pdf")).startsWith("%PDF"));
    EXPECT_EQ(PrintWrappedText(text, font, TextPrintTarget{100000, {}}), TextPrintResult::NoPrinter);
}

} // namespace
} // namespace platform
