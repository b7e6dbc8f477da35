#pragma once

#include "link/shell/widgets/tickcells.h"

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
// Its text is drawn from glyphs laid out once for each shape of text (a new
// digit only swaps a glyph), as long as they give exactly the pixels the
// label's own drawing gives; over the kept background, from the pixels of each
// digit in each place drawn once (a new digit only copies its columns).
class TickLabel : public QLabel {
public:
    explicit TickLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setTickText(const QString& text);
    // Whether the next repaint uses the kept background (for the tests).
    bool keepsBackground() const { return !m_background.isNull(); }
    // Forgets the kept background; the next repaint paints what lies behind again.
    void dropBackground();
    // How the text shown now was drawn (for the tests).
    enum class Drawing { AsLabel, FromGlyphs, FromCells };
    Drawing drawing() const { return m_drawing; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether an event means that what lies behind may look different now.
    static bool changesTheBackground(QEvent::Type type);
    // Whether an event moves or reshapes the glyphs the text is drawn from.
    static bool changesTheGlyphs(QEvent::Type type);
    void watchParent();

    // The width the text needs, measured once for each shape of text: digits
    // take the same room in a font whose digits are all as wide.
    int textWidth(const QString& text);

    // The text as its shape (every digit a 0).
    static QString shapeOf(const QString& text);
    // Lays the shape out once, where the label's own drawing puts it.
    void layOutShape(const QString& shape);
    bool drawFromGlyphs(QPainter& painter);
    bool drawFromCells(QPainter& painter);
    void forgetGlyphs();

    QImage m_background;
    QWidget* m_watchedParent = nullptr;
    QString m_measuredShape;
    int m_measuredWidth = 0;
    QFont m_digitFont; // the font m_evenDigits was found for
    bool m_digitsChecked = false;
    bool m_evenDigits = false;

    QString m_glyphShape; // the shape m_glyphs holds, or none
    bool m_glyphsUsable = false;
    TickCells::Glyphs m_glyphs;
    TickCells m_cells; // over m_background, for m_glyphShape
    Drawing m_drawing = Drawing::AsLabel;
    bool m_paintedBefore = false;
};

} // namespace vorlink
