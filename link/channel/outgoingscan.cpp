// Taking queued telegrams from the outgoing folder.
#include "link/channel/exchangejournal.h"
#include "link/channel/lineprotocol.h"
#include "link/channel/telegramfiles.h"
#include "link/core/ports/engineservices.h"
#include "platform/crashpoint.h"
#include "platform/files.h"
#include "platform/markledger.h"
#include "platform/replacingfile.h"
#include "platform/singleinstance.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace vorlink {

bool MatchesQueuePattern(const QString& pattern, const QString& name)
{
    // "?" stands for one character, a final "." for a name without extension;
    // a dot-name (a file still being written) never matches.
    QString stem = pattern;
    const bool noExtension = stem.endsWith(u'.');
    if (noExtension)
        stem.chop(1);
    if (name.startsWith(u'.') || name.size() != stem.size() || (noExtension && name.contains(u'.')))
        return false;
    for (qsizetype i = 0; i < stem.size(); ++i) {
        if (stem[i] != u'?' && stem[i].toCaseFolded() != name[i].toCaseFolded())
            return false;
    }
    return true;
}

bool LineProtocol::ScanOutgoingFolder(const QString& pattern)
{
    return ScanOutgoingFolder(QStringList{pattern});
}

bool LineProtocol::ScanOutgoingFolder(const QStringList& patterns)
{
    const QString folder = outgoingFolder();
    // Only regular files are taken: a link would send what it points at (any file
    // of the system), a FIFO would hold the window for good.
    QList<platform::PassedOver> passedOver;
    const QStringList names = platform::listFolder(folder, QStringLiteral("*"), platform::EntryKind::Files, &passedOver);
    tellPassedOver(folder, passedOver);
    tellForeignLedgerFiles(folder);
    moveSentMarkers(names);
    // A file one pattern's scan renamed (taken, or refused) is out of the later ones.
    QStringList renamed;
    bool taken = false;
    for (const QString& pattern : patterns)
        taken = scanListed(folder, names, pattern, renamed) || taken;
    m_settleWait = m_queueSettle.endScan(m_services.clock->monotonicMs());
    return taken;
}

bool LineProtocol::queuedFileSettled(const QString& name, const QString& path)
{
    const platform::EntryAtName there = platform::lookAtName(AT_FDCWD, QFile::encodeName(path));
    // Anything else is refused by the read, which tells it.
    if (there.missing || there.refusal)
        return true;
    return m_queueSettle.settled(name, QueuedFileLook::of(there.info), m_services.clock->now(), m_services.clock->monotonicMs());
}

std::optional<QueuedFileLook> LineProtocol::lookAt(const QString& path)
{
    const platform::EntryAtName there = platform::lookAtName(AT_FDCWD, QFile::encodeName(path));
    if (there.missing || there.refusal)
        return std::nullopt;
    return QueuedFileLook::of(there.info);
}

void LineProtocol::keepOnlyWhatWentOut(const QString& path)
{
    const std::optional<QueuedFileLook> look = lookAt(path);
    if (!m_sendingLook || !look || *look == *m_sendingLook)
        return;
    // A writer that paused past the settle interval went on after the text went
    // out: what it added never reached the centre, so it waits for the operator
    // beside the queue (as a refused file does), and the file filed as sent keeps
    // only what went. The rest is written whole before the file is cut back, so a
    // crash between keeps it twice, never loses it.
    const platform::SmallFileRead now = platform::readSmallFile(path, kQueuedReadLimit * 16);
    // Another look, the same bytes (a new inode number, a time touched): nothing was added.
    if (now.ok() && !now.missing && now.content.bytes() == m_sendingRaw)
        return;
    if (!now.ok() || !now.content.bytes().startsWith(m_sendingRaw)) {
        error(QStringLiteral("ФАЙЛ ТЛГ ИЗМЕНЕН ПОСЛЕ ОТПРАВКИ: ") + path);
        return;
    }
    const QString rest = TelegramFiles::MakeUniqueName(outgoingFolder() + m_status.SendingFile + QStringLiteral(".brd"));
    const platform::Outcome kept = platform::replaceFile(rest, QByteArrayView(now.content.bytes()).sliced(m_sendingRaw.size()),
                                                         0644, platform::FileReplace::Never);
    const platform::RegularFile file = kept ? platform::openRegularFileForWriting(path, 0, 0644) : platform::RegularFile{};
    if (!kept || !file.ok() || ::ftruncate(file.fd.get(), m_sendingRaw.size()) != 0) {
        error(QStringLiteral("ФАЙЛ ТЛГ ИЗМЕНЕН ПОСЛЕ ОТПРАВКИ: ") + path + QStringLiteral(" (")
              + (kept ? platform::systemErrorText(errno) : kept.reason()) + u')');
        return;
    }
    error(QStringLiteral("ТЛГ ДОПИСАНА ПОСЛЕ ОТПРАВКИ, ДОПИСАННОЕ НЕ ПЕРЕДАНО: ") + path + QStringLiteral(" -> ") + rest);
}

