#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vorlink {

class TProtocol;

// What the journal view shows and selects, apart from painting: the lines for
// the "Инфо" switch, the scroll range, the mouse selection, the search, the
// selected text and the rows of the split panes.
class PrtViewLogic {
public:
    // Filters of GetSelectedText.
    enum Filter { kAllText = 0, kReceivedOnly = 1, kSentOnly = 2 };
    // Characters per row of a split pane.
    static constexpr int kSplitRowWidth = 69;

    explicit PrtViewLogic(TProtocol& journal);

    TProtocol& Journal() const { return m_journal; }

    bool ShowInfo() const { return m_showInfo; }
    // True when the value changed (the selection is then cleared).
    bool SetShowInfo(bool on);
    bool ShowRegisters() const { return m_showRegisters; }
    void SetShowRegisters(bool on) { m_showRegisters = on; }
    bool Split() const { return m_split; }
    void SetSplit(bool on) { m_split = on; }

    // The lines to show: the journal's, or without its information entries.
    const QList<QByteArray>& PrepareLines();
    static QList<QByteArray> WithoutInfoEntries(const QList<QByteArray>& lines);

    // Scroll range over the prepared lines for a page of pageLines rows.
    struct ScrollRange {
        int maximum = 0;
        int pageStep = 0;
        int position = 0;
    };
    static ScrollRange UpdateScrollRange(int lineCount, int pageLines, int position);
    // Index of the line drawn in the bottom row when the view is not at the top.
    static int BottomLine(int lineCount, int position, int maximum);

    // Mouse selection over line indexes (pointer row + scroll position).
    void MouseDown(int line);
    void MouseMove(int line);
    void MouseUp(int line);
    bool Selecting() const { return m_selecting; }
    bool HasSelection() const { return m_selStart != -1; }
    int SelectionStart() const { return m_selStart; }
    int SelectionEnd() const { return m_selEnd; }
    bool IsSelected(int line) const;
    void ClearSelection();

    // Window text; the index of the line found (now selected), or -1.
    int Search(const QString& text, int scrollPosition);

    // Code page 866 text of the selection, or of every shown line without one.
    QByteArray GetSelectedText(int filter, bool keepMarkers);
    // The same in window text, as the clipboard takes it.
    QString SelectedWindowText(int filter, bool keepMarkers);

    // The newest rows of one kind's text up to the line lastLine, oldest first.
    static QList<QByteArray> SplitPaneRows(const QList<QByteArray>& lines, int lastLine, char kind, int rows, bool showRegisters);

private:
    TProtocol& m_journal;
    QList<QByteArray> m_derivedLines;
    const QList<QByteArray>* m_viewLines = nullptr;
    bool m_showInfo = true;
    bool m_showRegisters = false;
    bool m_split = false;
    bool m_selecting = false;
    bool m_moved = false;
    int m_selStart = -1;
    int m_selEnd = -1;
};

} // namespace vorlink
