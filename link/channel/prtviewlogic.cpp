/*
 * Keeps the journal view's state apart from painting. PrepareLines picks either the journal's
 * shown lines or a cached copy without information entries. The selection, Search and
 * GetSelectedText all use line indexes into that list, and the scroll helpers work on its line
 * count. The selection is one range of indexes: MouseDown, MouseMove and MouseUp build it in that
 * order, and SetShowInfo clears it because switching lists changes the indexes. Lines carry kind
 * bytes that mark whose text follows, and GetSelectedText and SplitPaneRows filter on them.
 */
#include "link/channel/prtviewlogic.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "platform/codepage.h"

#include <algorithm>

namespace vorlink {
namespace {

// Kind bytes run from 1 to 8 inclusive; each one marks the kind of the text after it, until the
// next one.
constexpr char kFirstKindByte = 0x01;
constexpr char kLastKindByte = 0x08;

bool isKindByte(char c)
{
    return c >= kFirstKindByte && c <= kLastKindByte;
}

QByteArray joinWithCrLf(const QList<QByteArray>& lines)
{
    return TProtocol::JoinLines(lines);
}

} // namespace

PrtViewLogic::PrtViewLogic(TProtocol& journal)
    : m_journal(journal)
{
}

bool PrtViewLogic::SetShowInfo(bool on)
{
    if (on == m_showInfo)
        return false;
    m_showInfo = on;
    ClearSelection();
    return true;
}

QList<QByteArray> PrtViewLogic::WithoutInfoEntries(const QList<QByteArray>& lines)
{
    const QByteArray text = joinWithCrLf(lines);
    QByteArray out;
    out.reserve(text.size());
    bool skipping = false;
    char kind = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == kJournalInfo) {
            skipping = true;
            continue;
        }
        const bool endsSkip = c == kJournalReceived || c == kJournalSent || c == kJournalError || c == kJournalSilverLineText
            || c == kJournalFuchsiaLineText;
        if (skipping && !endsSkip)
            continue;
        skipping = false;
        if (endsSkip)
            kind = c;
        out.append(c);
        if (c == kLfStandIn) {
            out.append('\n');
            if (kind)
                out.append(kind);
        }
    }
    return TProtocol::SplitLines(out);
}

// The returned reference points into this object or into the journal. The derived list is rebuilt
// when the journal reports a change, or when the last call returned the journal's own lines. The
// change flag is cleared only here, so changes made while info entries were shown still cause a
// rebuild later.
const QList<QByteArray>& PrtViewLogic::PrepareLines()
{
    if (m_showInfo) {
        m_viewLines = &m_journal.ShownLines();
        return *m_viewLines;
    }
    if (m_journal.Changed() || m_viewLines != &m_derivedLines) {
        m_derivedLines = WithoutInfoEntries(m_journal.ShownLines());
        m_journal.ClearChanged();
    }
    m_viewLines = &m_derivedLines;
    return *m_viewLines;
}

// Example: 100 lines, a page of 20 and position 95 give maximum 80, page step 20 and position 80;
// 10 lines give maximum 0 and page step 0.
PrtViewLogic::ScrollRange PrtViewLogic::UpdateScrollRange(int lineCount, int pageLines, int position)
{
    ScrollRange range;
    range.maximum = std::max(0, lineCount - pageLines);
    range.pageStep = lineCount > pageLines ? pageLines : 0;
    range.position = std::clamp(position, 0, range.maximum);
    return range;
}

int PrtViewLogic::BottomLine(int lineCount, int position, int maximum)
{
    return lineCount + position - maximum - 1;
}

void PrtViewLogic::MouseDown(int line)
{
    // In split mode a press starts no selection; otherwise the range starts as the single pressed
    // line.
    if (m_split)
        return;
    m_selecting = true;
    m_moved = false;
    m_selStart = m_selEnd = line;
}

void PrtViewLogic::MouseMove(int line)
{
    if (!m_selecting)
        return;
    // Any drag counts, also one within the pressed line: that selects the line.
    m_moved = true;
    // The range only grows downward: a pointer above the start leaves the end where it was.
    if (line >= m_selStart)
        m_selEnd = line;
}

