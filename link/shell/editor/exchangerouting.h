#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vorlink {

class VumoEngine;

// The media of the routing bar, in the lists' order.
enum class RouteMedium { Line = 0, File = 1, Tape = 2 };
QString RouteMediumName(RouteMedium medium);

// Moves raw text between the line, files and tape on the operator's word. Routes
// from the line run until stopped (the receive path hands each chunk on); the
// others are done when Start returns.
class ExchangeRouting {
public:
    // readTape runs the tape input dialog: its text after "Принять", or nothing.
    ExchangeRouting(VumoEngine& engine, std::function<std::optional<QByteArray>()> readTape);

    // Whether "ПЛ" may be chosen now.
    bool TapeUsable() const;
    // A click of the start button, now down (start) or up (stop). True when the
    // button stays down afterwards.
    bool Click(std::optional<RouteMedium> source, std::optional<RouteMedium> target, bool down);
    // "Прогон": a leader of register codes.
    void FeedLeader();

    static constexpr int kLeaderLength = 25;

private:
    void start(RouteMedium source, RouteMedium target);
    void stop(RouteMedium source, RouteMedium target);
    void info(const QString& text);
    bool append(const QString& path, const QByteArray& bytes);
    std::optional<QByteArray> readRouteFile(QString& path);

    VumoEngine& m_engine;
    std::function<std::optional<QByteArray>()> m_readTape;
};

} // namespace vorlink
