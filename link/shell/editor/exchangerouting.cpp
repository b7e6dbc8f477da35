/*
 * Moves raw bytes between the line, files and the tape perforator when the operator presses and
 * releases the routing bar's start button. Click first clears RouteActive and RouteTarget in the
 * engine's shared status, then hands over to start or stop. Routes from a tape or a file are
 * carried out entirely inside start. A route from the line only records its target in the status
 * and returns; stop later restores the perforator's no-block setting or saves the collected
 * RouteFileBuffer to a file. Every start and every stop is journalled as information, and failed
 * reads and writes are journalled as errors with their path.
 */
#include "link/shell/editor/exchangerouting.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/telegramfiles.h"
#include "link/shell/engine/vumoengine.h"
#include "platform/files.h"
#include "platform/uiservice.h"

#include <cerrno>

namespace vorlink {
namespace {

// Pairs of description and pattern separated by "|". The open dialog and the save dialog both use
// this filter.
const QString kTlgFilter = QStringLiteral("ТЛГ файлы (*.tlg)|*.tlg|Все файлы|*.*");
const QString kTlgExt = QStringLiteral("tlg");
// FeedLeader sends this byte kLeaderLength (25) times in a row.
constexpr char kLeaderCharacter = '|';
// The values stored in status.RouteTarget while a line route runs. Click writes 0 when no route is
// active.
enum RouteTargetCode : int { kRouteToLine = 1, kRouteToFile = 2, kRouteToTape = 3 };

// Callers treat an empty path as meaning that no file was chosen, and then write nothing.
QString saveName(platform::UiService& ui)
{
    // The chosen file grows: nothing in it is replaced.
    return ui
        .saveFileName(
            {.caption = QStringLiteral("Сохранить"), .filter = kTlgFilter, .defaultExt = kTlgExt, .confirmOverwrite = false})
        .path;
}

} // namespace

// Tape breaks out of the switch to the final return, so every enumerator yields a name. For
// example, Line with File gives "ЛИНИЯ" and "ФАЙЛ", and start joins them as "ЛИНИЯ->ФАЙЛ".
QString RouteMediumName(RouteMedium medium)
{
    switch (medium) {
    case RouteMedium::Line:
        return QStringLiteral("ЛИНИЯ");
    case RouteMedium::File:
        return QStringLiteral("ФАЙЛ");
    case RouteMedium::Tape:
        break;
    }
    return QStringLiteral("ПЛ");
}

// readTape may be empty. start checks it before calling and treats an empty function as a
// cancelled dialog.
ExchangeRouting::ExchangeRouting(VumoEngine& engine, std::function<std::optional<QByteArray>()> readTape)
    : m_engine(engine)
    , m_readTape(std::move(readTape))
{
}

// The tape needs prfEnable, and either a perforator that is active or the configured no-block
// mode.
bool ExchangeRouting::TapeUsable() const
{
    const _tlg_config& config = m_engine.config();
    return config.prfEnable && (m_engine.services().perforator->IsActive() || config.prfNoBlock);
}

void ExchangeRouting::info(const QString& text)
{
    m_engine.journal().AddText(text, kJournalInfo);
}

// Returns true only when AppendToFile succeeded. A failure is journalled as an error that names
// the path.
bool ExchangeRouting::append(const QString& path, const QByteArray& bytes)
{
    if (TelegramFiles::AppendToFile(path, bytes))
        return true;
    m_engine.journal().AddText(QStringLiteral("ОШИБКА ЗАПИСИ ФАЙЛА: ") + path, kJournalError);
    return false;
}

// The chosen path is returned through the argument even when reading fails, so the journal entries
// can name it. An empty path means the dialog was cancelled, and nothing is journalled.
std::optional<QByteArray> ExchangeRouting::readRouteFile(QString& path)
{
    path = m_engine.services().ui.openFileName({.caption = QStringLiteral("Открыть"), .filter = kTlgFilter}).path;
    if (path.isEmpty())
        return std::nullopt;
    // A missing file is reported with the system's ENOENT text. Any other failure is reported with
    // the refusal's own Russian text.
    const platform::SmallFileRead read = platform::readSmallFile(path, kQueuedReadLimit, platform::Oversize::ReadHead);
    if (!read.ok() || read.missing) {
        m_engine.journal().AddText(QStringLiteral("ОШИБКА ЧТЕНИЯ ФАЙЛА: ") + path + QStringLiteral(" - ")
                                       + (read.missing ? platform::systemErrorText(ENOENT) : read.refusal.russianText()),
                                   kJournalError);
        return std::nullopt;
    }
    const QByteArray& bytes = read.content.bytes();
    // An empty file, or one of kMaxQueuedText bytes or more, is refused without a journal entry.
    if (bytes.isEmpty() || bytes.size() >= kMaxQueuedText)
        return std::nullopt;
    return bytes;
}

// Both flags are reset before anything else, so any click, up or down, ends a running line route.
// The result is true only when start left RouteActive set, which happens only for a line source. A
// missing source or target returns false with the route cleared.
bool ExchangeRouting::Click(std::optional<RouteMedium> source, std::optional<RouteMedium> target, bool down)
{
    _tlg_status& status = m_engine.status();
    status.RouteActive = 0;
    status.RouteTarget = 0;
    if (!source || !target)
        return false;
    if (down) {
        start(*source, *target);
        return status.RouteActive != 0;
    }
    stop(*source, *target);
    return false;
}

void ExchangeRouting::start(RouteMedium source, RouteMedium target)
{
    _tlg_status& status = m_engine.status();
    PerforatorThread& perforator = *m_engine.services().perforator;
    // Cleared on every start, so a line-to-file route collects only what arrives after this click.
    status.RouteFileBuffer.clear();
    const QString route = RouteMediumName(source) + QStringLiteral("->") + RouteMediumName(target);
    info(QStringLiteral("Запуск: ") + route);
    switch (source) {
    // A tape source is sent at once. A cancelled dialog, or a missing reader, ends the route
    // silently after the "Запуск" entry.
    case RouteMedium::Tape: {
        const std::optional<QByteArray> tape = m_readTape ? m_readTape() : std::nullopt;
        if (!tape)
            return;
        if (target == RouteMedium::Line) {
            m_engine.line().SendToLine(*tape);
        } else if (target == RouteMedium::File) {
            const QString path = saveName(m_engine.services().ui);
            if (!path.isEmpty() && append(path, *tape))
                info(QStringLiteral("Передача: ") + route + u' ' + path);
        } else {
            // This branch covers the Tape-to-Tape route: the port is held before the text is sent
            // to the perforator.
            perforator.HoldPort();
            perforator.Send(*tape);
        }
        return;
    }
    // The line route only marks its target here; nothing else is sent now.
    case RouteMedium::Line:
        status.RouteActive = 1;
        status.RouteTarget = target == RouteMedium::Line ? kRouteToLine
            : target == RouteMedium::File                ? kRouteToFile
                                                         : kRouteToTape;
        if (target == RouteMedium::Tape) {
            // The perforator is switched to blocking mode for the duration of the route. stop puts
            // back config.prfNoBlock.
            perforator.SetNoBlock(false);
            perforator.HoldPort();
        }
        return;
    case RouteMedium::File: {
        // File-to-File does nothing beyond the "Запуск" entry already journalled.
        if (target == RouteMedium::File)
            return;
        QString path;
        const std::optional<QByteArray> bytes = readRouteFile(path);
        if (!bytes)
            return;
        info(QStringLiteral("Передача: ") + RouteMediumName(source) + u'(' + path + QStringLiteral(")->")
             + RouteMediumName(target));
        if (target == RouteMedium::Tape) {
            perforator.HoldPort();
            perforator.Send(*bytes);
        } else {
            m_engine.line().SendToLine(*bytes);
        }
        return;
    }
    }
}

// Only the two line routes need tearing down, because the other routes finished inside start.
// Click has already cleared RouteActive before this runs.
void ExchangeRouting::stop(RouteMedium source, RouteMedium target)
{
    const QString route = RouteMediumName(source) + QStringLiteral("->") + RouteMediumName(target);
    if (source == RouteMedium::Line && target == RouteMedium::Tape)
        m_engine.services().perforator->SetNoBlock(m_engine.config().prfNoBlock);
    // The buffer is offered for saving only when something arrived. A cancelled dialog drops the
    // buffer unsaved, because the next start clears it.
    if (source == RouteMedium::Line && target == RouteMedium::File && !m_engine.status().RouteFileBuffer.isEmpty()) {
        const QString path = saveName(m_engine.services().ui);
        if (!path.isEmpty() && append(path, m_engine.status().RouteFileBuffer))
            info(QStringLiteral("Сохранение: ") + route + u'(' + path + u')');
    }
    info(QStringLiteral("Останов: ") + route);
}

// The port is held for the leader and then released once the perforator is idle, so it is not left
// held after the 25 bytes have gone out.
void ExchangeRouting::FeedLeader()
{
    PerforatorThread& perforator = *m_engine.services().perforator;
    perforator.HoldPort();
    perforator.Send(QByteArray(kLeaderLength, kLeaderCharacter));
    perforator.ReleasePortWhenIdle();
}

} // namespace vorlink
