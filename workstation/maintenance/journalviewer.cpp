/*
 * Holds the journal viewer's state apart from any window. It reads the module list, the
 * record-type colours and the list of day tables through one shared lookup query, opens a paged
 * view over the chosen days, and walks that view's rows for a text. Create runs the loads in order
 * and leaves the view closed until days are chosen. Refresh either builds the view or counts it
 * again, and when that fails it lists the days again and reopens over those still there. Search
 * keeps its start row and caption between presses, so a repeated press goes on from the last find
 * toward where the search began.
 */
#include "workstation/maintenance/journalviewer.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbshell.h"

namespace workstation {

// Swaps the low and high bytes and drops the top byte: stored 0x00336699 gives red 0x99, green
// 0x66 and blue 0x33, returned as 0x996633.
unsigned rgbFromStoredColour(unsigned stored)
{
    const unsigned red = stored & 0xFF;
    const unsigned green = (stored >> 8) & 0xFF;
    const unsigned blue = (stored >> 16) & 0xFF;
    return (red << 16) | (green << 8) | blue;
}

void RecordColours::clear()
{
    // Back to not loaded, so loaded() stays false until add() is called again, even when a later
    // load finds no rows.
    m_loaded = false;
    m_colours.clear();
}

void RecordColours::add(int recordType, unsigned storedColour)
{
    // A single row marks the colours as loaded; a second add for the same type overwrites the
    // first colour.
    m_loaded = true;
    m_colours[recordType] = rgbFromStoredColour(storedColour);
}

unsigned RecordColours::background() const
{
    const auto it = m_colours.find(kBackgroundType);
    return it == m_colours.end() ? kGrey : it->second;
}

std::optional<unsigned> RecordColours::text(int recordType) const
{
    // The background type never yields a text colour, even when it has a row.
    if (recordType == kBackgroundType)
        return std::nullopt;
    const auto it = m_colours.find(recordType);
    if (it == m_colours.end())
        return std::nullopt;
    return it->second;
}

JournalViewer::JournalViewer(DbConnection& connection, QString mainDatabase, QString journalDatabase)
    : m_connection(connection)
    , m_mainDatabase(std::move(mainDatabase))
    , m_journalDatabase(std::move(journalDatabase))
    , m_view(connection, m_mainDatabase, m_journalDatabase)
    , m_lookup(&connection)
{
}

void JournalViewer::Create()
{
    LoadModules();
    LoadRecordTypes();
    // Resetting before the first view makes the first press a fresh search; BuildView with no days
    // only clears LastError and opens nothing.
    ResetSearch();
    BuildView({}, {});
    (void)FillDays(); // no list: the window opens with none
}

void JournalViewer::LoadModules()
{
    // Cleared before the query, so a failed query leaves an empty list and not the previous one.
    m_modules.clear();
    if (DbExecSQL(&m_lookup, journalModulesSql(m_mainDatabase), 1, 0) != 0)
        return;
    int position = 0;
    for (m_lookup.first(); !m_lookup.eof(); m_lookup.next()) {
        ++position;
        bool numeric = false;
        // An id that does not convert to a number is replaced by the row's 1-based position: a
        // third row with id "x" gets id 3.
        const int id = m_lookup.value(QStringLiteral("id")).toInt(&numeric);
        m_modules.push_back({numeric ? id : position, m_lookup.value(QStringLiteral("name"))});
    }
    m_lookup.close();
}

void JournalViewer::LoadRecordTypes()
{
    m_colours.clear();
    if (DbExecSQL(&m_lookup, journalRecordTypesSql(m_journalDatabase), 1, 0) != 0)
        return;
    for (m_lookup.first(); !m_lookup.eof(); m_lookup.next())
        m_colours.add(m_lookup.value(QStringLiteral("id")).toInt(), m_lookup.value(QStringLiteral("color")).toUInt());
    m_lookup.close();
}

bool JournalViewer::FillDays()
{
    // A list that cannot be read keeps the days listed before: a server gone for a
    // moment empties nothing.
    if (DbExecSQL(&m_lookup, journalDayListSql(m_journalDatabase), 1, 0) != 0)
        return false;
    // Cleared only once the query has succeeded; each row's first column is one day table's name.
    m_days.clear();
    for (m_lookup.first(); !m_lookup.eof(); m_lookup.next())
        m_days << m_lookup.value(0);
    m_lookup.close();
    return true;
}

bool JournalViewer::BuildView(const QStringList& days, const JournalFilter& filter)
{
    // Cleared on every call, so an empty day list succeeds and also wipes an earlier failure,
    // while the view stays as it was.
    m_lastError.clear();
    if (days.isEmpty())
        return true;
    if (m_view.open(days, filter))
        return true;
    m_lastError = m_view.lastError();
    return false;
}

bool JournalViewer::Refresh(const QStringList& days, const JournalFilter& filter)
{
    // A view that is not active is built with the same arguments instead of refreshed.
    if (!m_view.active())
        return BuildView(days, filter);
    if (m_view.refresh())
        return true;
    // A day table dropped while it is viewed fails every count: the days are listed
    // anew and the view opened over those still there. The failure is told either way.
    const QString failure = m_view.lastError();
    // When the day list itself cannot be read, the view is left untouched and only the refresh
    // failure is reported.
    if (FillDays()) {
        QStringList remaining;
        for (const QString& day : days)
            if (m_days.contains(day))
                remaining << day;
        // The view is reopened only when a chosen day has gone. For example, with days A, B and C
        // and B dropped, it reopens over A and C. The reopen's own result is ignored.
        if (remaining.size() != days.size())
            (void)m_view.open(remaining, filter);
    }
    // The failure was taken before the reopen, because a reopen can replace the view's own
    // lastError.
    m_lastError = failure;
    return false;
}

void JournalViewer::Search(const QString& text, const std::function<bool()>& askRestart, const std::function<void()>& wholeSeen,
                           const std::function<bool(int reached, int count)>& goOn)
{
    const int count = m_view.recordCount();
    // An empty view or an empty text does nothing, and the caption and start row stay as they
    // were.
    if (count == 0 || text.isEmpty())
        return;
    const int pressedAt = m_view.recNo();
    // A fresh search (caption kFind), or a stored start outside 1..count, takes the current row as
    // the place the search began. Otherwise the start from the earlier press is kept, so a kNext
    // press keeps circling toward it.
    if (m_searchCaption == kFind || m_searchStart < 1 || m_searchStart > count)
        m_searchStart = pressedAt;
    // Rows are tested from the one after the current, round past the last once
    // the operator agrees, up to the row the search started from, never itself.
    // Each statement walks a bounded step of the order's index; after every
    // SearchRowsPerAsk() rows without a find the operator may stop the search.
    enum class Outcome { Found, None, Stopped };
    int row = 0;
    // Walks the rows after `after` up to `last`, m_searchRowsPerAsk at a time. A positive step.row
    // is a find, and a reached row at or past `last` ends with none. Between steps goOn may stop
    // the walk; without goOn it never stops.
    const auto seek = [&](int after, int last) {
        for (;;) {
            const JournalPages::Found step = m_view.findContentFrom(after, last, text, m_searchRowsPerAsk);
            if (step.row > 0) {
                row = step.row;
                return Outcome::Found;
            }
            if (step.reached >= last)
                return Outcome::None;
            if (goOn && !goOn(step.reached, count))
                return Outcome::Stopped;
            after = step.reached;
        }
    };
    // Moves to the found row and switches the caption to kNext, so the next press keeps
    // m_searchStart.
    const auto found = [&] {
        m_view.setRecNo(row);
        m_searchCaption = kNext;
    };
    // Back at the start, the view returns to the row the press began on and the caption resets, so
    // the next press starts afresh.
    const auto cameRound = [&] {
        m_searchCaption = kFind;
        m_view.setRecNo(pressedAt);
        wholeSeen();
    };
    // A stopped or declined search returns to the pressed row but keeps the caption and start, so
    // pressing again resumes.
    const auto stopped = [&] { m_view.setRecNo(pressedAt); };
    // The start lies after the current row, as after a wrap: with start 50 and current row 10,
    // only rows 11..49 remain, and the end is never passed.
    if (m_searchStart > pressedAt) {
        switch (seek(pressedAt, m_searchStart - 1)) {
        case Outcome::Found:
            return found();
        case Outcome::Stopped:
            return stopped();
        case Outcome::None:
            return cameRound();
        }
    }
    // Otherwise, the rows from after the current one to the last are tried first.
    switch (seek(pressedAt, count)) {
    case Outcome::Found:
        return found();
    case Outcome::Stopped:
        return stopped();
    case Outcome::None:
        break;
    }
    // Wrapping past the last row needs askRestart's agreement.
    if (!askRestart())
        return stopped();
    // Goes from the first row up to just before the start row, so the start row itself is never
    // tested.
    switch (seek(0, m_searchStart - 1)) {
    case Outcome::Found:
        return found();
    case Outcome::Stopped:
        return stopped();
    case Outcome::None:
        break;
    }
    cameRound();
}

} // namespace workstation
