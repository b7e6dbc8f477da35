/*
 * Serves the journal viewer's grid from one or more day tables, reading kPageRows rows at a time
 * and keeping at most kKeptPages pages, most recently used first. open and refresh fetch each
 * day's count, highest id and that id's stamp. number lays the days end to end, so dayOf finds a
 * view row's day by binary search over each day's first row. pageOf reads a missing page, seeking
 * from a held neighbour's edge key when that skips fewer rows, and remembers failed pages so the
 * grid does not retry them on every paint. refresh keeps the current record by its key, and
 * findContentFrom walks rows on the server in steps, each keyed from the last row of the step
 * before.
 */
#include "workstation/maintenance/journalpages.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/schemaupgrade.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/journal/journalline.h"

#include <algorithm>

namespace workstation {

// The connection is kept by reference and must outlive this object.
JournalPages::JournalPages(DbConnection& connection, QString mainDatabase, QString journalDatabase)
    : m_connection(connection)
    , m_mainDatabase(std::move(mainDatabase))
    , m_journalDatabase(std::move(journalDatabase))
{
}

// The count rows are matched to the days by position, one row per day in the days' order. Column 1
// is the count, column 2 the highest id and column 5 that row's stamp; a NULL reads as empty and
// so gives 0.
bool JournalPages::open(const QStringList& days, const JournalFilter& filter)
{
    std::vector<Day> counted;
    if (!days.isEmpty()) {
        // A day table made before the order had its index gets it now, once; should
        // that fail, the pages are still read, only slower.
        std::vector<WantedIndex> wanted;
        for (const QString& day : days) {
            if (!m_indexChecked.contains(day))
                wanted.push_back(
                    {m_journalDatabase, day, QLatin1String(kJournalOrderIndex), QLatin1String(kJournalOrderColumns)});
        }
        // The days are marked as checked only when no index failed to be added; after any failure,
        // every wanted day is tried again at the next opening.
        if (!wanted.empty() && AddMissingIndexes(m_connection, wanted).failed.isEmpty()) {
            for (const WantedIndex& index : wanted)
                m_indexChecked.insert(index.table);
        }
        try {
            const DbResult counts = m_connection.execute(journalDayCountsSql(m_journalDatabase, days, {}, filter));
            if (counts.rows.size() != std::size_t(days.size())) {
                m_lastError = QStringLiteral("Не все дни прочитаны");
                return false;
            }
            for (qsizetype i = 0; i < days.size(); ++i) {
                const auto& row = counts.rows.at(std::size_t(i));
                counted.push_back({days.at(i), row.at(1).value_or(QString()).toInt(), row.at(2).value_or(QString()).toLongLong(),
                                   row.at(5).value_or(QString()), 0});
            }
        } catch (const DbError& e) {
            m_lastError = e.message();
            return false;
        }
    }
    // The state is replaced only after every statement succeeded, which is why a failed opening
    // leaves the view as it was.
    m_days = std::move(counted);
    m_filter = filter;
    m_pages.clear();
    m_failedPages.clear();
    m_fields.clear();
    m_active = true;
    m_lastError.clear();
    number();
    // The current row is 1-based, so m_total makes the newest row current, and 0 means there is no
    // row.
    m_current = m_total;
    // The newest page is read now, so the grid's first picture needs no statement.
    if (m_total > 0)
        pageOf(m_total - 1);
    emit dataReset();
    emit currentRowChanged();
    return true;
}

bool JournalPages::refresh()
{
    // Refreshing before a successful opening fails.
    if (!m_active)
        return false;
    if (m_days.empty())
        return true;
    QStringList tables;
    QList<qint64> after;
    for (const Day& day : m_days) {
        tables << day.table;
        // Each day's stored highest id is passed in, so column 3 comes back as the count of rows
        // past it.
        after << day.maxId;
    }
    DbResult counts;
    try {
        counts = m_connection.execute(journalDayCountsSql(m_journalDatabase, tables, after, m_filter));
    } catch (const DbError& e) {
        m_lastError = e.message();
        return false;
    }
    if (counts.rows.size() != m_days.size()) {
        m_lastError = QStringLiteral("Не все дни прочитаны");
        return false;
    }
    m_lastError.clear();
    // Each tick may read a page that failed before once more.
    m_failedPages.clear();
    std::vector<Day> updated = m_days;
    std::vector<bool> changed(updated.size(), false);
    std::vector<bool> grew(updated.size(), false);
    for (std::size_t i = 0; i < updated.size(); ++i) {
        Day& day = updated[i];
        const auto& row = counts.rows[i];
        const int count = row.at(1).value_or(QString()).toInt();
        const qint64 maxId = row.at(2).value_or(QString()).toLongLong();
        const int above = row.at(3).value_or(QString()).toInt();
        // Rows deleted up to the stored id, or ids restarted below it or past it (the
        // table was emptied: another row has the stored id): the day is read anew, as
        // are late rows that sort among its own.
        const bool sameLast = day.maxId == 0 || row.at(4).value_or(QString()) == day.maxStamp;
        // Example: a stored count of 500 with a new count of 510 and 10 rows above gives 500, so
        // the day is kept and it grew. A new count of 505 with 10 above gives 495, so rows were
        // deleted and the whole day is read anew.
        const bool kept = count - above == day.count && maxId >= day.maxId && sameLast;
        changed[i] = !kept || above > 0;
        grew[i] = kept && above > 0;
        day.count = count;
        day.maxId = maxId;
        day.maxStamp = row.at(5).value_or(QString());
    }
    // When no day changed, the pages, the numbering and the current row all stay, and no signal is
    // sent.
    if (std::find(changed.begin(), changed.end(), true) == changed.end())
        return true;
    // The current record stays the one the operator was on, wherever it now sorts.
    const int currentDay = m_current > 0 ? dayOf(m_current - 1) : -1;
    const int currentInDay = currentDay >= 0 ? m_current - 1 - m_days[std::size_t(currentDay)].first : 0;
    const std::optional<JournalKey> currentKey = m_current > 0 ? keyAt(m_current - 1) : std::nullopt;
    // The old highest id is used only when the current day just grew; -1 makes placeOf count the
    // place anew.
    const qint64 grewFrom = currentDay >= 0 && grew[std::size_t(currentDay)] ? m_days[std::size_t(currentDay)].maxId : -1;
    for (std::size_t i = 0; i < updated.size(); ++i) {
        // Pages hold a day index and a page index within their day, not view rows, so the pages of
        // unchanged days stay valid after renumbering.
        if (changed[i])
            m_pages.remove_if([i](const Page& page) { return page.day == int(i); });
    }
    m_days = std::move(updated);
    number();
    m_current
        = currentDay >= 0 ? placeOf(currentDay, currentKey, currentInDay, changed[std::size_t(currentDay)], grewFrom) : m_total;
    emit dataReset();
    emit currentRowChanged();
    return true;
}

int JournalPages::placeOf(int dayIndex, const std::optional<JournalKey>& key, int inDay, bool dayChanged, qint64 grewFrom)
{
    const Day& day = m_days[std::size_t(dayIndex)];
    // With no key, an id of 0 or an unchanged day, the old place within the day is used as it is.
    if (dayChanged && key && key->id > 0) {
        try {
            if (grewFrom >= 0) {
                // Only the new rows, a range of the primary key, can have come before it.
                const DbResult before = m_connection.execute(
                    journalRowsAddedBeforeSql(m_journalDatabase, day.table, grewFrom, day.maxId, m_filter, *key));
                if (!before.rows.empty())
                    inDay += before.rows.front().at(0).value_or(QString()).toInt();
            } else {
                const DbResult place = m_connection.execute(
                    journalRowPlaceSql(m_journalDatabase, day.table, day.maxId, m_filter, *key, inDay, day.count));
                // Column 1 greater than 0 means the key was found, and column 0 is then its place.
                // On a failure, the error is kept and the old place is used.
                if (!place.rows.empty() && place.rows.front().at(1).value_or(QString()).toInt() > 0)
                    inDay = place.rows.front().at(0).value_or(QString()).toInt();
            }
        } catch (const DbError& e) {
            m_lastError = e.message();
        }
    }
    if (m_total == 0)
        return 0;
    // Example: with first at 1000, a count of 300 and inDay 350, the place is capped at 299,
    // giving row 1300, which is then clamped to 1..m_total.
    return std::clamp(day.first + std::min(inDay, std::max(day.count - 1, 0)) + 1, 1, m_total);
}

// Example: counts of 120, 0 and 80 give first rows of 0, 120 and 120, and a total of 200.
void JournalPages::number()
{
    int first = 0;
    for (Day& day : m_days) {
        day.first = first;
        first += day.count;
    }
    m_total = first;
}

int JournalPages::dayOf(int row) const
{
    // upper_bound finds the first day starting past the row, and the day before it holds the row.
    // For row 120 in that example, this skips the empty day and gives index 2; a negative row
    // gives -1.
    const auto after = std::upper_bound(m_days.begin(), m_days.end(), row, [](int r, const Day& day) { return r < day.first; });
    return int(after - m_days.begin()) - 1;
}

void JournalPages::setRecNo(int row)
{
    // The row is clamped to 1..m_total; an unchanged row sends no signal.
    const int bounded = m_total == 0 ? 0 : std::clamp(row, 1, m_total);
    if (bounded == m_current)
        return;
    m_current = bounded;
    emit currentRowChanged();
}

int JournalPages::fieldIndex(const QString& name) const
{
    // The field names come from the first page read, so asking before any read reads the current
    // row's page, or the first.
    if (m_fields.empty() && m_total > 0)
        pageOf(m_current > 0 ? m_current - 1 : 0);
    const auto at = std::find(m_fields.begin(), m_fields.end(), name);
    return at == m_fields.end() ? -1 : int(at - m_fields.begin());
}

QString JournalPages::valueAt(int row, int field) const
{
    if (row < 0 || row >= m_total || field < 0)
        return {};
    const Page* page = pageOf(row);
    if (!page)
        return {};
    const Day& day = m_days[std::size_t(page->day)];
    // A page can hold fewer rows than its day counted (rows deleted since), hence the bounds
    // check.
    const std::size_t inPage = std::size_t(row - day.first - page->index * kPageRows);
    if (inPage >= page->rows.size() || std::size_t(field) >= page->rows[inPage].size())
        return {};
    return page->rows[inPage][std::size_t(field)];
}

const JournalPages::Page* JournalPages::pageOf(int row) const
{
    const int dayIndex = dayOf(row);
    if (dayIndex < 0)
        return nullptr;
    const Day& day = m_days[std::size_t(dayIndex)];
    // Example: row 1450 of a day whose first is 1000 falls in page (1450-1000)/200 = 2.
    const int index = (row - day.first) / kPageRows;
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        if (it->day == dayIndex && it->index == index) {
            // A hit moves to the front, keeping the least recently used page at the back for
            // eviction.
            m_pages.splice(m_pages.begin(), m_pages, it);
            return &m_pages.front();
        }
    }
    const std::pair<int, int> key{dayIndex, index};
    // A page that failed is not read again until refresh or open clears m_failedPages.
    if (std::find(m_failedPages.begin(), m_failedPages.end(), key) != m_failedPages.end())
        return nullptr;
    DbResult read;
    try {
        read = m_connection.execute(
            journalPageSql(m_mainDatabase, m_journalDatabase, day.table, day.maxId, m_filter, seekOf(dayIndex, index)));
    } catch (const DbError& e) {
        // The grid shows the rows empty until the next refresh or opening tries again:
        // no statement for every paint.
        m_failedPages.push_back(key);
        m_lastError = e.message();
        emit readFailed();
        return nullptr;
    }
    if (m_fields.empty())
        m_fields = read.fieldNames;
    Page page{dayIndex, index, {}};
    page.rows.reserve(read.rows.size());
    for (const auto& values : read.rows) {
        std::vector<QString> texts;
        texts.reserve(values.size());
        for (const auto& value : values)
            texts.push_back(value.value_or(QString()));
        page.rows.push_back(std::move(texts));
    }
    m_pages.push_front(std::move(page));
    // The least recently used pages beyond kKeptPages are dropped.
    while (m_pages.size() > std::size_t(kKeptPages))
        m_pages.pop_back();
    return &m_pages.front();
}

