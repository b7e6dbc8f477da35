// The exchange journal beside a plain append of the same pieces: received line
// text in pieces of 64 bytes (a line feed every fourth piece) into a day file
// that already holds a busy day (2.6 MB), as a centre streaming text fills it.
// A 9600-baud line carries 960 characters a second; "lines_9600" is how many
// such lines the journal (or the plain append) keeps up with.
#include "link/channel/exchangejournal.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype kPiece = 64;
constexpr qsizetype kBusyDay = 2600 * 1024;
constexpr double kCharactersPerSecond9600 = 960.0;

QByteArray piece(benchmark::IterationCount i)
{
    QByteArray bytes(kPiece, 'x');
    if (i % 4 == 3)
        bytes.back() = '\n';
    return bytes;
}

// A day file of received lines, as the journal writes it.
QByteArray busyDay()
{
    QByteArray content;
    const QByteArray line = '\x01' + QByteArray(69, 'y') + ">\r\n";
    while (content.size() < kBusyDay)
        content += line;
    return content;
}

void report(benchmark::State& state)
{
    const double bytes = double(state.iterations()) * double(kPiece);
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["lines_9600"] = benchmark::Counter(bytes / kCharactersPerSecond9600, benchmark::Counter::kIsRate);
}

void BM_Journal(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile day(dir.filePath(QStringLiteral("1213.prt")));
    day.open(QIODevice::WriteOnly);
    day.write(busyDay());
    day.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        vorlink::TProtocol journal;
        journal.SetFolder(dir.path() + u'/');
        journal.SetFile(QStringLiteral("1213.prt"));
        benchmark::IterationCount i = 0;
        for (auto _ : state)
            journal.AddOem(piece(i++), vorlink::kJournalReceived);
    }
    QDir::setCurrent(previous);
    report(state);
}

// The same pieces appended to the same kind of file, nothing else done.
void BM_PlainAppend(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("1213.prt")));
    QFile day(QString::fromLocal8Bit(path));
    day.open(QIODevice::WriteOnly);
    day.write(busyDay());
    day.close();
    benchmark::IterationCount i = 0;
    for (auto _ : state) {
        const QByteArray bytes = piece(i++);
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        benchmark::DoNotOptimize(::write(fd, bytes.constData(), size_t(bytes.size())));
        ::close(fd);
    }
    report(state);
}

} // namespace

BENCHMARK(BM_Journal);
BENCHMARK(BM_PlainAppend);
BENCHMARK_MAIN();
