/*
 * Prints a text in the caller's font, wrapping each line at the page width with QTextLayout and
 * starting a new page when the next line would cross the bottom. The text is split into paragraphs
 * at any line ending, and each paragraph is laid out on its own. A running y tracks the place on
 * the current page, and pageCount counts the pages opened. TargetPrinter supplies the printer and,
 * at the end, finish; pages is reported only when the whole job succeeded.
 */
#include "platform/printing/widgets/wrappedtextprinter.h"

#include "platform/printing/widgets/targetprinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {

TextPrintResult PrintWrappedText(const QString& text, const QFont& font, const TextPrintTarget& target, QString* error,
                                 int* pages)
{
    // Zeroed first, so every failure return leaves pages at 0.
    if (pages)
        *pages = 0;
    TargetPrinter chosen(target);
    QPrinter* printer = chosen.get();
    if (!printer) {
        if (error)
            *error = chosen.error();
        return chosen.error().isEmpty() ? TextPrintResult::NoPrinter : TextPrintResult::Failed;
    }
    const auto failed = [&](const QString& reason) {
        printer->abort();
        if (error)
            *error = reason;
        return TextPrintResult::Failed;
    };
    QPainter painter;
    if (!painter.begin(printer))
        return failed(QStringLiteral("the printer cannot start a document"));
    // Fonts are measured at the printer's resolution, not the screen's.
    const QFont printFont(font, printer);
    painter.setFont(printFont);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QFontMetricsF metrics(printFont, printer);
    const qreal lineHeight = metrics.height();
    // Starts at 1 because beginning the painter opens the first page.
    int pageCount = 1;
    qreal y = 0;
    // The alternation tries CR LF first, so "a\r\nb" gives ["a", "b"] rather than an empty
    // paragraph between them.
    const QStringList paragraphs = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, printFont, printer);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<QTextLine> lines;
        // createLine returns an invalid line once the paragraph is used up. Every line gets the
        // full printable width, and its vertical place is given only when it is drawn.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(page.width());
            lines.push_back(line);
        }
        layout.endLayout();
        const int count = std::max<int>(1, int(lines.size())); // an empty line still takes its height
        for (int i = 0; i < count; ++i) {
            // With a page height of 1000 and a line height of 50, a line at y = 950 still fits,
            // and one at y = 1000 starts a new page. The y > 0 test keeps a line taller than the
            // page from producing endless empty pages.
            if (y + lineHeight > page.height() && y > 0) {
                if (!printer->newPage())
                    return failed(QStringLiteral("the printer cannot start page ") + QString::number(pageCount + 1));
                ++pageCount;
                y = 0;
            }
            // The extra pass made for an empty paragraph draws nothing but still moves y down.
            if (i < int(lines.size()))
                lines[std::size_t(i)].draw(&painter, QPointF(0, y));
            y += lineHeight;
        }
    }
    if (!painter.end())
        return failed(QStringLiteral("the printer did not finish the document"));
    // A failed finish leaves pages at 0 and error set by finish.
    if (!chosen.finish(error))
        return TextPrintResult::Failed;
    if (pages)
        *pages = pageCount;
    return TextPrintResult::Printed;
}

} // namespace platform
