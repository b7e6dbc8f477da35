#pragma once

#include <QEvent>
#include <QFont>
#include <QImage>
#include <QLabel>

namespace vorlink {

// A label the window's one-second tick rewrites (the clock, the countdowns, the
// counters). A label whose size may change re-lays the whole window out on each
// new text, so this one keeps the size of the widest text it has shown (grown
// when a text needs more) and a new text repaints the label alone. And as a
// label is transparent, each repaint would first repaint the group box behind
// it through the style; this one keeps the pixels the group box painted under
// it and paints them itself, so a new text costs the label's own rectangle.
class TickLabel : public QLabel {
public:
    explicit TickLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setTickText(const QString& text);
    // Whether the next repaint uses the kept background (for the tests).
    bool keepsBackground() const { return !m_background.isNull(); }
    // Forgets the kept background; the next repaint paints what lies behind again.
    void dropBackground();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether an event means that what lies behind may look different now.
    static bool changesTheBackground(QEvent::Type type);
    void watchParent();

    // The width the text needs, measured once for each shape of text: digits
    // take the same room in a font whose digits are all as wide.
    int textWidth(const QString& text);

    QImage m_background;
    QWidget* m_watchedParent = nullptr;
    QString m_measuredShape;
    int m_measuredWidth = 0;
    QFont m_digitFont; // the font m_evenDigits was found for
    bool m_digitsChecked = false;
    bool m_evenDigits = false;
};

} // namespace vorlink
