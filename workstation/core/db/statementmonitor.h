#pragma once

#include <QString>

#include <deque>
#include <functional>

namespace workstation {

// Watches every statement sent by the connections given it while it is active, keeping the
// most recent ones and handing each to a sink (the work journal in administrator
// mode). Password values never leave it in clear.
class DbStatementMonitor {
public:
    static constexpr int kMaxEntries = 100;
    using Sink = std::function<void(const QString& statement)>;

    void setActive(bool active) { m_active = active; }
    bool active() const { return m_active; }
    void setSink(Sink sink) { m_sink = std::move(sink); }

    // Entries are the statements themselves, without time stamp or category.
    void trace(const QString& statement);
    const std::deque<QString>& entries() const { return m_entries; }

    // The statement with every value assigned to a column whose name holds
    // "password" replaced by '***' (col = value, and INSERT column lists).
    static QString maskPasswords(const QString& statement);

private:
    bool m_active = false;
    Sink m_sink;
    std::deque<QString> m_entries;
};

} // namespace workstation
