// What a crash or a stop left half done, finished at the next start.
#include "link/channel/exchangejournal.h"
#include "link/channel/lineprotocol.h"
#include "link/channel/telegramfiles.h"
#include "link/core/ports/engineservices.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace vorlink {
namespace {

bool isNameDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A whole-file write a crash interrupted: "." + a received file's name + "." and
// six random characters.
bool isStaleTemporary(const QString& name)
{
    constexpr qsizetype kRandomTail = 7;
    return name.size() > kRandomTail + 2 && name[0] == u'.' && isNameDigit(name[1]) && name[name.size() - kRandomTail] == u'.';
}

} // namespace

void LineProtocol::RecoverInterruptedWork(bool sameWorkingDay)
{
    finishReceivedFiles();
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
    QList<int> counted;
    bool finished = false;
    for (const QString& day : platform::listFolder(root, QStringLiteral("*"), platform::EntryKind::Directories)) {
        if (!isNameDigit(day.front()))
            continue;
        const QString folder = root + day + u'/';
        for (const QString& name : platform::listFolder(folder, QStringLiteral(".*"))) {
            if (isStaleTemporary(name))
                QFile::remove(folder + name);
        }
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
            if (day == m_status.workingDay) {
                if (const int number = countedChannelNumber(name.chopped(kReceivingExtension.size())); number >= 0)
                    counted << number;
            }
        }
    }
    // Filed but not yet counted when the program stopped: counted now, so that
    // the counters agree with the files and the centre sends nothing twice.
    const int before = m_status.NumberInput;
    while (counted.contains((m_status.NumberInput + 1) % kCounterModulo))
        m_status.NumberInput = (m_status.NumberInput + 1) % kCounterModulo;
    if (m_status.NumberInput != before) {
        info(QStringLiteral("Корректировка счетчиков ") + QString::number(before) + QStringLiteral("=>")
             + QString::number(m_status.NumberInput));
        SaveCounters();
    }
    if (finished)
        m_services.lists->RefreshReceivedList();
}

void LineProtocol::takeUpMarkedTelegrams(bool sameWorkingDay)
{
    const QString folder = outgoingFolder();
    for (const QString& marker : platform::listFolder(folder, QStringLiteral(".*"))) {
        QString name;
        int number = -1;
        if (!ParseLineMarker(marker, name, number))
            continue;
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
        const QString target = dayFolder + name + QStringLiteral(".b%1").arg(std::max(number, 0), 3, 10, QLatin1Char('0'));
        error(QStringLiteral("ТЛГ НЕ ПОДТВЕРЖДЕНА ЦКС: ") + folder + marker + QStringLiteral(" -> ") + target);
        if (!QDir().mkpath(dayFolder) || !platform::renameNoReplace(folder + marker, target))
            error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + folder + marker + QStringLiteral(" -> ") + target);
        m_host.SetAutomaticMode(false);
    }
}

} // namespace vorlink
