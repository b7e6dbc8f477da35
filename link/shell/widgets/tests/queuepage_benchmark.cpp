// The link program's window with a large failed file on "Передача", against the
// fake centre: the row clicked as the operator does, then the window left to its
// one-second clock and its outgoing scans (every 10 seconds). Prints the
// process's peak memory before and after the click and the longest time the
// clock in the header stood still.
//
//   link_queuepage_benchmark [megabytes=80] [seconds=35]
#include "link/channel/exchangejournal.h"
#include "link/channel/tlgclient.h"
#include "link/channel/vpncontrol.h"
#include "link/shell/widgets/queuepage.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "link/shell/widgets/tform_vumo.h"
#include "platform/codepage.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/peakmemory.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace vorlink;

namespace {

// Runs the event loop for the given time so that timers, sockets and the window keep working,
// returning when the single shot quits the loop.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A telegram's text over and over, as a file of any size would hold text.
bool writeLargeFile(const QString& path, qint64 bytes)
{
    // Creates any missing parent folders first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray line
        = platform::fromUnicode(QStringLiteral("МОСКВА ПЕТРОВУ ЖДУ ЗВОНКА ИВАНОВ 0123456789\r\n"), platform::CodePage::Cp1251);
    // Repeats the line until the block is at least 1 MiB, then writes whole blocks. The last write
    // is cut with left(bytes − written), so the file ends exactly at bytes.
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += line;
    for (qint64 written = 0; written < bytes; written += block.size()) {
        if (file.write(block.left(bytes - written)) < 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform so that no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Optional arguments are the megabytes and then the seconds; text that is not a number gives
    // 0.
    const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 80;
    const int seconds = args.size() > 2 ? args[2].toInt() : 35;

    testsupport::TempCurrentFolder folder;
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    // The settings below take the centre's port from centre.port().
    testsupport::FakeCentre centre(0, options);
    folder.write(QStringLiteral("vorlink.ini"),
                 QStringLiteral("[SERVER]\r\nTCP=1\r\nhost=127.0.0.1\r\nport=%1\r\n[STATUS]\r\nAutomatic=1\r\n"
                                "[PATH]\r\ntimeout=10\r\n[OTHER]\r\nAskOnClose=0\r\n")
                     .arg(centre.port())
                     .toUtf8());
    const QString day = QDate::currentDate().toString(QStringLiteral("MMdd"));
    // Outgoing file named with today's MMdd, for example out/0523q090.brd, of megabytes × 1048576
    // bytes.
    if (!writeLargeFile(folder.filePath(QStringLiteral("out/") + day + QStringLiteral("q090.brd")), megabytes * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write the large file\n");
        return 1;
    }

    ProgramValues values;
    values.settingsPath = folder.filePath(QStringLiteral("vorlink.ini"));
    testsupport::ScriptedUi ui;
    EngineServices services(ui);
    services.channel = std::make_unique<CTlgClient>([] { return std::make_unique<NoVpnControl>(); });
    auto lists = std::make_unique<TelegramLists>();
    TelegramLists* listsPort = lists.get();
    services.lists = std::move(lists);
    TProtocol journal;
    TForm_Vumo form(values, journal, std::move(services));
    // The list ports are attached only once the form and its pages exist.
    listsPort->Attach(form.sentPage(), form.receivedPage());
    listsPort->AttachQueue(form.queuePage());
    form.show();

    // Label_Time shows the clock. Each change in its text records the time, and the longest gap
    // between two changes is how long the window stood still.
    auto* clock = form.findChild<QLabel*>(QStringLiteral("Label_Time"));
    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 lastChange = 0;
    qint64 longestStill = 0;
    QString lastText;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (clock->text() == lastText)
            return;
        lastText = clock->text();
        const qint64 now = sinceStart.elapsed();
        // The first change only sets the starting point; gaps are counted from the second change
        // on.
        if (lastChange > 0)
            longestStill = std::max(longestStill, now - lastChange);
        lastChange = now;
    });
    watch.start(20);

    runFor(5000); // the start, the link, the first scans
    QTreeWidget* list = form.queuePage()->List();
    // Fails if the queue page lists nothing or the tab cannot be chosen.
    if (list->topLevelItemCount() == 0 || !testsupport::clickTab(*form.findChild<QTabWidget*>(), QStringLiteral("Передача"))) {
        std::fprintf(stderr, "the large file is not listed on \"Передача\"\n");
        return 1;
    }
    // Peak memory before the click, for comparison with the peak after the run.
    const double before = testsupport::peakResidentMiB();
    testsupport::clickRow(*list, 0);
    runFor(seconds * 1000);
    std::printf("file %lld MiB, %d s after the click\n", megabytes, seconds);
    std::printf("peak memory before the click %.1f MiB, at the end %.1f MiB\n", before, testsupport::peakResidentMiB());
    std::printf("longest time the clock stood still %lld ms\n", longestStill);
    // Length of the text that the queue page's memo holds after the run.
    std::printf("characters shown %lld\n", static_cast<long long>(form.queuePage()->Memo()->toPlainText().size()));
    return 0;
}
