/*
 * Shared plumbing for the fake module programs: finding files beside the executable or where an
 * environment variable points, reading script lines, appending output, finding the hub port, and
 * running the serve loop. serveHub connects, refuses a hub that checkHub does not trust, and
 * registers. It then polls with a short timeout, so it notices both packets and a closed
 * connection. Every packet except the hub's close goes to the caller's handler.
 */
#include "testsupport/moduleprogram.h"

#include "common/hubtrust/hubtrust.h"
#include "platform/files.h"
#include "platform/inifile.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The workstation's close command, obeyed only when it comes from the hub's own id.
constexpr int kClose = 103;
// Short enough that a closed hub ends the program soon.
constexpr int kPollMs = 200;

} // namespace

QString besideProgram(const char* variable, const QString& fileName)
{
    const QByteArray value = qgetenv(variable);
    // An empty variable counts as unset, so the name beside the executable is used.
    return value.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(fileName) : QString::fromLocal8Bit(value);
}

QStringList readScriptLines(const char* variable, const QString& fileName)
{
    // A 1 MiB cap handed to readSmallFile; a failed read is reported on stderr.
    constexpr qint64 kMaxScriptBytes = 1 << 20;
    const QString path = besideProgram(variable, fileName);
    const platform::SmallFileRead read = platform::readSmallFile(path, kMaxScriptBytes);
    if (!read.ok())
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(read.error));
    // The content is split even after a failed read; empty content gives one empty line, which a
    // script parser must skip.
    return QString::fromUtf8(read.content.bytes()).split(u'\n');
}

bool appendBesideProgram(const char* variable, const QString& fileName, const QByteArray& bytes)
{
    const platform::RegularFile file = platform::openRegularFileForWriting(besideProgram(variable, fileName), O_APPEND, 0644);
    // A short write counts as failure; O_APPEND puts each write at the current end, so appends
    // from several writers do not overwrite each other.
    return file.ok() && ::write(file.fd.get(), bytes.constData(), size_t(bytes.size())) == bytes.size();
}

int moduleHubPort(const char* variable)
{
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so those, like a
    // negative port, fall through to the ini file.
    const int port = qEnvironmentVariableIntValue(variable);
    if (port > 0)
        return port;
    const platform::IniFile ini(QDir(QCoreApplication::applicationDirPath()).filePath("winzelk.ini"));
    return int(ini.readInteger(QStringLiteral("COMMON"), QStringLiteral("MessageServerPort"), 0));
}

int serveHub(int port, int id, const std::function<void(HubTestClient&, const common::ModulePacket&)>& handle)
{
    HubTestClient hub;
    if (port <= 0 || !hub.connectTo(port))
        return 1;
    // Another account's listener on the hub's port is never registered with nor obeyed.
    if (const common::HubTrust trust = common::checkHub(hub.socketHandle()); !trust.trusted()) {
        if (!trust.refusal.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(trust.refusal));
        return 1;
    }
    if (!hub.registerAs(id))
        return 1;
    for (;;) {
        const auto packet = hub.receive(kPollMs);
        if (!packet) {
            // A timed-out receive checks without waiting whether the hub closed, so the program
            // ends within about kPollMs of the hub going.
            if (hub.waitClosed(0))
                return 0;
            continue;
        }
        // Only the workstation closes a module; another module's close is nothing.
        if (packet->command() == kClose && packet->source() == common::hubmodule::kHub)
            return 0;
        handle(hub, *packet);
    }
}

} // namespace testsupport
