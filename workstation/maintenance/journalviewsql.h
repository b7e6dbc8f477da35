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

} // namespace workstation
