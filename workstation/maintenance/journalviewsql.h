#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
// " where (...)" / " and (...)" for the modules and the text; empty without either.
QString journalFilterSql(const JournalFilter& filter);
// One part per day, joined by "union all", in UTC order; empty without days.
QString journalViewSql(const QString& mainDatabase, const QString& journalDatabase, const QStringList& days,
                       const JournalFilter& filter);

// Per day, in list order: its number in the list, its rows' count and highest id,
// of the rows above `afterIds` (the day's place in it; none: every row).
QString journalDayCountsSql(const QString& journalDatabase, const QStringList& days, const QList<qint64>& afterIds,
                            const JournalFilter& filter);
// `rows` of one day's view from `offset` on, in UTC order, up to its id `maxId`.
QString journalPageSql(const QString& mainDatabase, const QString& journalDatabase, const QString& day, qint64 maxId,
                       const JournalFilter& filter, int offset, int rows);
// The place (from 1) in the day's view of its first row after `after` and not past
// `last` whose content holds the bytes `textBytes` (an SQL literal).
QString journalFindSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter, int after,
                       int last, const QString& textBytes);

} // namespace workstation
