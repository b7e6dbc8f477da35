/*
 * Reads winzelk.ini into WorkstationSettings and decides whether the workstation can use it.
 * ReadIni first turns away a file that cannot be read as an ini at all, then reads keys in a fixed
 * order. Missing required keys leave error lines in TExtIniFile, and isValid combines those lines
 * with range and emptiness checks. Some absent sections and keys are written back with their
 * defaults; the barcode helpers clear the error lines they cause, so these optional parts do not
 * spoil validity. Keys read after the validity check only set values.
 */
#include "workstation/core/settings/workstationsettings.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/settings/extinifile.h"
#include "workstation/core/settings/inipassword.h"

#include <QDir>

#include <limits>
#include <optional>
#include <tuple>

namespace workstation {

namespace {

// A default written back so that the next start finds the key. Unwritten, this
// run and the next one use the same default all the same: nothing is lost.
void writeBack(platform::Outcome written)
{
    std::ignore = written;
}

const QString kCommon = QStringLiteral("COMMON");
const QString kMain = QStringLiteral("MAIN");
const QString kBarcode = QStringLiteral("BARCODE");
const QString kCash = QStringLiteral("CASH");
const QString kIcc = QStringLiteral("ICC");
const QString kFontPrint = QStringLiteral("TLG_FONT_PRINT");

const QString kDefaultPayTypeReplace = QStringLiteral("9:9;");
const QString kDefaultComName = QStringLiteral("COM1");
const QString kDefaultUpdateTime = QStringLiteral("-1:-1");
const QString kDefaultFontName = QStringLiteral("Courier New");
constexpr int kDefaultFontSize = 12;
constexpr bool kDefaultFontBold = true;
constexpr int kDefaultCheckPeriod = 4000;
// A fixed value, never read from the file.
constexpr int kXReportWaitSteps = 500;
// The database lock wait starts from the connection's own default and is capped at one hour.
constexpr int kDefaultLockWaitSeconds = DbConnection::kDefaultLockWaitSeconds;
constexpr int kLongestLockWaitSeconds = 3600;

// Each key defaults to the field's current value, so the caller's BarcodeSettings values act as
// defaults. Device is read only when present.
void readBarcode(TExtIniFile& ini, BarcodeSettings& b)
{
    const bool errorsBefore = ini.HasErrors();
    if (ini.CheckSection(kBarcode)) {
        b.enabled = ini.ReadInteger(kBarcode, QStringLiteral("Enabled"), b.enabled);
        b.port = ini.ReadInteger(kBarcode, QStringLiteral("Port"), b.port);
        b.baud = ini.ReadInteger(kBarcode, QStringLiteral("Baud"), b.baud);
        b.bits = ini.ReadInteger(kBarcode, QStringLiteral("Bits"), b.bits);
        b.parity = ini.ReadInteger(kBarcode, QStringLiteral("Parity"), b.parity);
        b.stopBits = ini.ReadInteger(kBarcode, QStringLiteral("StopBits"), b.stopBits);
        b.bufferSize = ini.ReadInteger(kBarcode, QStringLiteral("BufferSize"), b.bufferSize);
        b.timeOut = ini.ReadInteger(kBarcode, QStringLiteral("TimeOut"), b.timeOut);
        if (ini.CheckKey(kBarcode, QStringLiteral("Device")))
            b.device = ini.ReadString(kBarcode, QStringLiteral("Device"), QString());
    } else {
        // With the section missing, the fields are reset and each default key except Device is
        // written, so the next start finds the section.
        b = BarcodeSettings{};
        writeBack(ini.WriteInteger(kBarcode, QStringLiteral("Enabled"), b.enabled));
        writeBack(ini.WriteInteger(kBarcode, QStringLiteral("Port"), b.port));
        writeBack(ini.WriteInteger(kBarcode, QStringLiteral("Baud"), b.baud));
        writeBack(ini.WriteInteger(kBarcode, QStringLiteral("Bits"), b.bits));
        writeBack(ini.WriteInteger(kBarcode, QStringLiteral("Parity"), b.parity));
        writeBack(ini.WriteInteger(kBarcode, QStringLiteral("StopBits"), b.stopBits));
        writeBack(ini.WriteInteger(kBarcode, QStringLiteral("BufferSize"), b.bufferSize));
        writeBack(ini.WriteInteger(kBarcode, QStringLiteral("TimeOut"), b.timeOut));
    }
    // Clears only when there were no errors before this call, which drops the lines barcode
    // reading added. If earlier errors exist, the barcode lines stay with them.
    if (!errorsBefore)
        ini.ClearErrors();
}

QString readPayTypeReplace(TExtIniFile& ini)
{
    const bool errorsBefore = ini.HasErrors();
    QString value = kDefaultPayTypeReplace;
    if (ini.CheckKey(kBarcode, QStringLiteral("PayTypeReplace")))
        value = ini.ReadString(kBarcode, QStringLiteral("PayTypeReplace"), kDefaultPayTypeReplace);
    else
        writeBack(ini.WriteString(kBarcode, QStringLiteral("PayTypeReplace"), value));
    // Same rule as readBarcode: the lines this call adds are dropped only if there were none
    // before it.
    if (!errorsBefore)
        ini.ClearErrors();
    return value;
}

// Missing: the error line stays and false is written, so the next start passes.
bool readBoolWrittenOnce(TExtIniFile& ini, const QString& section, const QString& key)
{
    if (ini.CheckKey(section, key))
        return ini.ReadBool(section, key, false);
    writeBack(ini.WriteBool(section, key, false));
    return false;
}

// Runs after ReadIni has taken its error lines, so a key missing from a present section only falls
// back to its default here.
void readFontPrint(TExtIniFile& ini, WorkstationSettings& s)
{
    s.tlgPrintFontName = kDefaultFontName;
    s.tlgPrintFontSize = kDefaultFontSize;
    s.tlgPrintFontBold = kDefaultFontBold;
    if (ini.CheckSection(kFontPrint)) {
        s.tlgPrintFontName = ini.ReadString(kFontPrint, QStringLiteral("TlgPrintFontName"), s.tlgPrintFontName);
        s.tlgPrintFontSize = ini.ReadInteger(kFontPrint, QStringLiteral("TlgPrintFontSize"), s.tlgPrintFontSize);
        s.tlgPrintFontBold = ini.ReadBool(kFontPrint, QStringLiteral("TlgPrintFontBold"), s.tlgPrintFontBold);
    } else {
        writeBack(ini.WriteString(kFontPrint, QStringLiteral("TlgPrintFontName"), s.tlgPrintFontName));
        writeBack(ini.WriteInteger(kFontPrint, QStringLiteral("TlgPrintFontSize"), s.tlgPrintFontSize));
        writeBack(ini.WriteBool(kFontPrint, QStringLiteral("TlgPrintFontBold"), s.tlgPrintFontBold));
    }
}

bool isValid(const WorkstationSettings& s, const TExtIniFile& ini)
{
    // Required strings must be non-empty and numbers non-negative, so 0 passes, as
    // MessageServerPort=0 does. Any collected error line also fails the file.
    return s.workPlaceDepart >= 0 && s.workPlaceNumber >= 0 && s.messageServerPort >= 0 && s.databasePort >= 0
        && !s.messageServerAddress.isEmpty() && !s.databaseAddress.isEmpty() && !s.databaseUser.isEmpty()
        && !s.databasePassword.isEmpty() && !s.databaseName.isEmpty() && !ini.HasErrors();
}

// "%d" of the C library: blanks, an optional sign, at least one digit.
std::optional<int> scanInt(const QString& text, qsizetype& at)
{
    while (at < text.size() && text[at].isSpace())
        ++at;
    qsizetype i = at;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype digits = i;
    long long value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // Clamped to INT_MAX at each digit, so long digit runs cannot overflow. "-99999999999"
        // gives -INT_MAX.
        value = qMin<long long>(value * 10 + (text[i].unicode() - u'0'), std::numeric_limits<int>::max());
        ++i;
    }
    // With no digit, at is left after the blanks but before any sign. On success it points just
    // past the last digit.
    if (i == digits)
        return std::nullopt;
    at = i;
    return int(negative ? -value : value);
}

} // namespace

