#pragma once

#include "workstation/cash/framework/cashrequest.h"

#include <QFile>
#include <QString>

#include <utility>

namespace workstation::tests {

// The cash waits of tests with the fake register "ombrin": each try lasts until
// the request is done, or ends at once once the register has noted that it leaves
// the request unanswered (OMBRIN_SILENCES). A silent register costs no time, and
// an answer is waited for however busy the machine is, at most a second a try as
// in use.
class RegisterTicks : public WaitTicks {
public:
    explicit RegisterTicks(QString silences)
        : m_silences(std::move(silences))
    {
    }
    void BeforeRequest() override { m_seen = silences(); }
    void WaitTick(const std::function<bool()>& done) override
    {
        ++ticks;
        if (silences() > m_seen)
            return;
        EventLoopTicks().WaitTick([&] { return done() || silences() > m_seen; });
    }
    // Every try waited, for tests that count them.
    int ticks = 0;

private:
    qint64 silences() const
    {
        QFile file(m_silences);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

    QString m_silences;
    qint64 m_seen = 0;
};

} // namespace workstation::tests