JournalSeek JournalPages::seekOf(int dayIndex, int index) const
{
    const Day& day = m_days[std::size_t(dayIndex)];
    const int start = index * kPageRows;
    const int take = std::clamp(day.count - start, 0, kPageRows);
    JournalSeek best = journalEndSeek(start, kPageRows, day.count);
    // Paging on from a page held seeks from its edge row's key: as the grid scrolls,
    // no page steps over rows at all.
    for (const Page& page : m_pages) {
        if (page.day != dayIndex || page.rows.empty() || page.index == index)
            continue;
        const int pageStart = page.index * kPageRows;
        const bool after = page.index < index;
        // Example: to read page 3 with page 2 held full, skip = 600-(400+200) = 0, so the seek
        // starts after page 2's last row. With page 4 held, skip = 800-(600+200) = 0, starting
        // from its first row. A negative skip means the pages overlap, and it is ignored.
        const int skip = after ? start - (pageStart + int(page.rows.size())) : pageStart - (start + take);
        if (skip < 0 || skip >= best.skip)
            continue;
        if (std::optional<JournalKey> key = keyOf(after ? page.rows.back() : page.rows.front()))
            best = {std::move(key), !after, skip, after ? kPageRows : take};
    }
    return best;
}

// The three key fields are found by name; a missing one gives size_t(-1), which fails the size
// check. An id that is not a number gives no key.
std::optional<JournalKey> JournalPages::keyOf(const std::vector<QString>& row) const
{
    const auto at = [this](const char* name) {
        const auto it = std::find(m_fields.begin(), m_fields.end(), QLatin1String(name));
        return it == m_fields.end() ? std::size_t(-1) : std::size_t(it - m_fields.begin());
    };
    const std::size_t id = at("id");
    const std::size_t time = at("grinv_time");
    const std::size_t ms = at("grinv_mil_seconds");
    if (std::max({id, time, ms}) >= row.size())
        return std::nullopt;
    bool numeric = false;
    const qint64 value = row[id].toLongLong(&numeric);
    if (!numeric)
        return std::nullopt;
    return JournalKey{row[time], row[ms], value};
}

