#pragma once

#include <QDateTime>
#include <QString>

namespace vorlink {

class TProtocol;

// Whether a name beginning with a day text ("mmdd" or "yymmdd") names a day at
// least `days` days before now; an "mmdd" name from the previous year counts
// by the year's turn.
bool IsDayNameOlder(const QString& name, int days, const QDateTime& now);

// Removing old day folders and journal files. Only regular files, and folders
// whose names begin with a digit, are removed; symbolic links are left alone
// and never followed. Each call journals what it removed and what it could not.
class DayArchives {
public:
    // now dates the files; officeNow, the office's time, the day names.
    DayArchives(TProtocol& journal, const QDateTime& now, const QDateTime& officeNow)
        : m_journal(journal)
        , m_now(now)
        , m_officeNow(officeNow)
    {
    }
    // folder ends in '/'.
    void CleanUpDayFolders(const QString& folder, int days);
    void CleanUpFiles(const QString& folder, int days, const QString& pattern);

private:
    bool isOld(const QString& name, const QDateTime& modified, int days) const;
    void summary(int deleted, int undeleted, int days, const QString& folder);

    TProtocol& m_journal;
    QDateTime m_now;
    QDateTime m_officeNow;
};

} // namespace vorlink
