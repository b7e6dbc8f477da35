#pragma once

#include "link/channel/journalview.h"
#include "link/channel/prtviewlogic.h"

#include <QByteArray>
#include <QWidget>

class QScrollBar;

namespace vorlink {

class TProtocol;

// The painted exchange journal of the journal tab: lines in the colours of
// their kinds, following the end of the journal, with selection, search, copy
// and the "Инфо", "Регистры" and "Разделить" switches.
class TPrtWindow : public QWidget, public JournalView {
public:
    static constexpr int kScrollBarWidth = 20;

    explicit TPrtWindow(TProtocol& journal, QWidget* parent = nullptr);
    ~TPrtWindow() override;

    void SetShowRegisters(bool on);
    void SetShowInfo(bool on);
    void SetSplit(bool on);
    bool HasSelection() const { return m_logic.HasSelection(); }
    void SetFont(const QFont& font);

    void Refresh() override;
    void LinesAdded() override;
    void RepaintLastLine() override;
    void ScrollToEnd() override;

    // Window text; selects and shows the next line that holds it.
    void Search(const QString& text);
    QByteArray GetSelectedText(int filter, bool keepMarkers);
    void CopyToClipboard(int filter, bool keepMarkers);

    PrtViewLogic& Logic() { return m_logic; }
    QScrollBar* ScrollBar() const { return m_scrollBar; }
    int ScrollPosition() const;
    int ScrollMaximum() const;
    int PageLines() const;
    // The whole text of the line at that height of the view when it is wider than
    // the view (shown as its tool tip); empty when it shows whole.
    QString CutLineAt(int y);

private:
    class PaintBox;
    friend class PaintBox;

    void UpdateScrollRange();
    // After lines were added: moves the rows already painted up as the view
    // follows the end and repaints the new rows and the one that was last (its
    // cursor); false when the whole view must be painted again.
    bool PaintOnlyNewRows(int oldLineCount, int oldPosition, int oldMaximum);
    // Whether the view follows the end of the journal: true until the operator
    // scrolls away from the end, and again once they scroll back to it.
    bool AtEnd() const;
    // Paints what lies in dirty; rows outside it are not drawn at all.
    void Paint(QPainter& painter, const QRect& dirty);
    void PaintSplit(QPainter& painter, const QList<QByteArray>& lines);
    int DrawLine(QPainter& painter, const QByteArray& line, int y, bool selected);
    int LineAt(int y) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    PrtViewLogic m_logic;
    PaintBox* m_paintBox;
    QScrollBar* m_scrollBar;
    int m_lineHeight = 1;
    bool m_following = true;
    bool m_movingScroll = false;
    bool m_addingLines = false;     // the view decides itself what to repaint
    int m_lineCount = 0;            // as the scroll range was last worked out for
    bool m_errorBackground = false; // as last painted
};

} // namespace vorlink
