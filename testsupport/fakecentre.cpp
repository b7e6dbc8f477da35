#include "testsupport/fakecentre.h"

#include "platform/codepage.h"

#include <QDate>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Every service line and telegram is built and compared in code page 866, so the search keys in
// answer() must be encoded here too.
QByteArray oem(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

// Parsing and waitForText both run on text stripped of these characters, so "ЗЦ|ЗЦ" in the stream
// still matches "ЗЦЗЦ".
QByteArray withoutMarkers(QByteArray text)
{
    text.removeIf([](char c) { return c == '|' || c == '#' || c == '&'; });
    return text;
}

// The counters run from 000 to 999 and then on from 000, as the centre's do.
constexpr int kCounterModulo = 1000;

// 999 gives 0.
int nextNumber(int n)
{
    return (n + 1) % kCounterModulo;
}

// How many numbers `to` lies after `from`, round the wrap.
int numbersAfter(int from, int to)
{
    // The second modulo is needed because C++ % keeps the sign of the dividend: numbersAfter(998,
    // 2) = (-996 + 1000) % 1000 = 4.
    return ((to - from) % kCounterModulo + kCounterModulo) % kCounterModulo;
}

QByteArray number3(int n)
{
    // The modulo keeps the field at three digits, e.g. 7 gives "007" and 1007 gives "007" as well.
    return QByteArray::number(n % kCounterModulo).rightJustified(3, '0');
}

// A numbered telegram begins with its three digits and a blank (000 too).
bool isNumberedTelegram(const QByteArray& body)
{
    // At least one character must follow the blank, so a bare "123 " is not taken as a telegram.
    return body.size() > 4 && std::all_of(body.begin(), body.begin() + 3, [](char c) { return c >= '0' && c <= '9'; })
        && body[3] == ' ';
}

QByteArray framed(const QByteArray& body)
{
    // Service answers get a CRLF before the end marker; telegram() builds its own framing, with a
    // trailing time line.
    return "\r\n" + oem(QStringLiteral("ЗЦЗЦ ")) + body + "\r\n" + oem(QStringLiteral("НННН  ")) + "\r\n";
}

// Also the longest the destructor waits for the thread to notice stop, and the resolution of the
// keep-alive and event timers.
constexpr int kConnectionPollMs = 20;

// received holds everything ever read, for waitForText and received(). unparsed is the
// marker-stripped tail still waiting to be parsed. telegramSent marks the one automatic burst and
// also gates the periodic events. askNext alternates the two kinds of event.
struct Connection {
    int socket = -1;
    QByteArray received;
    QByteArray urgent;
    QByteArray unparsed;
    Clock::time_point lastKeepAlive = Clock::now();
    bool telegramSent = false;
    Clock::time_point lastEvent = Clock::now();
    bool askNext = true;
};

} // namespace

// The fields from connections down are read and written only under lock. options, listener and
// port are set before the thread starts and are only read after that.
struct FakeCentre::State {
    Options options;
    int listener = -1;
    std::uint16_t port = 0;
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    // Entries are never removed: a closed one keeps socket -1, so positions stay stable and
    // newest() can still return it.
    std::vector<std::unique_ptr<Connection>> connections;
    // Counts connections closed at once under closeOnAccept as well.
    int accepted = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    // Counters of the day: telegrams received from the program, telegrams sent to it.
    QString day;
    // inCount is the number of the last telegram received (taken from the telegram itself), not a
    // tally; outCount is the number of the last one sent.
    int inCount = 0;
    int outCount = 0;
    QList<QByteArray> confirmations;
    QList<QByteArray> telegrams;
    // One-shot flag for dropFirstTelegram.
    bool telegramDropped = false;
    // When set, the counters reply to "ЗЗ" is suppressed.
    bool countsHeld = false;
    int eventsPlayed = 0;
    // The most the centre sends again on one "КС ВАШ".
    static constexpr int kMaxRepeat = 10;

    // Every public sender and reader works on the last accepted connection, even after it has
    // closed; writes to it then do nothing.
    Connection* newest() const { return connections.empty() ? nullptr : connections.back().get(); }

    void write(Connection& c, const QByteArray& bytes, int flags = 0)
    {
        // MSG_NOSIGNAL stops a peer that has gone away from raising SIGPIPE; a short or failed
        // send is ignored.
        if (c.socket >= 0)
            ::send(c.socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | flags);
    }

    void loadState()
    {
        // A state file from another day is ignored, so the counters start again at 0 each day.
        day = QDate::currentDate().toString(QStringLiteral("MMdd"));
        QFile file(options.stateFile);
        if (options.stateFile.isEmpty() || !file.open(QIODevice::ReadOnly))
            return;
        // The file holds "MMdd in out", e.g. "0113 5 12".
        const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
        if (fields.size() == 3 && QString::fromLatin1(fields[0]) == day) {
            inCount = fields[1].toInt() % kCounterModulo;
            outCount = fields[2].toInt() % kCounterModulo;
        }
    }

