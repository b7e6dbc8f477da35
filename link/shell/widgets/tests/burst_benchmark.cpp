// A burst of numbered telegrams in one write from the centre, filed by the whole
// link program's window (every telegram under its final name with its receipt,
// on the disk and counted in the settings file, the received list showing the
// day) beside the same burst taken by the same channel and filed by a bare loop
// as durably (each telegram written beside its name and renamed into place, what
// came in 100 ms made durable together, then the count stored): the yardstick,
// measured in the same run on the same machine. While the window files, a tab is
// clicked every 100 ms; prints how long each click took to be answered at most and
// the longest the window's loop stood still. Pairs are alternated; medians with
// the spread.
//
//   link_burst_benchmark [telegrams=990] [pairs=5]
#include "link/channel/exchangejournal.h"
#include "link/channel/tlgclient.h"
#include "link/channel/vpncontrol.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "link/shell/widgets/tform_vumo.h"
#include "platform/codepage.h"
#include "platform/replacingfile.h"
#include "platform/syncbatch.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace vorlink;

namespace {

constexpr int kWaitMs = 120000;
constexpr int kClickEveryMs = 100;
constexpr int kWatchEveryMs = 5;
constexpr int kBatchEveryMs = 100;

QByteArray oem(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

// The telegrams as the fake centre writes a burst: numbered from 1, each with its receipt.
QByteArray burst(int count)
{
    QByteArray bytes;
    for (int n = 1; n <= count; ++n) {
        bytes += "\r\n" + oem(QStringLiteral("ЗЦЗЦ ")) + QByteArray::number(n % 1000).rightJustified(3, '0')
            + oem(QStringLiteral(" ПР12 131205 1205\r\nМОСКВА 101000 ИВАНОВУ=\r\nПРИВЕТ ИЗ ЦЕНТРА=\r\nПЕТРОВ-\r\n"))
            + oem(QStringLiteral("НННН  ")) + "1205 13.12 0001\r\n";
    }
    return bytes;
}

// Runs the event loop until done() or the wait is over; false on the latter.
bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > kWaitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(kWatchEveryMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Files each telegram of what the line hands over, as a plain program would:
// written beside its name and renamed into place, what came in one batch made
// durable together, and only then the count stored.
class BareFiler final : public ChannelEvents {
public:
    explicit BareFiler(const testsupport::TempFolder& folder)
        : m_folder(folder)
    {
    }
    void OnLineReceive(const QByteArray& received) override
    {
        m_buffer += received;
        for (;;) {
            const qsizetype end = m_buffer.indexOf(m_endMarker);
            const qsizetype lineEnd = end < 0 ? -1 : m_buffer.indexOf("\r\n", end);
            if (lineEnd < 0)
                return;
            ++m_filed;
            const QString name = m_folder.filePath(QStringLiteral("%1.tlg").arg(m_filed, 4, 10, QLatin1Char('0')));
            if (!platform::replaceFile(name, QByteArrayView(m_buffer).first(lineEnd + 2), 0644, platform::FileReplace::Replace,
                                       &m_batch))
                m_failed = true;
            m_buffer.remove(0, lineEnd + 2);
        }
    }
    void storeBatch()
    {
        if (m_batch.isEmpty())
            return;
        const int filed = m_filed;
        if (!m_batch.sync()
            || !platform::replaceFile(m_folder.filePath(QStringLiteral("counter.ini")),
                                      "[STATUS]\r\nNumberInput=" + QByteArray::number(filed) + "\r\n"))
            m_failed = true;
        m_stored = filed;
    }
    int stored() const { return m_stored; }
    bool failed() const { return m_failed; }

private:
    const testsupport::TempFolder& m_folder;
    const QByteArray m_endMarker = oem(QStringLiteral("НННН"));
    QByteArray m_buffer;
    platform::SyncBatch m_batch;
    int m_filed = 0;
    int m_stored = 0;
    bool m_failed = false;
};

std::unique_ptr<CTlgClient> channel()
{
    return std::make_unique<CTlgClient>([] { return std::make_unique<NoVpnControl>(); });
}

// The yardstick: milliseconds from the write until the bare loop has filed and
// counted every telegram.
double bareFiling(const QByteArray& text, int count)
{
    testsupport::TempFolder folder;
    testsupport::FakeCentre centre;
    BareFiler filer(folder);
    auto line = channel();
    line->SetEvents(&filer);
    line->SetTcp(QStringLiteral("127.0.0.1"), centre.port(), QString(), 0);
    line->Resume();
    if (!centre.waitForConnection(std::chrono::seconds(10)) || !runUntil([&] { return line->IsConnected(); }))
        return -1;
    QTimer batches;
    QObject::connect(&batches, &QTimer::timeout, [&] { filer.storeBatch(); });
    QElapsedTimer took;
    took.start();
    batches.start(kBatchEveryMs);
    centre.sendBytes(text);
    const bool filed = runUntil([&] { return filer.stored() >= count || filer.failed(); });
    const double ms = double(took.nsecsElapsed()) / 1e6;
    batches.stop();
    line->SetEvents(nullptr);
    line->Terminate();
    return filed && !filer.failed() ? ms : -1;
}

struct Filing {
    double ms = -1;
    qint64 longestClickMs = 0;
    qint64 longestStillMs = 0;
    int clicks = 0;
};

// The whole window: from the write until every telegram is filed, counted and listed.
Filing programFiling(const QByteArray& text, int count)
{
    Filing result;
    testsupport::TempCurrentFolder folder;
    testsupport::FakeCentre centre;
    folder.write(QStringLiteral("vorlink.ini"),
                 QStringLiteral("[SERVER]\r\nTCP=1\r\nhost=127.0.0.1\r\nport=%1\r\n[STATUS]\r\n"
                                "Automatic=1\r\n[OTHER]\r\nAskOnClose=0\r\n")
                     .arg(centre.port())
                     .toUtf8());
    ProgramValues values;
    values.settingsPath = folder.filePath(QStringLiteral("vorlink.ini"));
    testsupport::ScriptedUi ui;
    EngineServices services(ui);
    services.channel = channel();
    auto lists = std::make_unique<TelegramLists>();
    TelegramLists* listsPort = lists.get();
    services.lists = std::move(lists);
    TProtocol journal;
    TForm_Vumo form(values, journal, std::move(services));
    listsPort->Attach(form.sentPage(), form.receivedPage());
    form.show();
    // The link opens at the window's first clock tick.
    if (!runUntil([&] { return centre.connectionCount() > 0 && form.engine().services().channel->IsConnected(); })) {
        std::fprintf(stderr, "no link to the centre\n");
        return result;
    }
    auto* tabs = form.findChild<QTabWidget*>();
    testsupport::clickTab(*tabs, QStringLiteral("Входящие"));
    QTreeWidget* received = form.receivedPage()->List();

    QElapsedTimer took;
    qint64 lastTick = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = took.elapsed();
        result.longestStillMs = std::max(result.longestStillMs, now - lastTick - kWatchEveryMs);
        lastTick = now;
    });
    // The operator goes from tab to tab while the burst comes.
    bool onJournal = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        QElapsedTimer click;
        click.start();
        onJournal = !onJournal;
        testsupport::clickTab(*tabs, onJournal ? QStringLiteral("Протокол") : QStringLiteral("Входящие"));
        result.longestClickMs = std::max(result.longestClickMs, click.elapsed());
        ++result.clicks;
    });
    took.start();
    watch.start(kWatchEveryMs);
    clicker.start(kClickEveryMs);
    centre.sendBytes(text);
    // Filed means on the disk: the counter the settings file holds says so.
    const QByteArray storedCounter = "NumberInput=" + QByteArray::number(count % 1000) + "\r\n";
    const bool filed = runUntil([&] {
        return form.engine().status().NumberInput == count % 1000 && received->topLevelItemCount() == count
            && form.engine().line().ReceiptWait() == 0 && folder.read(QStringLiteral("vorlink.ini")).contains(storedCounter);
    });
    if (filed)
        result.ms = double(took.nsecsElapsed()) / 1e6;
    else
        std::fprintf(stderr, "filed %d, listed %d, %d bytes received\n", form.engine().status().NumberInput,
                     received->topLevelItemCount(), form.engine().status().RxBytes);
    watch.stop();
    clicker.stop();
    return result;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 990;
    const int pairs = args.size() > 2 ? args[2].toInt() : 5;
    const QByteArray text = burst(count);

    QList<double> bare, program, ratio, click, still;
    for (int pair = 0; pair < pairs; ++pair) {
        // Which goes first alternates, so neither always finds the disk's cache warm.
        double yardstick = pair % 2 == 0 ? bareFiling(text, count) : -1;
        const Filing filing = programFiling(text, count);
        if (pair % 2 == 1)
            yardstick = bareFiling(text, count);
        if (yardstick <= 0 || filing.ms <= 0) {
            std::fprintf(stderr, "pair %d: the burst was not filed whole (bare loop %.0f ms, program %.0f ms)\n", pair + 1,
                         yardstick, filing.ms);
            return 1;
        }
        std::printf("pair %d: bare loop %.0f ms, program %.0f ms (%.2f times), %d clicks, the longest %lld ms, "
                    "the loop still at most %lld ms\n",
                    pair + 1, yardstick, filing.ms, filing.ms / yardstick, filing.clicks, filing.longestClickMs,
                    filing.longestStillMs);
        std::fflush(stdout);
        bare << yardstick;
        program << filing.ms;
        ratio << filing.ms / yardstick;
        click << double(filing.longestClickMs);
        still << double(filing.longestStillMs);
    }
    const auto spread = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return QStringLiteral("%1–%2").arg(values.first(), 0, 'f', 0).arg(values.last(), 0, 'f', 0).toStdString();
    };
    std::printf("%d telegrams, %lld bytes in one write; medians of %d pairs (min–max)\n", count,
                static_cast<long long>(text.size()), pairs);
    std::printf("the bare loop filing %.0f ms (%s), the program filing %.0f ms (%s), %.2f times the bare loop\n", median(bare),
                spread(bare).c_str(), median(program), spread(program).c_str(), median(ratio));
    std::printf("longest click %.0f ms (%s), loop still at most %.0f ms (%s)\n", median(click), spread(click).c_str(),
                median(still), spread(still).c_str());
    return 0;
}
