#pragma once

#include <QDateEdit>
#include <QDoubleSpinBox>

namespace platform {

// A money or count box that reads what is typed by the one decimal rule
// (platform/decimalinput.h): ',' and '.' both mean the separator whatever the
// locale, and text that is no number within the box's decimals is refused as it
// is typed, so nothing is dropped silently. It always shows '.' and no group
// separators.
class DecimalSpinBox : public QDoubleSpinBox {
public:
    explicit DecimalSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
    void fixup(QString& input) const override;
};

// A date box for dd.mm.yyyy typed as it stands ("12.01.2026", "1.1.2026"): the
// separators may be typed or skipped. A box that stands at its minimum to mean "no date"
// (with a special value text) takes today's date as soon as the user starts on
// it, and its calendar opens at the shown date, never at the minimum.
class DateEdit : public QDateEdit {
public:
    explicit DateEdit(QWidget* parent = nullptr); // at today's date
    explicit DateEdit(QDate date, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void leaveNoDate();

    // The last digit filled its section and moved on: a separator typed next
    // stands for that move and must not skip a further section.
    bool m_movedOn = false;
};

} // namespace platform