    void saveState() const
    {
        QFile file(options.stateFile);
        // Without a configured file nothing is written.
        if (!options.stateFile.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(day.toLatin1() + ' ' + QByteArray::number(inCount) + ' ' + QByteArray::number(outCount) + '\n');
    }

    QByteArray counters(const QString& words) const
    {
        // With in 5 and out 12: "ВАШ 005 НАШ 012 ПОСЛЕДНИЕ " followed by the words.
        return oem(QStringLiteral("ВАШ ")) + number3(inCount) + oem(QStringLiteral(" НАШ ")) + number3(outCount)
            + oem(QStringLiteral(" ПОСЛЕДНИЕ ") + words);
    }

    static QByteArray telegram(int number, const QString& category = QStringLiteral("ПР"))
    {
        // Every telegram has the same fixed text; only the number and the category change.
        const QByteArray body = number3(number)
            + oem(u' ' + category
                  + QStringLiteral("12 131205 1205\r\nМОСКВА 101000 ИВАНОВУ=\r\n"
                                   "ПРИВЕТ ИЗ ЦЕНТРА=\r\nПЕТРОВ-\r\n"));
        return "\r\n" + oem(QStringLiteral("ЗЦЗЦ ")) + body + oem(QStringLiteral("НННН  ")) + "1205 13.12 0001\r\n";
    }

    void sendTelegram(Connection& c, const QString& category = QStringLiteral("ПР"))
    {
        // The number is advanced and saved before sending, so the telegram carries the new number.
        outCount = nextNumber(outCount);
        saveState();
        write(c, telegram(outCount, category));
    }

    void sendBurst(Connection& c, int count, qsizetype cutAt = -1)
    {
        // All the numbers are used up even when the last telegram is cut short; count 0 still
        // saves state and writes nothing.
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            outCount = nextNumber(outCount);
            QByteArray one = telegram(outCount);
            if (i == count - 1 && cutAt >= 0)
                one.truncate(cutAt);
            bytes += one;
        }
        saveState();
        write(c, bytes);
    }

    // The program names the last telegram it has: what came after is sent again.
    void repeatAfter(Connection& c, int theirs)
    {
        // With theirs 7 and outCount 10, missing is 3, so 008, 009 and 010 are resent and then
        // "ПОВТОР ОКОНЧЕН". More than kMaxRepeat missing sends nothing.
        const int missing = numbersAfter(theirs, outCount);
        if (missing == 0 || missing > kMaxRepeat)
            return;
        QByteArray bytes;
        // The loop stops at nextNumber(outCount) so that it works across the wrap: theirs 998 and
        // outCount 1 resend 999, 000 and 001.
        for (int n = nextNumber(theirs); n != nextNumber(outCount); n = nextNumber(n))
            bytes += telegram(n);
        write(c, bytes + framed(oem(QStringLiteral("ПОВТОР ОКОНЧЕН"))));
    }

