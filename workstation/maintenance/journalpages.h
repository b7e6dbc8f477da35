#pragma once

#include "workstation/maintenance/journalviewsql.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>
#include <utility>
#include <vector>

namespace workstation {

class DbConnection;

// The viewer's rows over the chosen day tables, read a page at a time: the days'
// row counts say how many rows there are, and only the pages the grid or the
// search look at are read and kept, a few at most, so a year of journal opens as
// fast as a day and takes no more memory. The rows run day table after day table,
// each day's in UTC order. The view is a snapshot up to each day's highest id at
// the last read; a refresh reads only what came since.
class JournalPages : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageRows = 200; // several screens of the grid
    static constexpr int kKeptPages = 8;  // the rows held: kPageRows * kKeptPages at most

    JournalPages(DbConnection& connection, QString mainDatabase, QString journalDatabase);

    // Counts the days' rows and reads the newest page; the newest row becomes
    // current. No day: an empty view. False when a statement failed: the view stays
    // as it was.
    [[nodiscard]] bool open(const QStringList& days, const JournalFilter& filter);
    // Counts the days' rows again: a day that got rows, lost rows or was emptied is
    // read anew, and the current record stays the one it was. False when that failed.
    [[nodiscard]] bool refresh();
    bool active() const { return m_active; }
    const QString& lastError() const { return m_lastError; }

    int recordCount() const { return m_total; }
    // 1-based, 0 with no row.
    int recNo() const { return m_current; }
    void setRecNo(int row);
    // The field's position among the view's columns, -1 when unknown.
    int fieldIndex(const QString& name) const;
    // A field of a row counted from 0; empty when it cannot be read.
    QString valueAt(int row, int field) const;
    QString value(const QString& field) const { return valueAt(m_current - 1, fieldIndex(field)); }

    static constexpr int kSearchStepRows = 20000; // rows one statement of the search walks

    struct Found {
        int row = 0;     // the row found (from 1), 0 when none was
        int reached = 0; // the last row looked at
        bool operator==(const Found&) const = default;
    };
    // The first row after `after` and not past `last` (rows counted from 1) whose
    // whole content holds `text` exactly, case and all, looking at `budget` rows at
    // most; `reached` is `last` when every row up to it was looked at. The rows are
    // walked on the server from the row `after` in steps of the order's index, none
    // held for it.
    Found findContentFrom(int after, int last, const QString& text, int budget);
    // As findContentFrom, through every row up to `last`: the row or 0.
    int findContent(int after, int last, const QString& text);
    // How many pages are held now (kKeptPages at most).
    int keptPages() const { return int(m_pages.size()); }

signals:
    void dataReset();
    void currentRowChanged();
    // A page could not be read (lastError() says why); it is not asked for again
    // until the next refresh or opening.
    void readFailed() const;

private:
    struct Day {
        QString table;
        int count = 0;
        qint64 maxId = 0;
        QString maxStamp; // the stamp of the row with maxId
        int first = 0;    // the view's row of its first row
    };
    struct Page {
        int day = 0;
        int index = 0;
        std::vector<std::vector<QString>> rows;
    };

    // The page holding the row, read when it is not kept; nullptr when it cannot be read.
    const Page* pageOf(int row) const;
    // The cheapest way to the page's rows: from a neighbouring page held, or from
    // the nearer end of its day.
    JournalSeek seekOf(int dayIndex, int index) const;
    // The key of a row in a page held, none when its fields are not there.
    std::optional<JournalKey> keyOf(const std::vector<QString>& row) const;
    // The key of the view's row (from 0), its page read when it is not kept.
    std::optional<JournalKey> keyAt(int row) const;
    // The view's row (from 1) of the record at `key` of the day, `inDay` its place
    // before. A day that only grew (`grewFrom`: its highest id before) moves it by
    // the new rows sorting before it; one otherwise changed counts its place anew.
    int placeOf(int dayIndex, const std::optional<JournalKey>& key, int inDay, bool dayChanged, qint64 grewFrom);
    void number();
    int dayOf(int row) const;
    QString dayFilter(const Day& day) const;

    DbConnection& m_connection;
    QString m_mainDatabase;
    QString m_journalDatabase;
    JournalFilter m_filter;
    std::vector<Day> m_days;
    bool m_active = false;
    int m_total = 0;
    int m_current = 0;
    mutable QString m_lastError;
    // Read on demand from const readers: the grid asks through data().
    mutable std::vector<QString> m_fields;
    mutable std::list<Page> m_pages;                        // the most recently used first
    mutable std::vector<std::pair<int, int>> m_failedPages; // (day, page) that failed to be read
    QSet<QString> m_indexChecked;                           // day tables known to have the order index
};

} // namespace workstation
