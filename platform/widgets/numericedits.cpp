/*
 * Implements a decimal box and a date box. The decimal box passes typed text through
 * decimalInputText and checks its shape, its number of decimals and its range in the C locale. The
 * date box turns a "no date" minimum into today on the first click or typed character. It also
 * lets a digit that completes a section absorb the separator typed right after it.
 */
#include "platform/widgets/numericedits.h"

#include "platform/decimalinput.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

namespace platform {

namespace {

// Sign, digits and at most `decimals` digits after the one '.'.
bool isDecimalWithin(const QString& text, int decimals, bool* complete)
{
    // Captures sign, whole digits and fraction digits. With 2 decimals, "12.345" is refused, "-"
    // and "." are incomplete (Intermediate), and "3." is complete.
    static const QRegularExpression shape(QStringLiteral("^([-+]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch() || m.captured(3).size() > decimals)
        return false;
    *complete = !m.captured(2).isEmpty() || !m.captured(3).isEmpty();
    return true;
}

} // namespace

DecimalSpinBox::DecimalSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    setLocale(QLocale::c());
    setGroupSeparatorShown(false);
}

QValidator::State DecimalSpinBox::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos)
    const QString text = decimalInputText(input);
    bool complete = false;
    if (!isDecimalWithin(text, decimals(), &complete))
        return QValidator::Invalid;
    if (!complete)
        return QValidator::Intermediate;
    const double value = QLocale::c().toDouble(text);
    // Example: with a range of 10 to 100, "5" stays Intermediate because "50" may follow, while
    // "150" is Invalid. With a range of -100 to -10, "-5" stays Intermediate.
    if (value > maximum() || value < minimum())
        // Typing on may still bring a negative within the range; a positive only grows.
        return (value > maximum() && value > 0) || (value < minimum() && value < 0) ? QValidator::Invalid
                                                                                    : QValidator::Intermediate;
    return QValidator::Acceptable;
}

double DecimalSpinBox::valueFromText(const QString& text) const
{
    return QLocale::c().toDouble(decimalInputText(text));
}

QString DecimalSpinBox::textFromValue(double value) const
{
    return QString::number(value, 'f', decimals());
}

void DecimalSpinBox::fixup(QString& input) const
{
    input = decimalInputText(input);
}

DateEdit::DateEdit(QWidget* parent)
    : DateEdit(QDate::currentDate(), parent)
{
}

DateEdit::DateEdit(QDate date, QWidget* parent)
    : QDateEdit(date, parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}

void DateEdit::leaveNoDate()
{
    // Acts only on a box with special value text that still stands at its minimum.
    if (specialValueText().isEmpty() || date() != minimumDate())
        return;
    setDate(QDate::currentDate());
    setCurrentSection(QDateTimeEdit::DaySection);
    setSelectedSection(QDateTimeEdit::DaySection);
}

void DateEdit::mousePressEvent(QMouseEvent* event)
{
    leaveNoDate();
    // leaveNoDate runs first, so the calendar selects today rather than the minimum.
    if (calendarPopup() && calendarWidget())
        calendarWidget()->setSelectedDate(date());
    QDateEdit::mousePressEvent(event);
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint();
    if (typed)
        leaveNoDate();
    const bool separator
        = text == QLatin1String(".") || text == QLatin1String(",") || text == QLatin1String("/") || text == QLatin1String("-");
    // The separator is swallowed, because the section move it stands for has already happened.
    if (separator && m_movedOn) {
        m_movedOn = false;
        event->accept();
        return;
    }
    const int section = currentSectionIndex();
    QDateEdit::keyPressEvent(event);
    // Example: typing "12" fills the day and moves to the month, so a "." typed next is swallowed.
    // After "1." the day is not yet full, so the "." reaches QDateEdit, which moves on.
    m_movedOn = typed && text.at(0).isDigit() && currentSectionIndex() != section;
}

} // namespace platform
