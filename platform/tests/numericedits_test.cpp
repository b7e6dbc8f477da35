/*
 * Drives the platform's decimal spin box and date edit with simulated keys and a mouse click under
 * a Russian default locale. Each test builds and shows the widget so key events reach it, types
 * into it, and reads back both the value the widget settles on and the text it then shows.
 */
#include "platform/widgets/numericedits.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Scope guard: sets Qt's default locale to Russian for the test's lifetime. On destruction it
// resets the default to the C locale, not to whatever was default before, and it also does so when
// an ASSERT returns early.
struct RussianLocale {
    RussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(DecimalSpinBox, TakesEitherSeparatorAndRefusesWhatIsNoNumber)
{
    const RussianLocale russian;
    // Each case gives the keys typed, the value expected with two decimals and the text expected.
    // A comma and a point both count as the separator, and "1a2" keeps only its digits, giving 12.
    const struct {
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {
        {"600.25", 600.25, "600.25"}, {"1000,5", 1000.5, "1000.50"},
        {"-0,01", -0.01, "-0.01"},    {"12.567", 12.56, "12.56"}, // the third decimal is not taken at all
        {"1a2", 12, "12.00"},         {"7", 7, "7.00"},
    };
    for (const auto& c : cases) {
        platform::DecimalSpinBox box;
        box.setDecimals(2);
        box.setRange(-1e12, 1e12);
        box.show();
        // Selecting all first makes the typed keys replace the current value instead of being
        // inserted beside it.
        box.selectAll();
        QTest::keyClicks(&box, QString::fromUtf8(c.typed));
        QTest::keyClick(&box, Qt::Key_Tab);
        box.interpretText();
        EXPECT_DOUBLE_EQ(box.value(), c.value) << c.typed;
        EXPECT_EQ(box.text(), QString::fromUtf8(c.shown)) << c.typed;
    }
}

TEST(DateEdit, TakesTheDateAsTypedAndOpensTheCalendarAtIt)
{
    const RussianLocale russian;
    platform::DateEdit edit;
    edit.setCalendarPopup(true);
    edit.setMinimumDate(QDate(1900, 1, 1));
    edit.setSpecialValueText(QStringLiteral(" "));
    edit.setDate(edit.minimumDate());
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("12.01.2026"));
    EXPECT_EQ(edit.date(), QDate(2026, 1, 12));
    EXPECT_EQ(edit.text(), QStringLiteral("12.01.2026"));
    // For "12012026", typed without separators, the expected date is 12.1.2026. The other entries
    // are already in d.M.yyyy form, so each is compared with itself.
    for (const char* typed : {"12012026", "1.1.2026", "5.11.2026"}) {
        // Putting the cursor on the day section makes each round of typing start from the day.
        edit.setCurrentSectionIndex(0);
        edit.setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(&edit, QString::fromLatin1(typed));
        QTest::keyClick(&edit, Qt::Key_Tab);
        EXPECT_EQ(edit.date().toString(QStringLiteral("d.M.yyyy")),
                  typed[1] == '2' ? QStringLiteral("12.1.2026") : QString::fromLatin1(typed))
            << typed;
    }

    edit.setDate(edit.minimumDate());
    edit.clearFocus();
    // The click lands near the right edge, where the popup button is. The field is at its minimum
    // date, shown as the blank special text, yet the calendar must open at today and not at 1900.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 5, edit.height() / 2));
    EXPECT_EQ(edit.calendarWidget()->selectedDate(), QDate::currentDate());
}
