#pragma once

#include "admin/tools/calendarstate.h"

#include <QColor>
#include <QDialog>

namespace quarim {

// The borderless date popup: a month of days (with week numbers when asked) or,
// after a click on its title, the twelve months of a year. Closes with OK on
// Enter or a click on a day; without on Escape, the right button or a click
// outside (the mouse is grabbed while it is shown).
class TCalForm : public QDialog {
    Q_OBJECT
public:
    explicit TCalForm(QWidget* parent = nullptr);

    void SetDayNames(const QStringList& mondayFirst);
    void SetMonthNames(const QStringList& names);
    // False when the three do not form a date.
    bool SetDate(int day, int month, int year);
    void SetFirstDay(int firstDay);
    void SetColors(const QColor& text, const QColor& select, const QColor& weekend, const QColor& invers);
    void SetLayout(bool showWeeks);
    void SetYearStart(int day, int month);
    QDate GetDate() const { return m_state.Date(); }
    const CalendarState& State() const { return m_state; }
    const CalendarLayout& Layout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void finish(CalendarState::Outcome outcome);
    void updateTitleExtent();
    void paintTitle(QPainter& painter);
    void paintDays(QPainter& painter);
    void paintMonths(QPainter& painter);

    CalendarState m_state;
    CalendarLayout m_layout;
    QColor m_textColor = Qt::black;
    QColor m_selectColor;
    QColor m_weekendColor = Qt::black;
    QColor m_inversColor = Qt::white;
    bool m_overLeft = false;
    bool m_overRight = false;
    bool m_overTitle = false;
};

} // namespace quarim