void PrtViewLogic::MouseUp(int line)
{
    if (!m_selecting)
        return;
    m_selecting = false;
    if (!m_moved || line < m_selStart)
        ClearSelection();
    else
        m_selEnd = line;
}

bool PrtViewLogic::IsSelected(int line) const
{
    return HasSelection() && line >= m_selStart && line <= m_selEnd;
}

void PrtViewLogic::ClearSelection()
{
    m_selStart = m_selEnd = -1;
}

int PrtViewLogic::Search(const QString& text, int scrollPosition)
{
    // The window text is turned into the journal's bytes so that the search can compare bytes
    // directly.
    const QByteArray searchedText = AnsiToOem(platform::fromUnicode(text, platform::CodePage::Cp1251));
    const QList<QByteArray>& lines = PrepareLines();
    // With a selection the search starts below its start line, so repeated calls step forward from
    // match to match. Without one it starts at the scroll position. A miss leaves the selection as
    // it was.
    const int from = HasSelection() ? m_selStart + 1 : scrollPosition;
    for (int i = std::max(0, from); i < lines.size(); ++i) {
        if (lines[i].contains(searchedText)) {
            m_selStart = m_selEnd = i;
            return i;
        }
    }
    return -1;
}

QByteArray PrtViewLogic::GetSelectedText(int filter, bool keepMarkers)
{
    const QList<QByteArray>& lines = PrepareLines();
    QByteArray text;
    // Without a selection every prepared line is taken, joined. With one, the range runs from the
    // start to the end clamped to the last line. Information lines get CRLF on both sides, and the
    // other lines are simply concatenated.
    if (!HasSelection()) {
        text = joinWithCrLf(lines);
    } else {
        const int last = std::min<int>(m_selEnd, lines.size() - 1);
        for (int i = std::max(0, m_selStart); i <= last; ++i) {
            const QByteArray& line = lines[i];
            if (line.startsWith(char(kJournalInfo)))
                text += "\r\n" + line + "\r\n";
            else
                text += line;
        }
        // The exchanged text gets back its own line breaks.
        text.replace(kLfStandIn, '\n');
        text.replace(kCrStandIn, '\r');
    }
    if (!keepMarkers)
        text = StripShiftMarkers(text);

    // Kind bytes are removed. Any other character is kept when filter is kAllText or equals the
    // last kind byte seen, compared by value; text before any kind byte counts as kind 0.
    QByteArray out;
    out.reserve(text.size());
    char kind = 0;
    for (const char c : text) {
        if (isKindByte(c)) {
            kind = c;
            continue;
        }
        if (filter == kAllText || kind == filter)
            out.append(c);
    }
    return out;
}

QString PrtViewLogic::SelectedWindowText(int filter, bool keepMarkers)
{
    return platform::toUnicode(OemToAnsi(GetSelectedText(filter, keepMarkers)), platform::CodePage::Cp1251);
}

QList<QByteArray> PrtViewLogic::SplitPaneRows(const QList<QByteArray>& lines, int lastLine, char kind, int rows,
                                              bool showRegisters)
{
    QList<QByteArray> result;
    if (rows <= 0)
        return result;
    // Gather this kind's text backwards only as far as the pane can show.
    QByteArray stream;
    const qsizetype enough = qsizetype(rows + 1) * kSplitRowWidth;
    for (int i = std::min<int>(lastLine, lines.size() - 1); i >= 0; --i) {
        QByteArray piece;
        char current = 0;
        for (const char c : lines[i]) {
            if (isKindByte(c))
                current = c;
            else if (current == kind)
                piece.append(c);
        }
        stream.prepend(piece);
        if (stream.count(kLfStandIn) > rows || stream.size() > enough)
            break;
    }

    const QList<QByteArray> pieces = stream.split(kLfStandIn);
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        QByteArray piece = pieces[p];
        if (p + 1 < pieces.size())
            piece.append(kLfStandIn);
        if (!showRegisters)
            piece = StripAllMarkers(piece);
        if (piece.isEmpty()) {
            result.append(QByteArray());
            continue;
        }
        for (qsizetype at = 0; at < piece.size(); at += kSplitRowWidth)
            result.append(piece.mid(at, kSplitRowWidth));
    }
    if (result.size() > rows)
        result = result.mid(result.size() - rows);
    return result;
}

} // namespace vorlink
