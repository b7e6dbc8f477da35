/*
 * Speeds up redrawing a label whose text changes only in its digits. build draws the background
 * ten times, each time with every digit place showing one digit, and records the device-pixel
 * columns each digit place inks. compose then copies those columns, for only the places whose
 * digit changed, from the matching image into m_shown. build accepts the layout only when no two
 * inking places overlap, and it checks the result by comparing a composed mixed-digit text with
 * the same text drawn whole. usable() reports that outcome.
 */
#include "link/shell/widgets/tickcells.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace vorlink {
namespace {

// copyPlace computes byte offsets at 4 bytes per pixel, so build rejects any background that is
// not 32 bits deep.
constexpr int kBytesPerPixel = 4;

// An inclusive column range, empty by default; add takes the union hull, so {3,5} added to {8,9}
// gives {3,9}, gap included.
struct Columns {
    int left = 0;
    int right = -1; // right < left: none

    bool empty() const { return right < left; }
    void add(const Columns& other)
    {
        if (other.empty())
            return;
        left = empty() ? other.left : std::min(left, other.left);
        right = empty() ? other.right : std::max(right, other.right);
    }
};

// The device-pixel columns one glyph of the run inks in its place, drawn alone.
Columns inkColumns(const QImage& like, const TickCells::Glyphs& glyphs, qsizetype index, quint32 glyph)
{
    // The glyph is drawn alone on a transparent copy of the same size and pixel ratio, so only its
    // own alpha marks columns, counted in device pixels.
    QImage alone(like.size(), QImage::Format_ARGB32_Premultiplied);
    alone.setDevicePixelRatio(like.devicePixelRatio());
    alone.fill(Qt::transparent);
    QGlyphRun run = glyphs.run;
    run.setGlyphIndexes({glyph});
    run.setPositions({glyphs.run.positions()[index]});
    {
        QPainter painter(&alone);
        painter.setPen(glyphs.colour);
        painter.drawGlyphRun(glyphs.origin, run);
    }
    Columns ink;
    for (int y = 0; y < alone.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(alone.constScanLine(y));
        for (int x = 0; x < alone.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                ink.add({x, x});
        }
    }
    return ink;
}

} // namespace

bool TickCells::isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString TickCells::withDigit(const QString& text, int digit)
{
    // For example, withDigit("00:00", 7) gives "77:77"; digit is assumed to be 0..9.
    QString out = text;
    for (QChar& c : out) {
        if (isDigit(c))
            c = QChar(u'0' + digit);
    }
    return out;
}

void TickCells::drawText(QPainter& painter, const Glyphs& glyphs, const QString& text)
{
    // text must match the run glyph for glyph; only the glyph indexes of digits are swapped, and
    // the positions stay as laid out.
    QGlyphRun run = glyphs.run;
    QList<quint32> indexes = run.glyphIndexes();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text[i]))
            indexes[i] = glyphs.digits[text[i].unicode() - u'0'];
    }
    run.setGlyphIndexes(indexes);
    painter.setPen(glyphs.colour);
    painter.drawGlyphRun(glyphs.origin, run);
}

void TickCells::clear()
{
    m_built = false;
    m_usable = false;
    m_allDigits = {};
    m_places.clear();
    m_shown = QImage();
    m_shownText.clear();
}

bool TickCells::build(const QImage& background, const QString& shape, const Glyphs& glyphs)
{
    clear();
    // Marked built even when it fails, so a caller checking built() does not rebuild on every
    // paint.
    m_built = true;
    const QList<quint32> runGlyphs = glyphs.run.glyphIndexes();
    // Rejects a background that is not 32-bit, an empty shape, and glyph or position counts that
    // differ from the shape's length.
    if (background.depth() != kBytesPerPixel * 8 || shape.isEmpty() || runGlyphs.size() != shape.size()
        || glyphs.run.positions().size() != shape.size())
        return false;
    // The columns each place inks with any of its glyphs; left to right, no two
    // places may share one.
    Columns previous;
    for (qsizetype i = 0; i < shape.size(); ++i) {
        Columns ink;
        // A digit place takes the union of all ten digits' ink; for example if '1' inks 5..7 and
        // '8' inks 3..9, the place covers 3..9.
        if (isDigit(shape[i])) {
            for (const quint32 digit : glyphs.digits)
                ink.add(inkColumns(background, glyphs, i, digit));
        } else {
            ink = inkColumns(background, glyphs, i, runGlyphs[i]);
        }
        // Places with no ink, such as spaces, are skipped and do not block their neighbours.
        if (ink.empty())
            continue;
        if (!previous.empty() && ink.left <= previous.right)
            return false;
        previous = ink;
        if (isDigit(shape[i]))
            m_places.append({i, ink.left, ink.right});
    }
    for (int digit = 0; digit < kDigits; ++digit) {
        m_allDigits[size_t(digit)] = background.copy();
        QPainter painter(&m_allDigits[size_t(digit)]);
        drawText(painter, glyphs, withDigit(shape, digit));
    }
    m_shown = m_allDigits[0];
    m_shownText = withDigit(shape, 0);
    // Once: a text with another digit in each place, put together and drawn whole.
    QString mixed = shape;
    // The step of 3 gives 1,4,7,0,3,6,9,2,5,8 across places, so "00:00:00" becomes "14:70:36" and
    // neighbouring places differ.
    int next = 1;
    for (QChar& c : mixed) {
        if (isDigit(c)) {
            c = QChar(u'0' + next);
            next = (next + 3) % kDigits;
        }
    }
    QImage whole = background.copy();
    {
        QPainter painter(&whole);
        drawText(painter, glyphs, mixed);
    }
    // compose starts from the all-zero image and must match the whole drawing pixel for pixel.
    m_usable = compose(mixed) == whole;
    return m_usable;
}

const QImage& TickCells::compose(const QString& text)
{
    for (const Place& place : std::as_const(m_places)) {
        const QChar digit = text[place.index];
        // Only places whose digit differs from the shown text are copied; text must have the built
        // shape.
        if (digit != m_shownText[place.index])
            copyPlace(place, digit.unicode() - u'0');
    }
    m_shownText = text;
    return m_shown;
}

void TickCells::copyPlace(const Place& place, int digit)
{
    const QImage& from = m_allDigits[size_t(digit)];
    // For example, a place with columns 12..15 starts at byte 48 of each scan line and copies 16
    // bytes.
    const qsizetype offset = qsizetype(place.left) * kBytesPerPixel;
    const size_t bytes = size_t(place.right - place.left + 1) * kBytesPerPixel;
    for (int y = 0; y < m_shown.height(); ++y)
        std::memcpy(m_shown.scanLine(y) + offset, from.constScanLine(y) + offset, bytes);
}

} // namespace vorlink