bool LineProtocol::stillAsLooked(const QString& name, const QString& path)
{
    const platform::EntryAtName there = platform::lookAtName(AT_FDCWD, QFile::encodeName(path));
    return !there.missing && !there.refusal
        && m_queueSettle.settled(name, QueuedFileLook::of(there.info), m_services.clock->now(), m_services.clock->monotonicMs());
}

void LineProtocol::setTakenFileAside(const QString& name, const QString& path, const QByteArray& raw)
{
    // Under a name of its own before it is looked at, so that what is removed is
    // the very file that was read; one changed since waits for the operator beside
    // the queue. A crash before leaves it queued beside its copy, and one after
    // leaves it as .brd: the next start takes either out (setAsideCopiedFile).
    const QString aside = TelegramFiles::MakeUniqueName(path + QStringLiteral(".brd"));
    if (const platform::RenameOutcome moved = platform::renameNoReplace(path, aside); !moved) {
        if (moved.error == ENOENT)
            return;
        error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + path + QStringLiteral(" -> ") + aside + QStringLiteral(" (")
              + moved.reason() + u')');
        m_host.SetAutomaticMode(false);
        return;
    }
    platform::crashPoint("queued-file-set-aside");
    const std::optional<QueuedFileLook> read = m_queueSettle.lookOf(name);
    const std::optional<QueuedFileLook> now = lookAt(aside);
    const auto holdsWhatWasRead = [&] {
        if (now->sameContentAs(*read))
            return true;
        if (!now->onlyIdentityDiffersFrom(*read))
            return false;
        const platform::SmallFileRead bytes = platform::readSmallFile(aside, kQueuedReadLimit * 16);
        return bytes.ok() && !bytes.missing && bytes.content.bytes() == raw;
    };
    if (read && now && holdsWhatWasRead() && ::unlink(QFile::encodeName(aside).constData()) == 0)
        return;
    error(QStringLiteral("ФАЙЛ ТЛГ ИЗМЕНЕН ПРИ ОТПРАВКЕ, НЕ ПЕРЕДАННОЕ ОТЛОЖЕНО: ") + path + QStringLiteral(" -> ") + aside);
}

bool LineProtocol::scanListed(const QString& folder, const QStringList& names, const QString& pattern, QStringList& renamed)
{
    // The telegram on the line is out of the queue under its marker, and still counts as queued.
    if (!m_status.SendingFile.isEmpty() && MatchesQueuePattern(pattern, m_status.SendingFile))
        ++m_status.OutCount;
    bool taken = false;
    for (const QString& name : names) {
        if (!MatchesQueuePattern(pattern, name) || m_countedInPlace.contains(name) || renamed.contains(name))
            continue;
        ++m_status.OutCount;
        const QString path = folder + name;
        // Every queued file is looked at, so that one still being written is known to change.
        const bool settled = queuedFileSettled(name, path);
        if (taken || !m_status.SendingFile.isEmpty() || !m_status.AutomaticMode || m_status.ChannelState != 1 || !settled)
            continue;
        platform::Refusal refused;
        QString why;
        QByteArray raw;
        if (ReadQueuedTelegram(path, m_config.saveTlgAnsi, m_status.QueuedText, &refused, &why, &raw)) {
            // Written to during the read: taken once it has settled again.
            if (!stillAsLooked(name, path)) {
                m_status.QueuedText.clear();
                continue;
            }
            taken = true;
            // What goes out is a copy of the bytes read, in a file of the program's own
            // marked before its first byte goes out, so that after a crash it is never
            // taken for a telegram still queued; what a writer still does to the queued
            // file never reaches it, and it is what is filed as sent. The crash
            // points, each finished by the next start: the copy half made (a held
            // partial, "held-file-named"); "telegram-copied", the copy beside the
            // queued file; "queued-file-set-aside", the queued file as .brd;
            // "telegram-marked", only the copy; "telegram-left", the copy on the
            // line, not yet counted.
            const int number = IsServiceToServiceText(m_status.QueuedText) ? -1 : counterAfter(m_status.NumberOutput);
            const QString marker = folder + LineMarkerName(name, number);
            // The copy is filed as sent and keeps the queued file's mode (owner-only
            // should the file have gone since the read).
            const platform::EntryAtName queued = platform::lookAtName(AT_FDCWD, QFile::encodeName(path));
            const mode_t queuedMode = queued.missing || queued.refusal ? platform::kOwnerOnlyFile : queued.info.st_mode;
            if (const platform::RenameOutcome marked = platform::writeMarker(marker, raw, queuedMode); !marked) {
                error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + path + QStringLiteral(" -> ") + marker + QStringLiteral(" (")
                      + marked.reason() + u')');
                m_status.QueuedText.clear();
                m_host.SetAutomaticMode(false);
                continue;
            }
            renamed << name;
            platform::crashPoint("telegram-copied");
            setTakenFileAside(name, path, raw);
            m_queueSettle.forget(name);
            m_status.SendingFile = name;
            m_sendingRaw = raw;
            m_sendingLook = lookAt(marker);
            m_status.SendingNumber = number;
            m_status.SendingUnsure = false;
            platform::crashPoint("telegram-marked");
            SendQueuedTelegram();
            continue;
        }
        m_status.QueuedText.clear();
        // Made something else since it was listed: the next scan tells it.
        if (refused && refused.kind != platform::FileRefusal::TooLarge && refused.kind != platform::FileRefusal::SystemError)
            continue;
        error(QStringLiteral("ОШИБКА ЧТЕНИЯ ФАЙЛА ДЛЯ ОТПРАВКИ ТЛГ: ") + path
              + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')'));
        // A name already taken by an earlier refusal gets a number, so the file
        // never stays in the queue to fail again on every scan.
        const QString refusedName = TelegramFiles::MakeUniqueName(path + QStringLiteral(".brd"));
        info(QStringLiteral("ПЕРЕИМЕНОВАНИЕ: ") + path + QStringLiteral(" -> ") + refusedName);
        const platform::RenameOutcome set = platform::renameNoReplace(path, refusedName);
        if (set) {
            renamed << name;
            m_queueSettle.forget(name);
        } else {
            error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + path + QStringLiteral(" -> ") + refusedName + QStringLiteral(" (")
                  + set.reason() + u')');
        }
    }
    return taken;
}

