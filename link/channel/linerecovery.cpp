// What a crash or a stop left half done, finished at the next start.
#include "link/channel/exchangejournal.h"
#include "link/channel/lineprotocol.h"
#include "link/channel/telegramfiles.h"
#include "link/core/ports/engineservices.h"
#include "link/core/settings/settingsfile.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <unistd.h>

namespace vorlink {
namespace {

bool isNameDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

void LineProtocol::RecoverInterruptedWork(bool sameWorkingDay)
{
    finishReceivedFiles();
    settleCounters();
    takeUpMarkedTelegrams(sameWorkingDay);
}

int LineProtocol::countedChannelNumber(const QString& baseName) const
{
    // "<day><L><nnn>.<ccc>", perhaps with ".<k>" after it, or "<day>u.<ccc>".
    const QString rest = baseName.mid(m_status.workingDay.size());
    const qsizetype dot = rest.indexOf(u'.');
    const QString counter = rest.mid(dot + 1, 3);
    if (dot < 1 || counter.size() != 3 || !std::all_of(counter.begin(), counter.end(), isNameDigit))
        return -1;
    if (rest.size() > dot + 4 && rest[dot + 4] != u'.')
        return -1;
    // Without the header's digits the telegram counted only where such headers are taken.
    if (dot == 1 && !m_config.servicePlace && m_config.CCM != 1)
        return -1;
    return counter.toInt();
}

void LineProtocol::finishReceivedFiles()
{
    const QString root = receivedFolder();
    bool finished = false;
    for (const QString& day : platform::listFolder(root, QStringLiteral("*"), platform::EntryKind::Directories)) {
        if (!isNameDigit(day.front()))
            continue;
        const QString folder = root + day + u'/';
        // Only the partial files a killed run left; a user's dot-name stays.
        for (const QString& name : platform::sweepUnheldFiles(folder).unproven)
            error(QStringLiteral("ОСТАТОК ПРЕРВАННОЙ ЗАПИСИ НЕ УДАЛЕН: ") + folder + name);
        for (const QString& name : platform::listFolder(folder, u'*' + kReceivingExtension)) {
            const QString base = folder + name.chopped(kReceivingExtension.size());
            QString failure;
            if (!m_files.FinishReceived(base, failure)) {
                error(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ ТЛГ В ФАЙЛЕ ") + base + QStringLiteral(" (") + failure + u')');
                continue;
            }
            // Named for the workstation, which now imports it.
            info(QStringLiteral("ТЛГ БЕЗ РАСПИСКИ СОХРАНЕНА ПОСЛЕ ОСТАНОВА ") + base);
            finished = true;
        }
    }
    if (const platform::Outcome synced = m_files.SyncWritten(); !synced)
        error(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ ТЛГ В ФАЙЛЕ ") + root + QStringLiteral(" (") + synced.reason() + u')');
    if (finished)
        m_services.lists->RefreshReceivedList();
}

void LineProtocol::settleCounters()
{
    // A telegram filed (or counted by the centre) after the counters were last
    // stored, with the next number, was counted in memory only: a crash came
    // between, or the settings file could not be written. Counted now, so that
    // the counters agree with the files and the centre sends nothing twice.
    // Files from before the last store (an earlier numbering of the day) never
    // move a counter.
    // Without a settings file every counter was only ever in memory. The time its
    // content was written, not its status change: a write that was killed after
    // marking the old file for its swap changed that, and the telegrams filed
    // just before would never count.
    const QDateTime stored = QFileInfo(m_settings.path()).lastModified();
    const auto changedSince
        = [&stored](const QString& path) { return !stored.isValid() || QFileInfo(path).metadataChangeTime() >= stored; };
    const QString day = m_status.workingDay;
    QSet<int> received;
    const QString inFolder = receivedFolder() + day + u'/';
    for (QString name : platform::listFolder(inFolder, QStringLiteral("*"))) {
        const QString path = inFolder + name;
        if (name.endsWith(kReceivingExtension))
            name.chop(kReceivingExtension.size());
        // A repetition's ".<k>" may follow the counter; a damaged ".brk" or a raw copy never counted.
        const QString after = name.mid(name.indexOf(u'.', day.size()) + 4);
        const bool telegram = after.isEmpty()
            || (after.size() > 1 && after[0] == u'.' && std::all_of(after.begin() + 1, after.end(), isNameDigit));
        // An empty one was named before its data reached the disk (a power cut
        // within a batch): not counted, so the centre sends it again.
        if (const int number = telegram ? countedChannelNumber(name) : -1;
            number >= 0 && changedSince(path) && QFileInfo(path).size() > 0)
            received << number;
    }
    // A counted telegram of ours: "<name>.NNN" in the day folder, or its marker
    // ".<name>.NNN" still in the outgoing folder.
    QSet<int> sent;
    const auto sentNumber = [](const QString& name) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString counter = name.mid(dot + 1);
        const bool counted = dot > 0 && counter.size() == 3 && std::all_of(counter.begin(), counter.end(), isNameDigit);
        return counted ? counter.toInt() : -1;
    };
    const QString outFolder = outgoingFolder() + day + u'/';
    for (const QString& name : platform::listFolder(outFolder, QStringLiteral("*"))) {
        if (const int number = sentNumber(name); number >= 0 && changedSince(outFolder + name))
            sent << number;
    }
    for (const QString& name : platform::listFolder(outgoingFolder(), QStringLiteral(".*"))) {
        if (const int number = IsSentMarkerName(name) && IsOwnMarker(outgoingFolder(), name) ? sentNumber(name) : -1;
            number >= 0 && changedSince(outgoingFolder() + name))
            sent << number;
    }
    const int inputBefore = m_status.NumberInput;
    const int outputBefore = m_status.NumberOutput;
    const auto countOn = [](int& counter, const QSet<int>& filed) {
        for (int step = 0; step < kCounterModulo && filed.contains(counterAfter(counter)); ++step)
            counter = counterAfter(counter);
    };
    countOn(m_status.NumberInput, received);
    countOn(m_status.NumberOutput, sent);
    if (m_status.NumberInput == inputBefore && m_status.NumberOutput == outputBefore)
        return;
    if (m_status.NumberInput != inputBefore) {
        info(QStringLiteral("Корректировка счетчиков ") + QString::number(inputBefore) + QStringLiteral("=>")
             + QString::number(m_status.NumberInput));
    }
    if (m_status.NumberOutput != outputBefore) {
        info(QStringLiteral("Корректировка счетчиков передачи ") + QString::number(outputBefore) + QStringLiteral("=>")
             + QString::number(m_status.NumberOutput));
    }
    SaveCounters();
}

void LineProtocol::setAsideCopiedFile(const QString& folder, const QString& marker, const QString& name)
{
    // The copy stands for the telegram: the centre's counters decide about it,
    // and it goes back to the queue itself where it never left.
    const platform::SmallFileRead copy = platform::readSmallFile(folder + marker, kQueuedReadLimit * 16);
    if (!copy.ok() || copy.missing)
        return;
    const auto sameAsCopy = [&copy](const QString& path) {
        const platform::SmallFileRead read = platform::readSmallFile(path, kQueuedReadLimit * 16);
        return read.ok() && !read.missing && read.content == copy.content;
    };
    const QString queued = folder + name;
    if (platform::entryExists(queued)) {
        // Under a name of its own first, so that what is removed is the file compared.
        const QString aside = TelegramFiles::MakeUniqueName(queued + QStringLiteral(".brd"));
        if (const platform::RenameOutcome moved = platform::renameNoReplace(queued, aside); !moved) {
            // Left in the queue it would go a second time: nothing is taken until the operator decides.
            error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + queued + QStringLiteral(" -> ") + aside + QStringLiteral(" (")
                  + moved.reason() + u')');
            m_host.SetAutomaticMode(false);
        } else if (!sameAsCopy(aside)) {
            // What differs from the copy was never taken: whether to send it is the operator's call.
            error(QStringLiteral("ФАЙЛ ТЛГ ИЗМЕНЕН ПРИ ОТПРАВКЕ, НЕ ПЕРЕДАННОЕ ОТЛОЖЕНО: ") + queued + QStringLiteral(" -> ")
                  + aside);
        }
    }
    // What the crash left set aside, and what was just set aside, where it is the copy's text.
    const QString asidePrefix = name + QStringLiteral(".brd");
    for (const QString& left : platform::listFolder(folder, asidePrefix + u'*')) {
        const QString rest = left.mid(asidePrefix.size());
        const bool numbered = rest.size() > 1 && rest[0] == u'.' && std::all_of(rest.begin() + 1, rest.end(), isNameDigit);
        if ((rest.isEmpty() || numbered) && sameAsCopy(folder + left)
            && ::unlink(QFile::encodeName(folder + left).constData()) == 0)
            info(QStringLiteral("ТЛГ ВЗЯТА ДЛЯ ПЕРЕДАЧИ ДО ОСТАНОВА, ОЧЕРЕДЬ ОСВОБОЖДЕНА: ") + queued + QStringLiteral(" -> ")
                 + folder + marker);
    }
}

void LineProtocol::takeUpMarkedTelegrams(bool sameWorkingDay)
{
    const QString folder = outgoingFolder();
    for (const QString& marker : platform::listFolder(folder, QStringLiteral(".*"))) {
        QString name;
        int number = -1;
        const bool markerShape = ParseLineMarker(marker, name, number);
        if (!markerShape && !IsSentMarkerName(marker))
            continue;
        const platform::MarkerMark mark = platform::markerMarkAt(folder + marker);
        // Named in the record but no longer provable the program's (a remount before
        // the record kept its bytes, or an edit since): neither taken nor left silent.
        if (mark == platform::MarkerMark::Unproven)
            error(QStringLiteral("МЕТКА ТЛГ НЕ ПОДТВЕРЖДЕНА ФАЙЛОМ УЧЕТА, НЕ ВЗЯТА: ") + folder + marker);
        if (!markerShape || mark != platform::MarkerMark::Carried)
            continue;
        setAsideCopiedFile(folder, marker, name);
        if (m_status.SendingFile.isEmpty() && sameWorkingDay) {
            // Never sent again as it is: the centre's counters decide.
            m_status.SendingFile = name;
            m_status.SendingNumber = number;
            m_status.SendingUnsure = true;
            m_status.QueuedText.clear();
            info(QStringLiteral("ТЛГ НА ЛИНИИ ПРИ ОСТАНОВЕ, ЖДЕТ СЧЕТЧИКОВ ЦКС: ") + folder + marker);
            continue;
        }
        // The counters of another working day, or of another telegram, cannot
        // tell: the operator decides, on "Передача".
        const QString dayFolder = folder + m_status.workingDay + u'/';
        const QString targetName = name + QStringLiteral(".b%1").arg(std::max(number, 0), 3, 10, QLatin1Char('0'));
        const QString target = dayFolder + targetName;
        error(QStringLiteral("ТЛГ НЕ ПОДТВЕРЖДЕНА ЦКС: ") + folder + marker + QStringLiteral(" -> ") + target);
        if (const platform::RenameOutcome renamed = MoveIntoDayFolder(folder + marker, dayFolder, targetName); !renamed)
            error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + folder + marker + QStringLiteral(" -> ") + target
                  + QStringLiteral(" (") + renamed.reason() + u')');
        m_host.SetAutomaticMode(false);
    }
}

} // namespace vorlink
