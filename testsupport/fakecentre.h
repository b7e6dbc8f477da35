#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

namespace testsupport {

struct FakeCentreOptions {
    bool automatic = false;
    QString stateFile;
    std::chrono::milliseconds keepAliveEvery{3000};
    std::uint8_t keepAliveByte = 30;
    // In automatic mode, once the link is open: every so often (0: never) the
    // centre asks to confirm reception ("ПОДТВЕРДИТЕ ПРИЕМ Р nnn") or sends a
    // telegram of the category alertCategory, by turns.
    std::chrono::milliseconds eventsEvery{0};
    // How many such events the centre plays in all (0: for ever); replayEvents()
    // plays as many again.
    int eventCount = 0;
    QString alertCategory = QStringLiteral("ВН");
    // In automatic mode: the first numbered telegram from the program is not
    // counted, and its connection is closed at once (a drop right after sending).
    bool dropFirstTelegram = false;
    // Every connection is accepted and closed at once, without a byte: a peer
    // that would draw a client into reconnecting in a tight loop.
    bool closeOnAccept = false;
    // In automatic mode: once the link is open, this many numbered telegrams in
    // one write instead of one, and with closeAfterBurst the connection closed
    // right after that write.
    int burst = 1;
    bool closeAfterBurst = false;
    // In automatic mode: "ЗЗ" is never answered (a centre that leaves the
    // program's sent telegram uncounted and its queue waiting).
    bool silentToZZ = false;
};

// A message switching centre on the loopback interface for the link program's
// tests and demo. Every connection is served on its own; every byte received is
// recorded. Scripted steps act on the newest connection. In automatic mode it
// plays a centre: it opens with its counters and "ОТКРОЙТЕ", answers "КС ВАШ"
// with "СВЯЗЬ РБ", a receipt confirmation with "СВЯЗЬ РБ", "ЗЗ" with its counters,
// "КС СТОП" with "СВЯЗЬ БА" and an unnumbered "ССС" with "ССС ПРИНЯТО", sends a
// numbered telegram with its trailer once the link is open, and an urgent
// keep-alive byte every few seconds; it keeps the receipt confirmations it is sent
// and, when asked to, now and then asks for one or sends a category telegram. As a
// real centre does, it sends again the telegrams after the number a "КС ВАШ" names
// (at most ten), then "ПОВТОР ОКОНЧЕН". Its counters are kept per day in the state
// file, when one is given.
class FakeCentre {
public:
    using Milliseconds = std::chrono::milliseconds;

    using Options = FakeCentreOptions;

    // Listens on 127.0.0.1:port; 0 takes any free port.
    explicit FakeCentre(std::uint16_t port = 0, Options options = {});
    ~FakeCentre();
    FakeCentre(const FakeCentre&) = delete;
    FakeCentre& operator=(const FakeCentre&) = delete;

    bool isListening() const;
    std::uint16_t port() const;
    int connectionCount() const;
    bool waitForConnection(Milliseconds bound, int count = 1) const;

    // Text in code page 866 (the wide text is converted), raw bytes, one urgent byte.
    void send866(const QString& text);
    void sendBytes(const QByteArray& bytes);
    void sendUrgent(std::uint8_t byte);
    // Whether the text (code page 866, register markers ignored) arrived on the
    // newest connection within the bound.
    bool waitForText(const QString& text, Milliseconds bound) const;
    // Urgent bytes echoed back by the program.
    QByteArray urgentReceived() const;
    void closeConnection();
    // All bytes received on the newest connection, markers included.
    QByteArray received() const;
    // The receipt confirmations ("КС Р..." bodies, code page 866) received so far.
    QList<QByteArray> confirmations() const;
    // Every numbered telegram received from the program, on any connection, in
    // order (the text after "ЗЦЗЦ ", code page 866, markers removed).
    QList<QByteArray> telegramsReceived() const;
    // The centre's counts: telegrams received from the program, sent to it.
    int inCount() const;
    int outCount() const;
    // Automatic mode: "ЗЗ" goes unanswered while held (the count is held back).
    void holdCounts(bool hold);
    // Automatic mode: count telegrams of the centre sent in one write on the
    // newest connection; with cutAt >= 0 the last is cut after that many bytes,
    // as a line that broke in the middle of it (it counts as sent all the same).
    void sendTelegrams(int count, qsizetype cutAt = -1);
    // Automatic mode: the events of the options are played again from the first.
    void replayEvents();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace testsupport