    // The automatic centre's answers to what the program sent.
    void answer(Connection& c)
    {
        const QByteArray start = oem(QStringLiteral("ЗЦЗЦ "));
        const QByteArray end = oem(QStringLiteral("НННН  "));
        // Each pass consumes one complete item; an incomplete tail stays in unparsed for the next
        // recv. From here on unparsed holds marker-stripped text.
        for (;;) {
            const QByteArray text = withoutMarkers(c.unparsed);
            const qsizetype zz = text.indexOf(oem(QStringLiteral("ЗЗ ")));
            const qsizetype s = text.indexOf(start);
            // A "ЗЗ" before any start marker is consumed on its own (three bytes in cp866).
            if (zz >= 0 && (s < 0 || zz < s)) {
                c.unparsed = text.mid(zz + 3);
                if (!countsHeld && !options.silentToZZ)
                    write(c, framed(counters(QStringLiteral("СВЯЗЬ РБ"))));
                continue;
            }
            if (s < 0)
                return;
            const qsizetype e = text.indexOf(end, s);
            if (e < 0)
                return;
            // The body lies between the two markers, trimmed.
            const QByteArray body = text.mid(s + start.size(), e - s - start.size()).trimmed();
            c.unparsed = text.mid(e + end.size());
            if (body.startsWith(oem(QStringLiteral("КС ВАШ")))) {
                write(c, framed(oem(QStringLiteral("СВЯЗЬ РБ"))));
                const QByteArray theirs = body.mid(oem(QStringLiteral("КС ВАШ ")).size(), 3);
                bool isNumber = false;
                const int number = theirs.toInt(&isNumber);
                // Behind the centre by up to half the circle: the program lacks these.
                const int behind = isNumber ? numbersAfter(number, outCount) : 0;
                if (behind > 0 && behind <= kCounterModulo / 2) {
                    repeatAfter(c, number);
                } else if (!c.telegramSent) {
                    c.telegramSent = true;
                    sendBurst(c, options.burst);
                    if (options.closeAfterBurst) {
                        ::close(c.socket);
                        c.socket = -1;
                        return;
                    }
                }
            } else if (body.startsWith(oem(QStringLiteral("КС СТОП")))) {
                write(c, framed(oem(QStringLiteral("СВЯЗЬ БА"))));
            } else if (body.startsWith(oem(QStringLiteral("КС Р")))) {
                // Reception confirmed: the line is open again.
                confirmations << body;
                write(c, framed(oem(QStringLiteral("СВЯЗЬ РБ"))));
            } else if (body.startsWith(oem(QStringLiteral("ССС")))) {
                write(c, framed(oem(QStringLiteral("ССС ПРИНЯТО"))));
            } else if (isNumberedTelegram(body)) {
                // The connection is closed without recording the telegram or moving inCount, so
                // the program has to send it again.
                if (options.dropFirstTelegram && !telegramDropped) {
                    telegramDropped = true;
                    ::close(c.socket);
                    c.socket = -1;
                    return;
                }
                telegrams << body;
                // Follows the program's own number instead of counting up.
                inCount = body.left(3).toInt();
                saveState();
            }
        }
    }

    void run()
    {
        while (!stop) {
            // Rebuilt on each pass: index 0 is the listener, and index i is connections[i - 1].
            // Closed sockets enter as -1, which poll ignores.
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            {
                std::lock_guard guard(lock);
                for (const auto& c : connections)
                    fds.push_back({c->socket, short(POLLIN | POLLPRI), 0});
            }
            // A failed poll, e.g. one interrupted by a signal, just starts the pass again.
            if (::poll(fds.data(), nfds_t(fds.size()), kConnectionPollMs) < 0)
                continue;
            // The lock is held for the rest of the pass, answers included, so the public methods
            // wait for it.
            std::lock_guard guard(lock);
            if (fds[0].revents & POLLIN) {
                const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (socket >= 0 && options.closeOnAccept) {
                    ::close(socket);
                    ++accepted;
                } else if (socket >= 0) {
                    auto c = std::make_unique<Connection>();
                    c->socket = socket;
                    if (options.automatic)
                        write(*c, framed(counters(QStringLiteral("ОТКРОЙТЕ СВЯЗЬ"))));
                    connections.push_back(std::move(c));
                    ++accepted;
                }
            }
            // Connections accepted during this pass have no poll entry yet and wait for the next
            // pass; the fd check skips any entry closed since the poll.
            for (size_t i = 1; i < fds.size() && i <= connections.size(); ++i) {
                Connection& c = *connections[i - 1];
                if (c.socket < 0 || c.socket != fds[i].fd)
                    continue;
                if (fds[i].revents & POLLPRI) {
                    char byte = 0;
                    if (::recv(c.socket, &byte, 1, MSG_OOB) == 1)
                        c.urgent += byte;
                }
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    char buffer[4096];
                    // MSG_DONTWAIT keeps a wakeup caused only by POLLHUP or POLLERR from blocking
                    // the thread.
                    const ssize_t got = ::recv(c.socket, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (got > 0) {
                        c.received.append(buffer, got);
                        c.unparsed.append(buffer, got);
                        if (options.automatic)
                            answer(c);
                    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        ::close(c.socket);
                        c.socket = -1;
                    }
                }
            }
            if (options.automatic) {
                for (const auto& c : connections) {
                    if (c->socket >= 0 && Clock::now() - c->lastKeepAlive >= options.keepAliveEvery) {
                        c->lastKeepAlive = Clock::now();
                        write(*c, QByteArray(1, char(options.keepAliveByte)), MSG_OOB);
                    }
                    // eventCount 0 means no limit; eventsPlayed is shared across all connections.
                    const bool eventsLeft = options.eventCount == 0 || eventsPlayed < options.eventCount;
                    // Events start only after the connection's burst and only if eventsEvery is
                    // positive.
                    if (c->socket >= 0 && c->telegramSent && options.eventsEvery.count() > 0 && eventsLeft
                        && Clock::now() - c->lastEvent >= options.eventsEvery) {
                        c->lastEvent = Clock::now();
                        ++eventsPlayed;
                        // The events alternate: first a request to confirm the last number sent,
                        // then a new telegram in alertCategory.
                        if (c->askNext)
                            write(*c, framed(oem(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р ")) + number3(outCount)));
                        else
                            sendTelegram(*c, options.alertCategory);
                        c->askNext = !c->askNext;
                    }
                }
            }
            // Wakes waiters after each pass, so their predicates are checked at least every poll
            // period.
            changed.notify_all();
        }
    }
};

// The state is loaded before listening. If bind or listen fails, the listener stays -1, no thread
// starts and port() returns 0.
FakeCentre::FakeCentre(std::uint16_t port, Options options)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.options = std::move(options);
    s.loadState();
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // With port 0 the system picks a free port; getsockname below reads back the one actually
    // bound.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s.listener, 8) != 0) {
        ::close(s.listener);
        s.listener = -1;
        return;
    }
    socklen_t length = sizeof address;
    ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length);
    s.port = ntohs(address.sin_port);
    // The thread keeps a reference to State, which stays in place because it is held by a
    // unique_ptr.
    s.thread = std::thread([&s] { s.run(); });
}

