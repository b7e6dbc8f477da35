#pragma once

#include "platform/outcome.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Where raw printer bytes go, from one setting text:
//   "/dev/usb/lp0"      a character device (anything else at a path is refused);
//   "cups:QUEUE"        a raw CUPS queue, through `lp -d QUEUE -o raw`;
//   "cups:"             the system's default queue, raw (`lp -o raw`);
//   "tcp:HOST:PORT"     a network printer's raw port (9100 as a rule);
//   "file:PATH"         a file that receives the bytes (tests, demonstrations).
struct RawPrinterTarget {
    enum class Kind { None, Device, Cups, Tcp, File };
    Kind kind = Kind::None;
    QString name; // device or file path, queue (empty: the default one) or host
    quint16 port = 0;
};

// None for an empty or malformed setting.
RawPrinterTarget ParseRawPrinterTarget(const QString& setting);

// Sends whole print jobs of raw bytes to one target.
class RawPrinterSink {
public:
    explicit RawPrinterSink(const QString& setting);

    bool Configured() const { return m_target.kind != RawPrinterTarget::Kind::None; }
    const RawPrinterTarget& Target() const { return m_target; }
    // The job's bytes, all or nothing reported as written; the reason otherwise.
    [[nodiscard]] Outcome Write(const QByteArray& bytes) const;

private:
    RawPrinterTarget m_target;
};

} // namespace platform