UpdateTime ParseUpdateTime(const QString& text)
{
    // Any part left unparsed keeps UpdateTime's default, -1 in the tests. "8 :30" stops at the
    // blank, so its minute stays -1.
    UpdateTime t;
    qsizetype at = 0;
    const auto hour = scanInt(text, at);
    if (!hour)
        return t;
    t.hour = *hour;
    if (at >= text.size() || text[at] != u':')
        return t;
    ++at;
    if (const auto minute = scanInt(text, at))
        t.minute = *minute;
    return t;
}

bool IsValidUpdateTime(int hour, int minute)
{
    // Only a range check; ParseUpdateTime does not call it, so "25:00" parses and is rejected
    // here.
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

IniReadResult ReadIni(const QString& path, platform::UiService& ui)
{
    TExtIniFile ini(path);
    return ReadIni(ini, ui);
}

IniReadResult ReadIni(TExtIniFile& ini, platform::UiService& ui)
{
    IniReadResult result;
    WorkstationSettings& s = result.values;
    ini.setPrivate(true); // it holds the database password
    // Error lines from any earlier use of this TExtIniFile must not count toward this read.
    ini.ClearErrors();
    // A FIFO, a link or a huge file in its place: nothing to go on, and nothing of it is written.
    if (const platform::Refusal refused = ini.refusal()) {
        // Returns before any read or write-back, so a refused file stays exactly as it was.
        result.refused = true;
        result.errors = QStringLiteral("\nФайл ") + ini.fileName() + QStringLiteral(" не прочитан: ") + refused.russianText();
        ui.messageBox(QStringLiteral("Ошибка"),
                      QStringLiteral("Ошибка ini-файла") + result.errors + QStringLiteral("\nпродолжение работы невозможно"),
                      platform::MsgIcon::None, platform::MsgOk);
        return result;
    }

    // The -1 defaults make a missing number fail isValid through its >= 0 check as well as through
    // the error line.
    s.workPlaceDepart = ini.ReadInteger(kCommon, QStringLiteral("WorkPlaceDepart"), -1);
    s.workPlaceNumber = ini.ReadInteger(kCommon, QStringLiteral("WorkPlaceNumber"), -1);
    s.messageServerAddress = ini.ReadString(kCommon, QStringLiteral("MessageServerAddress"), QString());
    s.messageServerPort = ini.ReadInteger(kCommon, QStringLiteral("MessageServerPort"), -1);
    // The hub listens on every address; this list, when given, names the only peers it takes.
    for (const QString& address : ini.readString(kCommon, QStringLiteral("HubAllowedAddresses")).split(u','))
        if (!address.trimmed().isEmpty())
            s.hubAllowedAddresses << address.trimmed();
    s.databaseAddress = ini.ReadString(kCommon, QStringLiteral("DatabaseAddress"), QString());
    s.databasePort = ini.ReadInteger(kCommon, QStringLiteral("DatabasePort"), -1);
    s.databaseUser = ini.ReadString(kCommon, QStringLiteral("DatabaseUser"), QString());
    // This read may rewrite the file to store a '+'-marked plain password enciphered, and it tells
    // ui when that write fails.
    s.databasePassword = ReadIniPassword(ui, ini, kCommon, QStringLiteral("DatabasePassword"), true);
    s.databaseName = ini.ReadString(kCommon, QStringLiteral("DatabaseName"), QString());
    s.tlgDatabaseName = ini.ReadString(kCommon, QStringLiteral("TlgDatabaseName"), QString());
    s.protocolDatabaseName = ini.ReadString(kCommon, QStringLiteral("ProtocolDatabaseName"), QString());
    s.iccDatabaseName = ini.ReadString(kIcc, QStringLiteral("DatabaseName"), QString());
    // Optional: a missing or unusable value keeps the default, silently.
    const long long lockWait = ini.readInteger(kCommon, QStringLiteral("DatabaseLockWait"), kDefaultLockWaitSeconds);
    // For example, 0 or 7200 fall back to the default, while 1 and 3600 are kept.
    s.databaseLockWait = lockWait >= 1 && lockWait <= kLongestLockWaitSeconds ? int(lockWait) : kDefaultLockWaitSeconds;
    // An empty name, whether the key is missing or reads "DatabaseName=", means that optional
    // database is absent.
    s.hasTlgDatabase = !s.tlgDatabaseName.isEmpty();
    s.hasIccDatabase = !s.iccDatabaseName.isEmpty();

    s.debug = ini.ReadInteger(kMain, QStringLiteral("Debug"), 0);
    // Read with 0 so that a missing period and a zero period both take the default below.
    s.checkTlgInDirPeriod = ini.ReadInteger(kMain, QStringLiteral("CheckTlgInDirPeriod"), 0);

    // Barcode and PayTypeReplace clear their own error lines, so they never make the file invalid.
    readBarcode(ini, s.barcode);
    s.payTypeReplace = readPayTypeReplace(ini);

    s.calcWordsDuringEntering = readBoolWrittenOnce(ini, kMain, QStringLiteral("CalcWordsDuringEntering"));
    s.scanTlgFilesOnAllDirs = readBoolWrittenOnce(ini, kMain, QStringLiteral("ScanTlgFilesOnAllDirs"));

    // A missing key still leaves its error line, so this read is invalid, but 4000 is written for
    // the next start.
    if (s.checkTlgInDirPeriod == 0) {
        s.checkTlgInDirPeriod = kDefaultCheckPeriod;
        writeBack(ini.WriteInteger(kMain, QStringLiteral("CheckTlgInDirPeriod"), kDefaultCheckPeriod));
    }

    // LogPath falls back to the current directory, but a missing key still counts as an error.
    s.logPath = ini.ReadString(kMain, QStringLiteral("LogPath"), QDir::currentPath());
    s.useCash = ini.ReadInteger(kMain, QStringLiteral("UseCash"), 0) != 0;
    s.comName = ini.ReadString(kCash, QStringLiteral("COMName"), kDefaultComName);
    s.xReportWait = kXReportWaitSteps;

    result.valid = isValid(s, ini);
    // Taken here, before the remaining keys are read, so their lines never enter result.errors.
    result.errors = ini.GetErrors();
    if (!result.valid) {
        // The box has no icon and only OK, and the values are still returned with valid false.
        ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Ошибка ini-файла") + result.errors, platform::MsgIcon::None,
                      platform::MsgOk);
    }

    // Lines collected from here on are never shown.
    s.updaterDir = ini.ReadString(kCommon, QStringLiteral("UpdaterDir"), QString());
    // The default "-1:-1" parses to an hour and minute outside IsValidUpdateTime's range.
    const UpdateTime update = ParseUpdateTime(ini.ReadString(kCommon, QStringLiteral("UpdateTime"), kDefaultUpdateTime));
    s.updateHour = update.hour;
    s.updateMinute = update.minute;

    readFontPrint(ini, s);

    // Written as false when absent and then read back, so the value matches the file.
    if (!ini.CheckKey(kCash, QStringLiteral("CashToPay")))
        writeBack(ini.WriteBool(kCash, QStringLiteral("CashToPay"), false));
    s.cashToPay = ini.ReadBool(kCash, QStringLiteral("CashToPay"), false);
    return result;
}

} // namespace workstation
