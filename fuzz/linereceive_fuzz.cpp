// The link program's line receiver: whatever the centre sends, cut into pieces of
// any size and with the line dropping anywhere, is filed only as received files
// of the day's folder, the buffer stays bounded and the counter a channel number.
#include "fuzz/fuzzinput.h"
#include "fuzz/quietui.h"
#include "fuzz/scratchfile.h"
#include "link/channel/exchangejournal.h"
#include "link/channel/lineprotocol.h"
#include "link/channel/queuelocks.h"
#include "link/core/ports/engineservices.h"
#include "link/core/ports/vumowindow.h"
#include "link/core/settings/settingsfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace vorlink;

namespace {

// A line that keeps nothing to send; its connection as the input says.
class Channel final : public ChannelThread {
public:
    bool IsConnected() const override { return connected; }
    bool connected = true;
};

class Window final : public VumoWindow {};

class Host final : public LineHost {
public:
    explicit Host(_tlg_status& status)
        : m_status(status)
    {
    }
    void SetAutomaticMode(bool on) override { m_status.AutomaticMode = on; }
    void UpdateClock() override {}
    QDateTime OfficeNow() const override { return QDateTime(QDate(2025, 12, 13), QTime(12, 0)); }
    int ScanCountdown() const override { return 30; }
    void SetScanCountdown(int) override {}
    int SchemaCopies(int) const override { return 1; }

private:
    _tlg_status& m_status;
};

// The program folder, in memory where the system has /dev/shm.
QString programFolder()
{
    static const fuzz::ScratchFile settings(QStringLiteral("vorlink.ini"));
    return QFileInfo(settings.path()).path();
}

// Every file lies where the program keeps it: the received ones right in the day's
// folder, the journal's in its folder, the settings file beside them and the
// queue folders' locks.
bool everyFileInItsPlace(const QString& folder)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(files.next());
        const bool received = relative.startsWith(QLatin1String("inp/1213/")) && relative.count(u'/') == 2;
        const bool journal = relative.startsWith(QLatin1String("prt/")) && relative.count(u'/') == 1;
        const bool settings = relative.startsWith(QLatin1String("vorlink.ini")) && !relative.contains(u'/');
        const bool queueLock = relative == QLatin1String("inp/") + vorlink::QueueLocks::kLockFileName
            || relative == QLatin1String("out/") + vorlink::QueueLocks::kLockFileName;
        if (!received && !journal && !settings && !queueLock) {
            std::fprintf(stderr, "a file out of its place: %s\n", qPrintable(relative));
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString folder = programFolder();
    for (const char* name : {"inp", "out", "prt"})
        QDir(folder + u'/' + QLatin1String(name)).removeRecursively();
    QFile::remove(folder + QStringLiteral("/vorlink.ini"));

    fuzz::Input input(data, size);
    const std::uint8_t settings = input.byte();
    _tlg_config config;
    config.pathInp = folder + QStringLiteral("/inp/");
    config.pathOut = folder + QStringLiteral("/out/");
    config.pathPrt = folder + QStringLiteral("/prt/");
    config.outputInAppendMode = (settings & 1) != 0;
    config.saveTlgAnsi = (settings & 2) != 0;
    config.correctInputTlg = (settings & 4) != 0;
    config.servicePlace = (settings & 8) != 0;
    config.CCM = (settings >> 4) & 1;
    _tlg_status status;
    status.workingDay = QStringLiteral("1213");
    status.workingDate = QStringLiteral("13/12");
    status.clockHhnn = QStringLiteral("1200");
    status.AutomaticMode = true;
    status.foldersFound = true;
    status.NumberInput = input.below(1000);

    fuzz::QuietUi ui;
    TProtocol journal;
    journal.SetFolder(config.pathPrt, ui);
    const SettingsFile settingsFile(folder + QStringLiteral("/vorlink.ini"));
    Window window;
    EngineServices services(ui);
    auto channel = std::make_unique<Channel>();
    Channel& line = *channel;
    services.channel = std::move(channel);
    Host host(status);
    LineProtocol protocol(config, status, journal, settingsFile, window, services, host);
    FUZZ_CHECK(protocol.CheckFolders());
    protocol.MakeWorkDayFolders(status.workingDay);

    while (input.left() > 0) {
        const QByteArray piece = input.bytes(255);
        // The line drops now and then, with what came still in hand.
        if (!piece.isEmpty() && piece.front() == '\x7f') {
            line.connected = false;
            protocol.OnLineStatus(QStringLiteral("Disconnect."));
            line.connected = true;
            continue;
        }
        protocol.OnLineReceive(piece);
        FUZZ_CHECK(protocol.ReceiveBuffer().size() <= LineProtocol::kMaxMessageLength + piece.size());
        FUZZ_CHECK(status.NumberInput >= 0 && status.NumberInput < vorlink::kCounterModulo);
    }
    protocol.RetryPendingReceipts();
    FUZZ_CHECK(everyFileInItsPlace(folder));
    return 0;
}