std::optional<JournalKey> JournalPages::keyAt(int row) const
{
    const Page* page = row >= 0 && row < m_total ? pageOf(row) : nullptr;
    if (!page)
        return std::nullopt;
    const std::size_t inPage = std::size_t(row - m_days[std::size_t(page->day)].first - page->index * kPageRows);
    return inPage < page->rows.size() ? keyOf(page->rows[inPage]) : std::nullopt;
}

JournalPages::Found JournalPages::findContentFrom(int after, int last, const QString& text, int budget)
{
    last = std::min(last, m_total);
    int at = std::max(after, 0); // the rows up to here were looked at
    // For empty text or an empty range, reached is set as if the whole range was looked at.
    if (text.isEmpty() || at >= last)
        return {0, std::max(at, last)};
    // A text the journal's code page cannot hold is in no record.
    const std::optional<QByteArray> bytes = journalTextBytes(text);
    if (!bytes)
        return {0, last};
    // The text goes to the server as a hex literal of its bytes in the journal's code page.
    const QString literal = ToSqlHex(*bytes);
    std::optional<JournalKey> from; // the key of row `at`, as the last step left it
    int fromAt = -1;
    int left = std::max(budget, 1);
    while (at < last && left > 0) {
        const int d = dayOf(at);
        if (d < 0)
            break;
        const Day& day = m_days[std::size_t(d)];
        const int inDay = at - day.first;
        // A step starts from the key carried over from the last step when it ended at this row.
        // Otherwise the key is read from the row before; a day's first row needs no key.
        if (inDay > 0 && fromAt != at) {
            from = keyAt(at - 1);
            if (!from)
                return {0, last}; // the page failed: told through readFailed
        }
        // A step is bounded by kSearchStepRows, the budget, `last`, and the rows left in the day,
        // so no step crosses a day.
        const int rows = std::min({kSearchStepRows, left, last - at, day.count - inDay});
        DbResult step;
        try {
            step = m_connection.execute(journalFindStepSql(m_journalDatabase, day.table, day.maxId, m_filter,
                                                           inDay > 0 ? from : std::nullopt, rows, literal));
        } catch (const DbError& e) {
            m_lastError = e.message();
            return {0, last};
        }
        if (step.rows.empty()) {
            // Fewer rows left in the day than counted (deleted since): on to the next.
            left -= day.count - inDay;
            at = day.first + day.count;
            continue;
        }
        const auto& row = step.rows.front();
        // Column 0, the rows walked, is clamped to 1..rows so that each step moves forward.
        const int n = std::clamp(row.at(0).value_or(QString()).toInt(), 1, rows);
        // A "1" in column 4 means the last walked row, at+n counted from 1, holds the text.
        if (row.at(4).value_or(QString()) == QLatin1String("1"))
            return {at + n, at + n};
        at += n;
        left -= n;
        // Columns 1 to 3 are the key of the last walked row, so the next step goes on from it
        // without reading a page.
        from = JournalKey{row.at(1).value_or(QString()), row.at(2).value_or(QString()),
                          row.at(3).value_or(QString()).toLongLong()};
        fromAt = at;
    }
    // When the budget runs out, reached tells the caller where to resume.
    return {0, std::min(at, last)};
}

int JournalPages::findContent(int after, int last, const QString& text)
{
    // The budget is the whole range, at least 1, so the search walks every row up to `last` in one
    // call.
    return findContentFrom(after, last, text, std::max(last - after, 1)).row;
}

} // namespace workstation
