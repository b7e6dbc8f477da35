#include "workstation/maintenance/journalviewer.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbshell.h"

namespace workstation {

unsigned rgbFromStoredColour(unsigned stored)
{
    const unsigned red = stored & 0xFF;
    const unsigned green = (stored >> 8) & 0xFF;
    const unsigned blue = (stored >> 16) & 0xFF;
    return (red << 16) | (green << 8) | blue;
}

void RecordColours::clear()
{
    m_loaded = false;
    m_colours.clear();
}

void RecordColours::add(int recordType, unsigned storedColour)
{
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
    , m_view(&connection)
    , m_lookup(&connection)
{
}

void JournalViewer::Create()
{
    LoadModules();
    LoadRecordTypes();
    ResetSearch();
    BuildView({}, {});
    FillDays();
}

void JournalViewer::LoadModules()
{
    m_modules.clear();
    if (DbExecSQL(&m_lookup, journalModulesSql(m_mainDatabase), 1, 0) != 0)
        return;
    int position = 0;
    for (m_lookup.first(); !m_lookup.eof(); m_lookup.next()) {
        ++position;
        bool numeric = false;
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

void JournalViewer::FillDays()
{
    m_days.clear();
    if (DbExecSQL(&m_lookup, journalDayListSql(m_journalDatabase), 1, 0) != 0)
        return;
    for (m_lookup.first(); !m_lookup.eof(); m_lookup.next())
        m_days << m_lookup.value(0);
    m_lookup.close();
}

bool JournalViewer::BuildView(const QStringList& days, const JournalFilter& filter)
{
    const QString sql = journalViewSql(m_mainDatabase, m_journalDatabase, days, filter);
    if (sql.isEmpty())
        return true;
    if (DbExecSQL(&m_view, sql, 1, 0) != 0)
        return false;
    m_view.last();
    return true;
}

void JournalViewer::Refresh(const QStringList& days, const JournalFilter& filter)
{
    if (m_view.active()) {
        try {
            m_view.refresh();
        } catch (const std::exception&) {
            // The grid keeps what it showed; the next tick tries again.
        }
    } else {
        BuildView(days, filter);
    }
}

void JournalViewer::Search(const QString& text, const std::function<bool()>& askRestart, const std::function<void()>& wholeSeen)
{
    const int count = m_view.recordCount();
    if (count == 0 || text.isEmpty())
        return;
    const int pressedAt = m_view.recNo();
    if (m_searchCaption == kFind || m_searchStart < 1 || m_searchStart > count)
        m_searchStart = pressedAt;
    const int contentField = m_view.fieldIndex(QStringLiteral("content"));
    int row = pressedAt;
    for (;;) {
        ++row;
        if (row > count) {
            if (!askRestart()) {
                m_view.setRecNo(pressedAt);
                return;
            }
            row = 1;
        }
        if (row == m_searchStart) {
            m_searchCaption = kFind;
            m_view.setRecNo(pressedAt);
            wholeSeen();
            return;
        }
        if (m_view.valueAt(row - 1, contentField).contains(text, Qt::CaseSensitive)) {
            m_view.setRecNo(row);
            m_searchCaption = kNext;
            return;
        }
    }
}

} // namespace workstation
