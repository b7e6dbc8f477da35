/*
 * Checks screenFitFaults against a table of dialogs built on the smallest screen. For each dialog
 * it expects either no fault or exactly one fault containing a given phrase. "shrinks to" is for a
 * least size or layout that will not fit the screen less the frame, "opens at" for a size one
 * pixel too tall, and "placed at" for a shown window that runs past the right edge.
 */
#include "testsupport/screenfit.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The window tests run on the smallest screen, and each way a window is cut there
// is named once; a window that fits, or that the desktop sizes, is not.
TEST(ScreenFit, NamesEachWayTheSmallestScreenCutsAWindow)
{
    QWidget probe;
    // The cases size their windows against kSmallestScreen, so they only hold when the test
    // screen's available area is exactly that size.
    ASSERT_EQ(probe.screen()->availableGeometry().size(), testsupport::kSmallestScreen);
    const QSize frame = testsupport::kWindowFrame;
    const QSize screen = testsupport::kSmallestScreen;
    const struct {
        const char* what;
        std::function<void(QDialog&)> make;
        const char* fault; // empty: fits
    } cases[] = {
        {"fits", [](QDialog& d) { d.resize(400, 300); }, ""},
        {"fits to the pixel", [&](QDialog& d) { d.resize(screen - frame); }, ""},
        {"too wide a least size", [&](QDialog& d) { d.setMinimumWidth(screen.width() - frame.width() + 1); }, "shrinks to"},
        {"a layout too tall",
         [&](QDialog& d) {
             auto* layout = new QVBoxLayout(&d);
             auto* tall = new QLabel(QStringLiteral("tall"), &d);
             // A label as tall as the whole screen cannot fit once the frame is added, so the
             // layout's minimum alone brings the fault.
             tall->setMinimumHeight(screen.height());
             layout->addWidget(tall);
         },
         "shrinks to"},
        {"opens too tall", [&](QDialog& d) { d.resize(400, screen.height() - frame.height() + 1); }, "opens at"},
        {"maximised",
         [&](QDialog& d) {
             // A least size of twice the screen would be cut on a normal window, but the maximised
             // state leaves the sizing to the desktop, so no fault is expected.
             d.setMinimumSize(screen * 2);
             d.setWindowState(Qt::WindowMaximized);
         },
         ""},
        {"placed off the right edge",
         [&](QDialog& d) {
             // Starting 100 pixels before the right edge with a width of 400 leaves 300 pixels
             // beyond it.
             d.setGeometry(screen.width() - 100, 100, 400, 300);
             d.show();
         },
         "placed at"},
        {"shown inside",
         [&](QDialog& d) {
             // The window goes where its right and bottom edges, frame included, meet the screen's
             // edges exactly.
             d.setGeometry(screen.width() - 400 - frame.width(), screen.height() - 300 - frame.height(), 400, 300);
             d.show();
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog;
        c.make(dialog);
        const QStringList faults = testsupport::screenFitFaults(dialog);
        // c.fault is never null here; an empty string marks a case that must fit.
        if (*c.fault) {
            ASSERT_EQ(faults.size(), 1) << qPrintable(faults.join(u'\n'));
            EXPECT_TRUE(faults.first().contains(QLatin1String(c.fault))) << qPrintable(faults.first());
        } else {
            EXPECT_EQ(faults.size(), 0) << qPrintable(faults.join(u'\n'));
        }
    }
}

} // namespace
