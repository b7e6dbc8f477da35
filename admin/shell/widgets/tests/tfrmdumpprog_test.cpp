/*
 * Tests the dump progress window TfrmDumpProg: its starting texts, how ShowProgress turns a
 * maximum and a position into a percentage on the bar, and that Stop sets the Stop flag of the
 * TMySQLDump assigned to its Dump pointer.
 */
#include "admin/shell/widgets/tfrmdumpprog.h"

#include "mysqlaccess/dump/mysqldump.h"
#include "testsupport/testaccess.h"
#include "testsupport/widgetclipcheck.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(TfrmDumpProg, ShowsTheEnginesProgressAndStopAsksTheEngineToStop)
{
    quarim::TfrmDumpProg window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("MySQL Dump Progress"));
    EXPECT_EQ(window.lblStatus()->text(), QStringLiteral("None"));
    EXPECT_EQ(window.Prog()->value(), 0);

    int barChanges = 0;
    const QObject counting; // disconnects before the counter goes
    // Counts every change of the bar's value, to show that a repeated value causes none.
    QObject::connect(window.Prog(), &QProgressBar::valueChanged, &counting, [&barChanges] { ++barChanges; });
    window.ShowProgress(QStringLiteral("Dumping table small"), 4, 1);
    EXPECT_EQ(window.lblStatus()->text(), QStringLiteral("Dumping table small"));
    // Position 1 of maximum 4 gives 1 * 100 / 4 = 25 percent.
    EXPECT_EQ(window.Prog()->value(), 25);
    EXPECT_EQ(testsupport::checkWindow(window, QStringLiteral("dump-progress")), QStringList());
    window.ShowProgress(QStringLiteral("Dumping table small"), 4, 1);
    EXPECT_EQ(barChanges, 1) << "an unchanged value is assigned again";
    // Counts past 32 bits are scaled onto the bar.
    window.ShowProgress(QStringLiteral("rows"), qint64(1) << 40, qint64(1) << 39);
    // Position 2^39 of maximum 2^40 is half, so the bar shows 50.
    EXPECT_EQ(window.Prog()->value(), 50);
    window.ShowProgress(QStringLiteral("done"), 0, 0);
    // A zero maximum shows 0 rather than dividing by it.
    EXPECT_EQ(window.Prog()->value(), 0);

    window.cmdStop()->click(); // no engine yet: nothing to stop
    testsupport::TestAccess access;
    mysqlaccess::TMySQLDump dump(access);
    window.Dump = &dump;
    window.cmdStop()->click();
    // The click only sets the engine's Stop flag, which the engine is left to act on.
    EXPECT_TRUE(dump.Stop);
}

} // namespace
