#include "link/shell/widgets/qtpagedrawer.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

TEST(QtPageDrawer, PdfFileGetsEveryPageAndEachPrintoutReplacesIt)
{
    testsupport::TempFolder dir;
    DrawnPrintout printout;
    printout.pdfFile = dir.filePath(QStringLiteral("print.pdf"));
    printout.header = QStringLiteral("header");
    for (int i = 0; i < 150; ++i)
        printout.lines << QStringLiteral("line %1 ").arg(i).repeated(20);
    QtPageDrawer drawer;
    const DrawResult many = drawer.Draw(printout);
    ASSERT_TRUE(many.printed) << many.error.toStdString();
    EXPECT_GT(many.pages, 1);
    const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(dir.read(QStringLiteral("print.pdf"))).count(page), many.pages);

    printout.lines = {QStringLiteral("one")};
    const DrawResult one = drawer.Draw(printout);
    EXPECT_EQ(one.pages, 1);
    EXPECT_EQ(QString::fromLatin1(dir.read(QStringLiteral("print.pdf"))).count(page), 1);
}

// A print.pdf someone made a link to a file of the user's, a FIFO or a folder is
// never replaced nor written through: the print fails and names it, the entry and
// what a link names stay as they were (the FIFO is never opened, the window would
// wait on it for good), and no work file stays beside it.
TEST(QtPageDrawer, APdfNameOfAnotherKindIsRefusedAndLeftAsItWas)
{
    testsupport::TempFolder dir;
    DrawnPrintout printout;
    printout.pdfFile = dir.filePath(QStringLiteral("print.pdf"));
    printout.lines = {QStringLiteral("ЗЦЗЦ 001")};
    QtPageDrawer drawer;
    for (const testsupport::HostileFile kind :
         {testsupport::HostileFile::LinkOutside, testsupport::HostileFile::Fifo, testsupport::HostileFile::Folder}) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry entry(printout.pdfFile, kind);
        ASSERT_TRUE(entry.made());
        const DrawResult drawn = drawer.Draw(printout);
        EXPECT_FALSE(drawn.printed);
        EXPECT_TRUE(drawn.error.contains(printout.pdfFile)) << drawn.error.toStdString();
        EXPECT_EQ(entry.changes(), QString());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("print.pdf")});
    }
}

} // namespace
