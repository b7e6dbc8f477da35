#include "link/shell/widgets/qtpagedrawer.h"

#include "testsupport/files.h"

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

} // namespace
