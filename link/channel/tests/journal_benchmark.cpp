// The exchange journal beside a plain append of the same pieces: received line
// text in pieces of 64 bytes (a line feed every fourth piece, or none: a centre
// streaming junk makes one endless line) into a day file that already holds a
// busy day (2.6 MB).
// A 9600-baud line carries 960 characters a second; "lines_9600" is how many
// such lines the journal (or the plain append) keeps up with.
//   link_journal_benchmark                          both, side by side
//   link_journal_benchmark --pieces N journal|plain  N pieces through one, once
//                                                   (for timing whole processes)
#include "link/channel/exchangejournal.h"
#include "platform/uiservice.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr qsizetype kPiece = 64;
constexpr qsizetype kBusyDay = 2600 * 1024;
constexpr double kCharactersPerSecond9600 = 960.0;

constexpr qint64 kLineFeedEvery = 4;

// The i-th piece; a line feed ends every lineFeedEvery-th (0: none).
QByteArray piece(qint64 i, qint64 lineFeedEvery = kLineFeedEvery)
{
    QByteArray bytes(kPiece, 'x');
    if (lineFeedEvery > 0 && i % lineFeedEvery == lineFeedEvery - 1)
        bytes.back() = '\n';
    return bytes;
}

// A day file of received lines, as the journal writes it.
void writeBusyDay(const QString& path)
{
    QByteArray content;
    const QByteArray line = '\x01' + QByteArray(69, 'y') + ">\r\n";
    while (content.size() < kBusyDay)
        content += line;
    QFile day(path);
    day.open(QIODevice::WriteOnly);
    day.write(content);
}

class Sink {
public:
    virtual ~Sink() = default;
    virtual void append(const QByteArray& bytes) = 0;
};

class JournalSink final : public Sink {
public:
    explicit JournalSink(const QString& folder)
        : m_previous(QDir::currentPath())
    {
        // The journal clears its start-up file in the current folder.
        QDir::setCurrent(folder);
        m_journal = std::make_unique<vorlink::TProtocol>();
        m_journal->SetFolder(folder + u'/', *m_ui);
        m_journal->SetFile(QStringLiteral("1213.prt"));
    }
    ~JournalSink() override
    {
        m_journal.reset();
        QDir::setCurrent(m_previous);
    }
    void append(const QByteArray& bytes) override { m_journal->AddOem(bytes, vorlink::kJournalReceived); }

private:
    QString m_previous;
    const std::unique_ptr<platform::UiService> m_ui = platform::makeLogUiService(QStringLiteral("/dev/null"));
    std::unique_ptr<vorlink::TProtocol> m_journal;
};

// The same pieces appended to the same kind of file, nothing else done.
class PlainSink final : public Sink {
public:
    explicit PlainSink(const QString& folder)
        : m_path(QFile::encodeName(folder + QStringLiteral("/1213.prt")))
    {
    }
    void append(const QByteArray& bytes) override
    {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        benchmark::DoNotOptimize(::write(fd, bytes.constData(), size_t(bytes.size())));
        ::close(fd);
    }

private:
    QByteArray m_path;
};

template<class S>
void run(benchmark::State& state)
{
    QTemporaryDir dir;
    writeBusyDay(dir.filePath(QStringLiteral("1213.prt")));
    {
        S sink(dir.path());
        qint64 i = 0;
        for (auto _ : state)
            sink.append(piece(i++, state.range(0)));
    }
    const double bytes = double(state.iterations()) * double(kPiece);
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["lines_9600"] = benchmark::Counter(bytes / kCharactersPerSecond9600, benchmark::Counter::kIsRate);
}

void BM_Journal(benchmark::State& state)
{
    run<JournalSink>(state);
}

void BM_PlainAppend(benchmark::State& state)
{
    run<PlainSink>(state);
}

int fixedRun(qint64 pieces, bool journal)
{
    QTemporaryDir dir;
    writeBusyDay(dir.filePath(QStringLiteral("1213.prt")));
    std::unique_ptr<Sink> sink;
    if (journal)
        sink = std::make_unique<JournalSink>(dir.path());
    else
        sink = std::make_unique<PlainSink>(dir.path());
    for (qint64 i = 0; i < pieces; ++i)
        sink->append(piece(i));
    return 0;
}

} // namespace

BENCHMARK(BM_Journal)->Arg(kLineFeedEvery)->Arg(0);
BENCHMARK(BM_PlainAppend)->Arg(kLineFeedEvery)->Arg(0);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--pieces") == 0)
        return fixedRun(QByteArray(argv[2]).toLongLong(), std::strcmp(argv[3], "journal") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
