#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace workstation {

// Where the viewer's text filter must stand in a record's content.
enum class TextPosition { Anywhere = 0, AtStart = 1, AtEnd = 2 };

struct JournalFilter {
    QList<int> moduleIds; // the checked module boxes, in list order
    QString text;         // matched literally
    TextPosition position = TextPosition::Anywhere;
};

inline constexpr char kDayTablePrefix[] = "protocol_";

// The modules that get a box: those that run, and the workstation itself.
QString journalModulesSql(const QString& mainDatabase);
QString journalRecordTypesSql(const QString& journalDatabase);
// The day tables of the journal database.
QString journalDayListSql(const QString& journalDatabase);
// The text in the journal's code page; none when the code page cannot hold it (it
// would come back with '?' in its place, and match the records holding a '?').
std::optional<QByteArray> journalTextBytes(const QString& text);
// " where (...)" / " and (...)" for the modules and the text; empty without either.
// A text the journal's code page cannot hold matches no record.
QString journalFilterSql(const JournalFilter& filter);
// One part per day, joined by "union all", in UTC order; empty without days.
QString journalViewSql(const QString& mainDatabase, const QString& journalDatabase, const QStringList& days,
                       const JournalFilter& filter);

// Per day, in list order: its number in the list, its rows' count, their highest
// id, how many of them stand above its id in `afterIds` (the day's place in it;
// none: every row), the stamp of the row with that id, and the stamp of the row
// with the highest id.
QString journalDayCountsSql(const QString& journalDatabase, const QStringList& days, const QList<qint64>& afterIds,
                            const JournalFilter& filter);
// A row's place in a day's UTC order, as the order's index holds it.
struct JournalKey {
    QString time; // grinv_time as the server shows it
    QString ms;   // grinv_mil_seconds as stored
    qint64 id = 0;
};

// " and (...)": the rows of the day's order after the key, or before it.
QString journalKeySql(const QString& table, const JournalKey& key, bool before);

// Where a page's ids are sought on the order's index: from the key (none: from
// the day's end on that side), in the order or against it, stepping over `skip`
// rows and taking `take`.
struct JournalSeek {
    std::optional<JournalKey> from;
    bool backwards = false;
    int skip = 0;
    int take = 0;
};
// The seek of the rows from `offset` on, `rows` of them at most, from the nearer
// end of a day's view of `count` rows.
JournalSeek journalEndSeek(int offset, int rows, int count);

// The place (from 0) in the day's view up to `maxId` of its row `id` at `key`,
// counted on the side of the day nearer to `near` (its place as last known): the
// rows before it, or `count` less the rows after it and itself. Then 1 when that
// row is in the view (0: it is gone).
QString journalRowPlaceSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter,
                           const JournalKey& key, int near, int count);
// How many of the rows stored after `oldMaxId`, up to `maxId`, sort before `key`:
// the rows that came in before a row of a day that only grew.
QString journalRowsAddedBeforeSql(const QString& journalDatabase, const QString& day, qint64 oldMaxId, qint64 maxId,
                                  const JournalFilter& filter, const JournalKey& key);
// The rows of one day's view up to its id `maxId` the seek finds, in UTC order.
QString journalPageSql(const QString& mainDatabase, const QString& journalDatabase, const QString& day, qint64 maxId,
                       const JournalFilter& filter, const JournalSeek& seek);
// One step of the search through the next `rows` rows of the day's view after
// `from` (none: from its first row), walked on the order's index: the first of
// them whose content holds the bytes `textBytes` (an SQL literal), else the last
// of them; nothing when fewer rows are left and none holds them. Columns: the
// row's place among the rows walked (from 1), grinv_time, grinv_mil_seconds, id,
// and 1 when it holds the bytes.
QString journalFindStepSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter,
                           const std::optional<JournalKey>& from, int rows, const QString& textBytes);

} // namespace workstation
