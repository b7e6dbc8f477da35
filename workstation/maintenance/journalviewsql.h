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
// The place (from 0) in the day's view up to `maxId` of its row `id`, and 1 when
// that row is in the view (0: it is gone).
QString journalRowPlaceSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter,
                           qint64 id);
// `rows` of one day's view from `offset` on, in UTC order, up to its id `maxId`;
// `count` is the view's size.
QString journalPageSql(const QString& mainDatabase, const QString& journalDatabase, const QString& day, qint64 maxId,
                       const JournalFilter& filter, int offset, int rows, int count);
// The place (from 1) in the day's view of its first row after `after` and not past
// `last` whose content holds the bytes `textBytes` (an SQL literal).
QString journalFindSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter, int after,
                       int last, const QString& textBytes);

} // namespace workstation