int LineProtocol::QueuedFileCount(const QStringList& patterns) const
{
    int count = 0;
    for (const QString& name : platform::listFolder(outgoingFolder(), QStringLiteral("*"))) {
        if (!m_countedInPlace.contains(name) && std::any_of(patterns.begin(), patterns.end(), [&name](const QString& pattern) {
                return MatchesQueuePattern(pattern, name);
            }))
            ++count;
    }
    return count;
}

void LineProtocol::tellPassedOver(const QString& folder, const QList<platform::PassedOver>& passedOver)
{
    // Day folders and the program's own dot-names belong there.
    const auto isDayFolder = [](const platform::PassedOver& entry) {
        return entry.refusal.kind == platform::FileRefusal::Folder
            && std::all_of(entry.name.begin(), entry.name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    QList<platform::PassedOver> strangers;
    for (const platform::PassedOver& entry : passedOver) {
        if (!entry.name.startsWith(u'.') && !isDayFolder(entry))
            strangers << entry;
    }
    for (const platform::PassedOver& entry : m_queuePassedOver.fresh(strangers))
        error(QStringLiteral("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: ") + folder + entry.name + QStringLiteral(" - ")
              + entry.refusal.russianText());
}

void LineProtocol::tellForeignLedgerFiles(const QString& folder)
{
    const QList<platform::ForeignLedgerFile> foreign = platform::foreignLedgerFiles(QFile::encodeName(folder));
    QByteArray told;
    for (const platform::ForeignLedgerFile& file : foreign)
        told += file.path + ' ' + QByteArray::number(quint64(file.owner)) + '\n';
    if (told == std::exchange(m_toldForeignLedger[folder], told))
        return;
    for (const platform::ForeignLedgerFile& file : foreign) {
        const QString text = (file.isLock ? QStringLiteral("ЧУЖОЙ ФАЙЛ БЛОКИРОВКИ НЕ УЧИТЫВАЕТСЯ: ")
                                          : QStringLiteral("ЧУЖОЙ ФАЙЛ УЧЕТА НЕ УЧИТЫВАЕТСЯ: "))
            + QFile::decodeName(file.path) + QStringLiteral(" (") + platform::HoldingProcess{0, file.owner, true}.russianText()
            + u')';
        error(text);
        m_services.ui.showMessage(QStringLiteral("Error\u00A0"), text);
    }
}

void LineProtocol::moveSentMarkers(const QStringList& names)
{
    const QString folder = outgoingFolder();
    bool moved = false;
    for (const QString& name : names) {
        QString target;
        // Quietly again at every scan until the day folder takes it.
        if (IsSentMarkerName(name) && IsOwnMarker(folder, name)
            && MoveSentMarker(folder, m_status.workingDay, name, target).ok()) {
            info(QStringLiteral("ПЕРЕИМЕНОВАНИЕ: ") + folder + name + QStringLiteral(" -> ") + target);
            moved = true;
        }
    }
    if (moved) {
        m_services.lists->RefreshSentList();
        m_services.lists->RefreshQueueList();
    }
}

} // namespace vorlink
