/*
 * Removes day folders and files that are older than a number of days. Age is judged by the
 * modification time against now, or by a day text at the start of the name against the office's
 * time. CleanUpDayFolders enters each old folder whose name begins with a digit without following
 * links, removes its regular files, then tries to remove the folder and journals it. CleanUpFiles
 * removes old files matching a pattern in one folder. Both end by journalling the counts deleted
 * and not deleted.
 */
#include "link/channel/dayarchives.h"

#include "link/channel/exchangejournal.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

namespace vorlink {
namespace {

constexpr qsizetype kMonthDay = 4;
constexpr qsizetype kYearMonthDay = 6;

// Callers check the name's length first, so to never passes it.
bool digitsAt(const QString& name, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (!name[i].isDigit())
            return false;
    }
    return true;
}

// Names of at least three characters, as the day archives were always listed.
const QStringList kListedNames{QStringLiteral("???*")};

} // namespace

bool IsDayNameOlder(const QString& name, int days, const QDateTime& now)
{
    // Without four leading digits a name carries no day, and only the time test in isOld can make
    // it old.
    if (name.size() < kMonthDay || !digitsAt(name, 0, kMonthDay))
        return false;
    // Only the day text is compared: a whole name such as today's "mmdd.prt" would
    // read as later than today and be taken for last year's.
    const QDateTime cutOff = now.addDays(-days);
    // Digit texts of one length compare as strings in numeric order, so a yymmdd before the
    // cut-off's is older. A name equal to the cut-off is not old here, unlike the mmdd case below.
    if (name.size() >= kYearMonthDay && digitsAt(name, kMonthDay, kYearMonthDay))
        return cutOff.toString(QStringLiteral("yyMMdd")) > name.left(kYearMonthDay);
    const QString c = cutOff.toString(QStringLiteral("MMdd"));
    const QString t = now.toString(QStringLiteral("MMdd"));
    const QString f = name.left(kMonthDay);
    // An mmdd name on the cut-off day itself counts as old.
    if (f == c)
        return true;
    // A cut-off after today's date lies in the previous year.
    if (c > t)
        return c > f && f > t;
    // The cut-off lies earlier in the same year. Names before it are old, and so are names after
    // today, which are taken for last year's.
    return c > f || f > t;
}

bool DayArchives::isOld(const QString& name, const QDateTime& modified, int days) const
{
    // Either test is enough: the file's time against now, or its name's day against the office's
    // time.
    return modified < m_now.addDays(-days) || IsDayNameOlder(name, days, m_officeNow);
}

void DayArchives::summary(int deleted, int undeleted, int days, const QString& folder)
{
    const QString tail
        = QStringLiteral(" ФАЙЛ(ОВ) СТАРШЕ ") + QString::number(days) + QStringLiteral(" ДНЕЙ В КАТАЛОГЕ ") + folder;
    // A count of zero writes no journal line.
    if (deleted > 0)
        m_journal.AddText(QStringLiteral("УДАЛЕНО ") + QString::number(deleted) + tail, kJournalInfo);
    if (undeleted > 0)
        m_journal.AddText(QStringLiteral("НЕ УДАЛЕНО ") + QString::number(undeleted) + tail, kJournalInfo);
}

void DayArchives::CleanUpDayFolders(const QString& folder, int days)
{
    int deleted = 0;
    int undeleted = 0;
    const QDir root(folder);
    const QFileInfoList entries
        = root.entryInfoList(kListedNames, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // The listing's pattern guarantees at least three characters, so name[0] exists.
        if (entry.isSymLink() || !name[0].isDigit() || !isOld(name, entry.lastModified(), days))
            continue;
        // Entered without following a link, also one put there since the listing.
        const platform::EnteredFolder entered(entry.filePath(), platform::EnteredFolder::Missing::Refuse);
        if (!entered.ok())
            continue;
        QDir day(entered.pathOf(QString()));
        int deletedHere = 0;
        const QFileInfoList files = day.entryInfoList(kListedNames, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
        for (const QFileInfo& file : files) {
            if (file.isSymLink())
                continue;
            // A file that cannot be removed counts as not deleted. Files in subfolders are never
            // touched, and anything left makes the rmdir below fail.
            if (QFile::remove(file.filePath()))
                ++deletedHere;
            else
                ++undeleted;
        }
        // Files removed here count even when the folder itself stays.
        deleted += deletedHere;
        // A folder that still holds anything stays, with no journal line of its own.
        if (root.rmdir(name)) {
            // folder already ends in '/', so folder + name is the full path.
            m_journal.AddText(QStringLiteral("УДАЛЕНО:  КАТАЛОГ ") + folder + name + QStringLiteral(", ФАЙЛОВ ")
                                  + QString::number(deletedHere),
                              kJournalInfo);
        }
    }
    summary(deleted, undeleted, days, folder);
}

void DayArchives::CleanUpFiles(const QString& folder, int days, const QString& pattern)
{
    int deleted = 0;
    int undeleted = 0;
    // The pattern only picks the candidates; each is removed only if isOld also holds.
    const QFileInfoList files = QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (file.isSymLink() || !isOld(file.fileName(), file.lastModified(), days))
            continue;
        if (QFile::remove(file.filePath()))
            ++deleted;
        else
            ++undeleted;
    }
    summary(deleted, undeleted, days, folder);
}

} // namespace vorlink
