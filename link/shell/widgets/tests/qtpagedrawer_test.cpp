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

// A print.pdf someone made a link to a file of the user's, or a FIFO, is replaced
// by the PDF: the file the link names keeps its bytes, the FIFO is never opened
// (the window would wait on it for good), and no work file stays beside it. A
// folder of that name is not replaced: the print fails and names it.
TEST(QtPageDrawer, APdfNameOfAnotherKindIsReplacedNeverWrittenThrough)
{
    testsupport::TempFolder dir;
    testsupport::TempFolder elsewhere;
    ASSERT_TRUE(elsewhere.write(QStringLiteral("secret"), "the user's own"));
    const QString secret = elsewhere.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    DrawnPrintout printout;
    printout.pdfFile = dir.filePath(QStringLiteral("print.pdf"));
    printout.lines = {QStringLiteral("ЗЦЗЦ 001")};
    QtPageDrawer drawer;
    for (const testsupport::HostileFile kind : {testsupport::HostileFile::LinkOutside, testsupport::HostileFile::Fifo}) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        QFile::remove(printout.pdfFile);
        ASSERT_TRUE(testsupport::makeHostileFile(printout.pdfFile, kind, secret));
        const DrawResult drawn = drawer.Draw(printout);
        EXPECT_TRUE(drawn.printed) << drawn.error.toStdString();
        EXPECT_FALSE(QFileInfo(printout.pdfFile).isSymLink());
        EXPECT_TRUE(dir.read(QStringLiteral("print.pdf")).startsWith("%PDF"));
        EXPECT_EQ(elsewhere.read(QStringLiteral("secret")), "the user's own");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::System),
                  QStringList{QStringLiteral("print.pdf")});
    }
    QFile::remove(printout.pdfFile);
    ASSERT_TRUE(QDir().mkdir(printout.pdfFile));
    const DrawResult refused = drawer.Draw(printout);
    EXPECT_FALSE(refused.printed);
    EXPECT_TRUE(refused.error.contains(printout.pdfFile)) << refused.error.toStdString();
    EXPECT_TRUE(QFileInfo(printout.pdfFile).isDir());
}

} // namespace
