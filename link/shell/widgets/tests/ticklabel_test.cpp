#include "link/shell/widgets/ticklabel.h"

#include <QBackingStore>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

QImage storePixels(QWidget& widget)
{
    const auto* store = static_cast<const QImage*>(widget.backingStore()->paintDevice());
    const qreal ratio = store->devicePixelRatio();
    return store->copy(
        QRect(QPointF(widget.mapTo(widget.window(), QPoint()) * ratio).toPoint(), QSizeF(widget.size() * ratio).toSize()));
}

struct Shown {
    const char* name;
    Qt::Alignment alignment;
    bool bold;
    QStringList texts; // one after another in the same label
    bool fromGlyphs;
};

} // namespace

// Each text the tick writes looks exactly as a label draws it as plain text, and the clock's,
// counters' and countdowns' texts are drawn from glyphs laid out once for their
// shape (a label lays each new text out and shapes it again), and then put
// together from the pixels of each digit in each place (drawing blends every
// glyph again).
TEST(TickLabel, DrawsEachTextAsALabelDoes)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Shown cases[] = {
        {"clock", left, true, {"10:59:58", "10:59:59", "11:00:00", "23:17:46"}, true},
        {"counter", left, true, {"000", "061", "999"}, true},
        {"bytes", left, true, {"00000000", "0000003A", "00000FF9"}, true},
        {"keep-alive", left, false, {"3", "*", "", "1"}, true},
        {"right", Qt::AlignRight | Qt::AlignVCenter, false, {"005", "014"}, true},
        {"centred", Qt::AlignCenter, false, {"1:05", "12:40"}, true},
        {"letters", Qt::AlignTop | Qt::AlignLeft, true, {"ЖДЕМ 10", "ЖДЕМ 09"}, true},
        // A tick's text shows as typed, never as markup.
        {"markup", left, false, {"<b>5</b>", "<i>6</i>"}, true},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setAutoFillBackground(true);
        auto* tick = new TickLabel(QString(), &window);
        auto* plain = new QLabel(&window);
        plain->setTextFormat(Qt::PlainText);
        int top = 10;
        for (QLabel* label : {static_cast<QLabel*>(tick), plain}) {
            QFont font = label->font();
            font.setBold(c.bold);
            label->setFont(font);
            label->setAlignment(c.alignment);
            label->setFixedSize(120, 24);
            label->move(10, top);
            top += 40;
        }
        window.resize(140, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const QString& text : c.texts) {
            SCOPED_TRACE(text.toStdString());
            tick->setTickText(text);
            plain->setText(text);
            tick->repaint();
            plain->repaint();
            EXPECT_TRUE(storePixels(*tick) == storePixels(*plain));
            // Over the background kept from the first paint.
            const TickLabel::Drawing expected = !c.fromGlyphs ? TickLabel::Drawing::AsLabel
                : text.isEmpty()                              ? TickLabel::Drawing::FromGlyphs
                                                              : TickLabel::Drawing::FromCells;
            EXPECT_EQ(int(tick->drawing()), int(expected));
        }
    }
}
