#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QString>

#include <array>

namespace vorlink {

// The pixels of a tick label's text over its kept background, drawn once for
// each digit in each place of the text's shape ("00:00:00"): a new text is put
// together from them by copying the columns of the places whose digit changed,
// where drawing it blends every glyph again. Used only where no two places ink
// the same column of pixels, so that the text put together is exactly the text
// drawn whole (checked once when built).
class TickCells {
public:
    static constexpr int kDigits = 10;

    // The text's glyphs as laid out for the shape (run, and where it starts),
    // the glyph of each digit, and the colour they are drawn in.
    struct Glyphs {
        QGlyphRun run;
        QPointF origin;
        std::array<quint32, kDigits> digits{};
        QColor colour;
    };

    // False when the text cannot be put together from columns; the label then draws it.
    bool build(const QImage& background, const QString& shape, const Glyphs& glyphs);
    void clear();
    bool built() const { return m_built; }
    bool usable() const { return m_usable; }

    // The label's pixels showing a text of the built shape.
    const QImage& compose(const QString& text);

    // An ASCII digit: the characters whose glyphs are swapped.
    static bool isDigit(QChar c);
    // The text with every digit replaced by the one given.
    static QString withDigit(const QString& text, int digit);
    // Draws a text of the shape from the glyphs, as the label's drawing does.
    static void drawText(QPainter& painter, const Glyphs& glyphs, const QString& text);

private:
    struct Place {
        qsizetype index = 0; // in the text
        int left = 0;        // the columns this place's glyphs ink, in device pixels
        int right = -1;
    };
    // Copies the columns of the place from the image of the digit into the shown image.
    void copyPlace(const Place& place, int digit);

    bool m_built = false;
    bool m_usable = false;
    std::array<QImage, kDigits> m_allDigits; // every digit place showing the same digit
    QList<Place> m_places;                   // the digit places with ink
    QImage m_shown;
    QString m_shownText;
};

} // namespace vorlink
