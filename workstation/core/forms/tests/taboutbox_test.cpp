/*
 * Checks that opening the about box writes the version text to the journal once and shows the same
 * text in its label. It also checks that nothing in the window is clipped.
 */
#include "workstation/core/forms/widgets/taboutbox.h"

#include "testsupport/widgetclipcheck.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace workstation;

namespace {

// Keeps every traced line in order for comparison.
struct RecordingTrace : IVersionTrace {
    QStringList lines;
    void Trace(const QString& text) override { lines << text; }
};

TEST(TAboutBox, EveryStartLeavesTheVersionInTheJournal)
{
    RecordingTrace trace;
    TAboutBox box(nullptr, &trace);
    EXPECT_EQ(trace.lines, QStringList{QStringLiteral("5.5.702\n2024-02-20")});
    EXPECT_EQ(box.versionLabel()->text(), QStringLiteral("5.5.702\n2024-02-20"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе..."));
    const QStringList cut = testsupport::checkWindow(box, QStringLiteral("dovrant-about"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

} // namespace
