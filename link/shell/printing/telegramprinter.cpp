/*
 * Sends telegrams and centre messages to one of four outputs chosen by the attached settings.
 * PrintLines draws a page unless matrixRAW or windowsPrinterAsDOS is set. A raw job then goes to
 * the network printer when printIP is set, else to the spooler when matrixRAW is off, else to the
 * port device. PrintMessageText only draws or writes the port. Failures go to the journal, and
 * only a telegram's missing port device also shows a message box.
 */
#include "link/shell/printing/telegramprinter.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/channel/tcpipclient.h"
#include "link/shell/printing/printjob.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/printing/rawprinter.h"
#include "platform/uiservice.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorlink {
namespace {

// Closes the port device on every path.
class PortDevice {
public:
    // Only a device: a file of that name would silently collect the jobs, a FIFO
    // would hold the channel's wait while no one reads it.
    explicit PortDevice(const QString& path)
        : m_device(path.isEmpty() ? platform::OpenedDevice{} : platform::openCharacterDevice(path, O_WRONLY))
    {
    }

    bool isOpen() const { return m_device.ok(); }
    // 0 when every byte was written, else the system error.
    int write(const QByteArray& bytes) const
    {
        // Each pass writes what remains after done, so a partial write goes on where it stopped.
        // An interrupted call is retried. A call that writes nothing ends the loop with EIO
        // instead of repeating.
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t written
                = ::write(m_device.fd.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : EIO;
            done += written;
        }
        return 0;
    }

private:
    platform::OpenedDevice m_device;
};

QString errorCode(int error)
{
    // Four upper-case hex digits, zero-padded: error 13 gives "000D".
    return QStringLiteral("%1").arg(error, 4, 16, QChar(u'0')).toUpper();
}

} // namespace

TelegramPrinter::TelegramPrinter(TProtocol& journal, const platform::Clock& clock, platform::UiService& ui,
                                 std::unique_ptr<PageDrawer> drawer)
    : m_journal(journal)
    , m_clock(clock)
    , m_ui(ui)
    , m_drawer(std::move(drawer))
{
}

void TelegramPrinter::Attach(_tlg_config& config, const SettingsControls& controls)
{
    // Only pointers are kept, so the settings and controls must outlive the printer. Changes made
    // to them later are seen by the next print.
    m_config = &config;
    m_controls = &controls;
}

QString TelegramPrinter::LoadPrinterGlyphs()
{
    if (!m_config)
        return {};
    // A short file leaves the table as it was, without a word.
    if (loadPrinterGlyphs(m_config->loadFontFileName, m_config->PrinterGlyphTable) == GlyphLoad::CannotOpen)
        return QStringLiteral("Cannot open file \"") + m_config->loadFontFileName + u'"';
    return {};
}

TelegramPrinter::PortResult TelegramPrinter::writePort(const QByteArray& job, int& error) const
{
    // The device is opened anew for each job and closed when port leaves scope. A name that
    // printerPortDevice rejects gives an empty path, and so NoDevice.
    const PortDevice port(printerPortDevice(m_config->printPRN));
    if (!port.isOpen())
        return PortResult::NoDevice;
    const QByteArray bytes = m_config->loadFont ? fontModeJob(job, m_config->PrinterGlyphTable) : job;
    error = port.write(bytes);
    return error == 0 ? PortResult::Written : PortResult::WriteFailed;
}

bool TelegramPrinter::printNetwork(const QByteArray& job)
{
    CTcpIpClient client;
    const QString entry = QStringLiteral("ОШИБКА ПЕЧАТИ НА СЕТЕВОЙ ПРИНТЕР ") + m_config->printIP;
    if (!client.Connect(m_config->printIP, kNetworkPrinterPort)) {
        m_journal.AddText(entry + QStringLiteral(" (НЕТ СОЕДИНЕНИЯ)"), kJournalError);
        return false;
    }
    // A short send fails the job. Shutting down the sending side marks the end of the job for the
    // printer.
    if (client.Send(job) != job.size() || !client.ShutdownSend()) {
        m_journal.AddText(entry + QStringLiteral(" (ОШИБКА ПЕРЕДАЧИ)"), kJournalError);
        return false;
    }
    return true;
}

