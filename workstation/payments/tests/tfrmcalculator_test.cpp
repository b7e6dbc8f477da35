/*
 * Tests the calculator dialog through a scripted UI: the figures it shows and the change it works
 * out as cash is typed, how Enter and Escape behave, how controls scale with the window, that no
 * letters are cut when it fills a wide screen, and that with an open settings file it opens
 * maximised and writes its size back. Each test builds its own ScriptedUi and FormServices, so no
 * state passes between tests.
 */
#include "workstation/payments/widgets/tfrmcalculator.h"

#include "testsupport/screenfit.h"
#include "testsupport/scriptedui.h"
#include "testsupport/widgetclipcheck.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/settings/extinifile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// Sends one key press with no modifiers straight to the widget and returns after it is handled; no
// key release follows.
void press(QWidget* widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(TfrmCalculator, ShowsTheFiguresAndTheChange)
{
    testsupport::ScriptedUi ui;
    FormServices forms(ui);
    // The sum is given in kopecks: 35400 is shown as "354.00".
    TfrmCalculator form(forms, CalculatorFigures{3, 35400});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Сумма платежей"));
    EXPECT_EQ(form.edCount()->text(), QStringLiteral("3"));
    EXPECT_EQ(form.ceSumma()->text(), QStringLiteral("354.00"));
    EXPECT_EQ(form.ceChange()->text(), QStringLiteral("-354.00")); // no cash yet
    EXPECT_TRUE(form.ceSumma()->isReadOnly());
    EXPECT_EQ(form.ceSumma()->focusPolicy(), Qt::NoFocus);

    // Change is cash minus 354.00: "400.00" gives 46.00, "300" gives -54.00, a comma is read as
    // the decimal point, "4 0" is read as 40 (40 - 354 = -314.00), and unreadable "x" gives 0.00
    // rather than -354.00.
    const struct {
        const char* cash;
        const char* change;
    } cases[] = {{"400.00", "46.00"}, {"300", "-54.00"}, {"354,00", "0.00"}, {"4 0", "-314.00"}, {"x", "0.00"}};
    for (const auto& c : cases) {
        form.ceCash()->setText(QString::fromUtf8(c.cash));
        EXPECT_EQ(form.ceChange()->text(), QString::fromUtf8(c.change)) << c.cash;
    }
    // checkWindow lists the widgets whose contents do not fit; an empty list means everything
    // fits.
    const QStringList clipped = testsupport::checkWindow(form, QStringLiteral("TfrmCalculator"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
}

TEST(TfrmCalculator, EnterMovesOnAndEscapeCloses)
{
    testsupport::ScriptedUi ui;
    FormServices forms(ui);
    TfrmCalculator form(forms, CalculatorFigures{});
    form.show();
    // Qt tracks focus only in the active window, so the form is shown and activated before
    // focusing the cash field.
    QApplication::setActiveWindow(&form);
    form.ceCash()->setFocus();
    press(form.ceCash(), Qt::Key_Return);
    EXPECT_TRUE(form.isVisible()); // Enter is no click on the default button
    // Return moves focus on to the close button and leaves the dialog open.
    EXPECT_EQ(QApplication::focusWidget(), form.btnClose());
    press(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // Escape closes the dialog as a rejection.
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(TfrmCalculator, ControlsFollowTheWindowSize)
{
    testsupport::ScriptedUi ui;
    FormServices forms(ui);
    TfrmCalculator form(forms, CalculatorFigures{});
    form.show();
    // Measured from twice the design size: the window may not go below the
    // width its title needs.
    form.resize(2 * TfrmCalculator::kDesignWidth, 2 * TfrmCalculator::kDesignHeight);
    const QRect sum = form.ceSumma()->geometry();
    // Doubling the window doubles the sum field exactly: a left edge of 10 becomes 20, a width of
    // 80 becomes 160.
    form.resize(4 * TfrmCalculator::kDesignWidth, 4 * TfrmCalculator::kDesignHeight);
    EXPECT_EQ(form.ceSumma()->geometry(), QRect(sum.left() * 2, sum.top() * 2, sum.width() * 2, sum.height() * 2));
    form.resize(2 * TfrmCalculator::kDesignWidth, 2 * TfrmCalculator::kDesignHeight);
    // Shrinking back gives the first geometry again, so repeated resizes do not drift.
    EXPECT_EQ(form.ceSumma()->geometry(), sum);
}

// Maximised on a screen wider than the design's shape, every caption and figure
// keeps its letters whole inside its box (they grew with the width, taller than the
// boxes, which grow with the height).
TEST(TfrmCalculator, AWideWindowCutsNoLetters)
{
    testsupport::ScriptedUi ui;
    FormServices forms(ui);
    TfrmCalculator form(forms, CalculatorFigures{2, 1000});
    form.show();
    form.resize(testsupport::kSmallestScreen - testsupport::kWindowFrame);
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        // The labels' fonts must exceed 27 points here.
        EXPECT_GT(label->font().pointSizeF(), 9 * 3) << qPrintable(label->text()); // it did grow
        EXPECT_LE(QFontMetrics(label->font()).height(), label->height()) << qPrintable(label->text());
    }
    // Line edits are checked against the height their own size hint asks for.
    for (const QLineEdit* field : form.findChildren<QLineEdit*>())
        EXPECT_LE(field->minimumSizeHint().height(), field->height()) << qPrintable(field->objectName());
}

TEST(TfrmCalculator, OpensMaximizedWithTheSettingsFileAndKeepsItsPlace)
{
    QTemporaryDir folder;
    testsupport::ScriptedUi ui;
    FormServices forms(ui);
    // Settings live in a temporary folder, so the test writes no real settings file.
    ASSERT_NE(forms.settings.Open(folder.path()), nullptr);
    {
        TfrmCalculator form(forms, CalculatorFigures{});
        EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMaximized));
        // Rejecting and then leaving the scope destroys the form, and only after that are the
        // saved settings read.
        form.reject();
    }
    TExtIniFile* file = forms.settings.File();
    ASSERT_NE(file, nullptr);
    EXPECT_GT(file->ReadInteger(QStringLiteral("TfrmCalculator"), QStringLiteral("Width"), 0), 0);
    // The size is stored as a positive Width, but no "maximize" key is written.
    EXPECT_FALSE(file->valueExists(QStringLiteral("TfrmCalculator"), QStringLiteral("maximize")));
}

} // namespace