// The thread is joined before any socket is closed, so run never polls a closed descriptor; this
// can take up to one poll period.
FakeCentre::~FakeCentre()
{
    State& s = *m_state;
    s.stop = true;
    if (s.thread.joinable())
        s.thread.join();
    for (const auto& c : s.connections) {
        if (c->socket >= 0)
            ::close(c->socket);
    }
    if (s.listener >= 0)
        ::close(s.listener);
}

bool FakeCentre::isListening() const
{
    return m_state->listener >= 0;
}

std::uint16_t FakeCentre::port() const
{
    return m_state->port;
}

int FakeCentre::connectionCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->accepted;
}

bool FakeCentre::waitForConnection(Milliseconds bound, int count) const
{
    std::unique_lock guard(m_state->lock);
    // The count includes connections closed on accept; the predicate is checked again on each
    // notify.
    return m_state->changed.wait_for(guard, bound, [&] { return m_state->accepted >= count; });
}

void FakeCentre::send866(const QString& text)
{
    sendBytes(oem(text));
}

void FakeCentre::sendBytes(const QByteArray& bytes)
{
    std::lock_guard guard(m_state->lock);
    // Without any connection yet, the bytes are dropped.
    if (Connection* c = m_state->newest())
        m_state->write(*c, bytes);
}

void FakeCentre::sendUrgent(std::uint8_t byte)
{
    std::lock_guard guard(m_state->lock);
    if (Connection* c = m_state->newest())
        m_state->write(*c, QByteArray(1, char(byte)), MSG_OOB);
}

bool FakeCentre::waitForText(const QString& text, Milliseconds bound) const
{
    // Both sides are stripped of markers, and only the newest connection's history is searched.
    const QByteArray expectedText = withoutMarkers(oem(text));
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, bound, [&] {
        const Connection* c = m_state->newest();
        return c && withoutMarkers(c->received).contains(expectedText);
    });
}

QByteArray FakeCentre::urgentReceived() const
{
    std::lock_guard guard(m_state->lock);
    const Connection* c = m_state->newest();
    return c ? c->urgent : QByteArray();
}

void FakeCentre::closeConnection()
{
    std::lock_guard guard(m_state->lock);
    // The entry stays in the list, so received() and urgentReceived() still return what this
    // connection got.
    if (Connection* c = m_state->newest(); c && c->socket >= 0) {
        ::close(c->socket);
        c->socket = -1;
    }
}

QByteArray FakeCentre::received() const
{
    std::lock_guard guard(m_state->lock);
    const Connection* c = m_state->newest();
    return c ? c->received : QByteArray();
}

QList<QByteArray> FakeCentre::confirmations() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->confirmations;
}

QList<QByteArray> FakeCentre::telegramsReceived() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->telegrams;
}

int FakeCentre::inCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->inCount;
}

int FakeCentre::outCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->outCount;
}

void FakeCentre::holdCounts(bool hold)
{
    std::lock_guard guard(m_state->lock);
    m_state->countsHeld = hold;
}

// Goes through sendBurst without setting telegramSent, so it does not start the periodic events.
void FakeCentre::sendTelegrams(int count, qsizetype cutAt)
{
    std::lock_guard guard(m_state->lock);
    if (Connection* c = m_state->newest())
        m_state->sendBurst(*c, count, cutAt);
}

// Restarts every timer, so the next event comes a full eventsEvery later and begins with a
// confirmation request.
void FakeCentre::replayEvents()
{
    std::lock_guard guard(m_state->lock);
    m_state->eventsPlayed = 0;
    for (const auto& c : m_state->connections) {
        c->askNext = true;
        c->lastEvent = Clock::now();
    }
}

} // namespace testsupport
