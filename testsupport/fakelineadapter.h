#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace testsupport {

// The master side of a pseudo-terminal pair standing in for a serial line
// adapter: the program opens slavePath() as its COM port; the test writes the
// adapter's bytes and reads what the program sent.
class FakeLineAdapter {
public:
    FakeLineAdapter();
    ~FakeLineAdapter();
    FakeLineAdapter(const FakeLineAdapter&) = delete;
    FakeLineAdapter& operator=(const FakeLineAdapter&) = delete;

    bool isOpen() const;
    QString slavePath() const;
    void write(const QByteArray& bytes);
    // Everything the program has sent so far.
    QByteArray received() const;
    // Whether at least count bytes arrived within the bound.
    bool waitForBytes(qsizetype count, std::chrono::milliseconds bound) const;
    void clearReceived();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace testsupport
