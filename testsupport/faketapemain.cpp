// A tape adapter on a pseudo-terminal for the link program's demo:
//   fake_tape [--tape FILE] [--punched FILE]
// Prints "device PATH" once the terminal is open (map a COM name to it in the
// [PORTS] section of vorlink.ini). It grants punch credit after a speed byte
// while no credit is outstanding and after each punched piece (a credit on every
// speed byte would have the program and the adapter answer each other for ever), appends what is punched (code page 866 with
// register markers) to the punched file, and on "Q" reads the tape text (the file's bytes, code page 866) back as MTK-2 codes,
// ending with the end-of-tape message.
#include "link/channel/mtk2.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "testsupport/fakelineadapter.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr char kFullCredit = '\x3F';
constexpr char kEndOfTape = '\x50';
constexpr char kReadTape = 'Q';
constexpr char kStopTape = 'P';
constexpr unsigned char kSpeedFirst = 0x61;
constexpr unsigned char kSpeedLast = 0x63;
constexpr qsizetype kCodesPerPiece = 8;
constexpr auto kPoll = 20ms;
constexpr auto kPiece = 60ms;

volatile std::sig_atomic_t g_stop = 0;

QByteArray tapeCodes(const QByteArray& text)
{
    QByteArray codes;
    unsigned char reg = vorlink::kMtk2Unknown;
    QByteArrayView rest = text;
    while (!rest.isEmpty()) {
        std::array<unsigned char, 64> out{};
        qsizetype consumed = 0;
        const int n = vorlink::EncodeMtk2(out, rest, reg, &consumed);
        codes.append(reinterpret_cast<const char*>(out.data()), n);
        if (consumed <= 0)
            break;
        rest = rest.sliced(consumed);
    }
    return codes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString tapeFile;
    QString punchedFile = QStringLiteral("punched.txt");
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--tape"))
            tapeFile = args[++i];
        else if (args[i] == QStringLiteral("--punched"))
            punchedFile = args[++i];
    }
    QByteArray tapeText
        = platform::fromUnicode(QStringLiteral("|ЗЦЗЦ ПРОБНАЯ ЛЕНТА #12345 |НННН\r\n"), platform::CodePage::Cp866);
    if (!tapeFile.isEmpty()) {
        // A tape is a few kilobytes; a link, a FIFO or a huge file is refused.
        constexpr qint64 kMaxTapeFile = 1 << 20;
        const platform::SmallFileRead read = platform::readSmallFile(tapeFile, kMaxTapeFile);
        if (!read.ok())
            std::fprintf(stderr, "fake_tape: %s: %s\n", qPrintable(tapeFile), qPrintable(read.error));
        else if (!read.missing)
            tapeText = read.content.bytes();
    }
    testsupport::FakeLineAdapter adapter;
    if (!adapter.isOpen()) {
        std::fprintf(stderr, "fake_tape: no pseudo-terminal\n");
        return 1;
    }
    std::printf("device %s\n", adapter.slavePath().toLocal8Bit().constData());
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });

    qsizetype seen = 0;
    unsigned char punchRegister = vorlink::kMtk2Latin;
    QByteArray reading;
    bool creditOutstanding = false;
    auto nextPiece = std::chrono::steady_clock::now();
    while (!g_stop) {
        std::this_thread::sleep_for(kPoll);
        const QByteArray all = adapter.received();
        const QByteArray fresh = all.mid(seen);
        seen = all.size();
        QByteArray punched;
        bool credit = false;
        for (const char c : fresh) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20) {
                punched += c;
            } else if (b >= kSpeedFirst && b <= kSpeedLast) {
                credit = credit || !creditOutstanding;
            } else if (c == kReadTape) {
                reading = tapeCodes(tapeText);
            } else if (c == kStopTape) {
                reading.clear();
            }
        }
        if (!punched.isEmpty()) {
            const QByteArray text = vorlink::DecodeMtk2(punched, punchRegister);
            const platform::RegularFile out = platform::openRegularFileForWriting(punchedFile, O_APPEND, 0644);
            if (!out.ok() || ::write(out.fd.get(), text.constData(), size_t(text.size())) != text.size())
                std::fprintf(stderr, "fake_tape: %s: not written\n", qPrintable(punchedFile));
            credit = true;
        }
        if (credit) {
            adapter.write(QByteArray(1, kFullCredit));
            creditOutstanding = true;
        }
        if (!reading.isEmpty() && std::chrono::steady_clock::now() >= nextPiece) {
            nextPiece = std::chrono::steady_clock::now() + kPiece;
            adapter.write(reading.left(kCodesPerPiece));
            reading.remove(0, kCodesPerPiece);
            if (reading.isEmpty())
                adapter.write(QByteArray(1, kEndOfTape));
        }
    }
    return 0;
}