bool TelegramPrinter::printSpooler(const QByteArray& job)
{
    // The setting names a spooler queue; "file:PATH" writes the job to a file instead.
    const QString& name = m_config->windowsPrinterName;
    const platform::RawPrinterSink sink(name.startsWith(QLatin1String("file:")) ? name : QStringLiteral("cups:") + name);
    const platform::Outcome written = sink.Write(job);
    if (written)
        return true;
    m_journal.AddText(QStringLiteral("ОШИБКА ПЕЧАТИ (ПРИНТЕР ") + m_config->windowsPrinterName + QStringLiteral(") ")
                          + written.reason(),
                      kJournalError);
    return false;
}

bool TelegramPrinter::draw(DrawnPrintout printout)
{
    // The font, wrapping, printer index and PDF file are read from the settings at each print, so
    // callers set only the header, lines and orientation.
    printout.font = m_controls->printerFont;
    printout.wrap = m_config->autoWordWrap;
    printout.printerIndex = m_config->windowsPrinterN;
    printout.pdfFile = m_config->printPdfFile;
    const DrawResult result = m_drawer->Draw(printout);
    // A fallback file is logged even when the printout succeeded; only printed decides the result.
    if (!result.fallbackFile.isEmpty())
        m_journal.AddText(QStringLiteral("НЕТ ПРИНТЕРА, ПЕЧАТЬ В ФАЙЛ ") + result.fallbackFile, kJournalInfo);
    if (!result.printed)
        m_journal.AddText(QStringLiteral("ОШИБКА ПЕЧАТИ ") + result.error, kJournalError);
    return result.printed;
}

bool TelegramPrinter::PrintLines(const QStringList& lines, bool withHeader)
{
    // No settings or no lines: false, with nothing logged or shown.
    if (!m_config || lines.isEmpty())
        return false;
    const QDateTime now = m_clock.now();
    // The drawn path never looks at printIP, so an address set beside a drawn mode goes unused.
    if (!m_config->matrixRAW && !m_config->windowsPrinterAsDOS) {
        DrawnPrintout printout;
        // The drawn header heads every printout, whether the raw one has it or not.
        printout.header = drawnHeader(now);
        for (const QString& line : lines)
            printout.lines << drawnPrintLine(line, m_config->printRegisters);
        return draw(printout);
    }
    const QByteArray job = rawTelegramJob(lines, withHeader, *m_config, now);
    // The network printer takes precedence over both the spooler and the port.
    if (!m_config->printIP.isEmpty())
        return printNetwork(job);
    if (!m_config->matrixRAW)
        return printSpooler(job);
    int error = 0;
    switch (writePort(job, error)) {
    case PortResult::Written:
        return true;
    case PortResult::NoDevice:
        // Not waited for: a telegram is printed as it arrives, while the channel waits.
        m_ui.showMessage(QString(), QString::fromLatin1(kNoDeviceBox));
        m_journal.AddText(QString::fromUtf8(kNoDeviceEntry), kJournalError);
        return false;
    case PortResult::WriteFailed:
        m_journal.AddText(QString::fromUtf8(kPortWriteEntry) + errorCode(error), kJournalError);
        return false;
    }
    return false;
}

void TelegramPrinter::PrintMessageText(const QByteArray& text)
{
    if (!m_config || text.isEmpty())
        return;
    // windowsPrinterAsDOS plays no part here: with matrixRAW off a message is always drawn.
    if (!m_config->matrixRAW) {
        DrawnPrintout printout;
        printout.portrait = true;
        // One line: the message's own line breaks are not followed on the page.
        printout.lines << drawnPrintLine(OemToWide(text, false), m_config->printRegisters);
        draw(printout);
        return;
    }
    int error = 0;
    // A message has no header and no skip lines, and its bytes are already in the code page, so
    // only rawPrintText applies.
    switch (writePort(rawPrintText(text, m_config->printRegisters), error)) {
    case PortResult::Written:
        return;
    case PortResult::NoDevice:
        m_journal.AddText(QString::fromUtf8(kNoDeviceEntry), kJournalError);
        return;
    case PortResult::WriteFailed:
        m_journal.AddText(QString::fromUtf8(kPortWriteEntry) + errorCode(error), kJournalError);
        return;
    }
}

} // namespace vorlink
