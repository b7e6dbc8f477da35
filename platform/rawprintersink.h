#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Hands a raw job (bytes the printer understands as they are) to a printer
// queue. A target "file:PATH" writes the job to that file instead, replacing it:
// tests and demonstrations print there without a print system.
class RawPrinterSink {
public:
    virtual ~RawPrinterSink() = default;
    // True when the queue took the job; else error tells why.
    virtual bool Submit(const QString& target, const QString& jobName, const QByteArray& job, QString& error);
};

inline constexpr char kRawPrinterFilePrefix[] = "file:";

} // namespace platform
