/*
 * Maps the program's INI settings file to and from _tlg_config, _tlg_status, SettingsControls and
 * the schema print copies. Reader wraps an IniFile in code page 1251 and returns the caller's
 * default for any absent or unusable value, so a missing file reads as defaults. Writer gathers
 * its writes inside one beginUpdate/endUpdate pair and reports any failure as text from finish.
 * ReadSettings fills its targets key by key, repairing values that fail simple checks, and returns
 * whether automatic mode should start. WriteSettings and SaveCounters each open a Writer, write
 * their keys and return finish's result.
 */
#include "link/shell/settings/settingsfile.h"

#include "link/shell/settings/delimitedtext.h"
#include "link/shell/settings/settingslock.h"
#include "platform/files.h"
#include "platform/inifile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace vorlink {
namespace {

using platform::CodePage;

// The old profile functions read into a buffer of this many characters.
constexpr qsizetype kMaxValueLength = 2047;
// Shorter folder values count as unset; with three, a drive root such as "C:\" still passes.
constexpr qsizetype kMinFolderLength = 3;
// A day format shorter than this resets both day format keys to their defaults.
constexpr qsizetype kMinDayFormatLength = 4;
// With TCP on, a host shorter than this is replaced by kLoopback.
constexpr qsizetype kMinTcpHostLength = 4;
const QString kLoopback = QStringLiteral("127.0.0.1");
// SERVER and PERFORATOR port names must start with this prefix; otherwise kDefaultCom is used.
const QString kComPrefix = QStringLiteral("COM");
const QString kDefaultCom = QStringLiteral("COM1");
// Used for EDITOR/Category only when the key is absent; splitDelimited makes five items of it.
const QString kEditorCategoryDefault = QStringLiteral("П,С,ПМ,СМ,ПП");
// Values of WINDOW/Page; on read only kPageProtocol changes the page, and the writer stores one of
// the two.
const QString kPageEditor = QStringLiteral("Editor");
const QString kPageProtocol = QStringLiteral("Protocol");

// INI section names; a section can hold keys of several groups, such as SERVER holding CCM and the
// idle keys.
const QString SERVER = QStringLiteral("SERVER");
const QString PERFORATOR = QStringLiteral("PERFORATOR");
const QString VPN = QStringLiteral("VPN");
const QString PATH = QStringLiteral("PATH");
const QString STATUS = QStringLiteral("STATUS");
const QString OTHER = QStringLiteral("OTHER");
const QString FONT = QStringLiteral("FONT");
const QString FONT_PRN = QStringLiteral("FONT_PRN");
const QString PRINT = QStringLiteral("PRINT");
const QString EDITOR = QStringLiteral("EDITOR");
const QString OPERATOR = QStringLiteral("OPERATOR");
const QString SOUND = QStringLiteral("SOUND");
const QString WINDOW = QStringLiteral("WINDOW");
const QString SCHEMA_PRINT = QStringLiteral("SCHEMA_PRINT");
const QString WINZELK = QStringLiteral("WINZELK");

// Read-only view of the settings file; each accessor returns the caller's default when the key is
// absent.
class Reader {
public:
    explicit Reader(const QString& path) : m_ini(path, CodePage::Cp1251) {}

    // Raw value cut to kMaxValueLength bytes, as the old buffer did: a 3000-byte value yields its
    // first 2047 bytes. Only absence selects the default; a present empty key returns empty.
    QByteArray bytes(const QString& section, const QString& key, const QByteArray& defaultValue) const
    {
        if (!m_ini.valueExists(section, key))
            return defaultValue;
        return m_ini.readBytes(section, key).left(kMaxValueLength);
    }
    QString text(const QString& section, const QString& key, const QString& defaultValue = {}) const
    {
        return text(section, key, defaultValue, CodePage::Cp1251);
    }
    // Checks presence itself so an absent key returns defaultValue as given; a present key is cut
    // by bytes and then decoded with codePage.
    QString text(const QString& section, const QString& key, const QString& defaultValue, CodePage codePage) const
    {
        if (!m_ini.valueExists(section, key))
            return defaultValue;
        return platform::toUnicode(bytes(section, key, {}), codePage);
    }
    // A value that is no 32-bit integer reads as the default.
    int integer(const QString& section, const QString& key, int defaultValue) const
    {
        // Read as long long so a value past int range is caught here: 3000000000 returns
        // defaultValue instead of wrapping.
        const long long value = m_ini.readInteger(section, key, defaultValue);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return defaultValue;
        return int(value);
    }
    // Any nonzero integer is true, so 2 or -1 read as true; the default passes through integer as
    // 1 or 0.
    bool boolean(const QString& section, const QString& key, bool defaultValue) const
    {
        return integer(section, key, defaultValue ? 1 : 0) != 0;
    }
    // An absent key and a value under kMinFolderLength characters both give defaultValue: "D:"
    // falls back, "D:\" is kept.
    QString folder(const QString& section, const QString& key, const QString& defaultValue) const
    {
        const QString value = text(section, key, defaultValue);
        return value.size() < kMinFolderLength ? defaultValue : value;
    }
    QStringList keyNames(const QString& section) const { return m_ini.keyNames(section); }

private:
    platform::IniFile m_ini;
};

// Stops at the first key that cannot be written, like the old profile writes
// that raised on failure. All keys reach the file in one atomic rewrite.
class Writer {
public:
    // Writability is checked first: for an existing read-only file m_failed is set, beginUpdate is
    // skipped and every later write is ignored, so finish reports the error.
    explicit Writer(const QString& path) : m_ini(path, CodePage::Cp1251)
    {
        m_ini.setPrivate(true);
        // The file is replaced whole, which a read-only file would not stop by itself.
        const QFileInfo info(path);
        m_failed = info.exists() && !info.isWritable();
        if (!m_failed)
            m_ini.beginUpdate();
    }
    // Not copyable: one Writer holds one pending update of the file.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // m_failed is sticky: after the first key writeBytes rejects, all remaining calls return at
    // once.
    void bytes(const QString& section, const QString& key, const QByteArray& value)
    {
        if (m_failed)
            return;
        m_failed = !m_ini.writeBytes(section, key, value);
    }
    // Encodes with codePage, 1251 unless the caller passes 866 for the lists kept in that code
    // page.
    void text(const QString& section, const QString& key, const QString& value, CodePage codePage = CodePage::Cp1251)
    {
        bytes(section, key, platform::fromUnicode(value, codePage));
    }
    void integer(const QString& section, const QString& key, int value) { bytes(section, key, QByteArray::number(value)); }
    // Stored as 1 or 0, which Reader::boolean reads back through integer.
    void boolean(const QString& section, const QString& key, bool value) { bytes(section, key, value ? "1" : "0"); }

    // Stores what was written; the error text, or empty.
    QString finish()
    {
        // endUpdate runs even after a failed write; a rejected key and a failed final store give
        // the same message naming the file.
        const bool stored = m_ini.endUpdate();
        return m_failed || !stored ? QStringLiteral("Unable to write to %1").arg(m_ini.fileName()) : QString();
    }

private:
    platform::IniFile m_ini;
    bool m_failed = false;
};

// font arrives holding its defaults, which absent Name and Size keep; an absent Style reads as
// empty, so bold turns false rather than keeping a default.
void readFont(const Reader& in, const QString& section, FontSetting& font)
{
    font.name = in.text(section, QStringLiteral("Name"), font.name);
    font.size = in.integer(section, QStringLiteral("Size"), font.size);
    // Only bold is kept; every other style letter is dropped.
    font.bold = in.text(section, QStringLiteral("Style")).contains(u'B');
}

void writeFont(Writer& out, const QString& section, const FontSetting& font)
{
    out.text(section, QStringLiteral("Name"), font.name);
    out.integer(section, QStringLiteral("Size"), font.size);
    // Style is "B" or empty, the only two forms readFont tells apart.
    out.text(section, QStringLiteral("Style"), font.bold ? QStringLiteral("B") : QString());
}

// The profile functions drop one pair of enclosing quotes, which breaks a list
// that starts and ends with a quoted name; put the pair back before splitting.
QString restoreListQuotes(const QString& list)
{
    // A list that starts or ends with a quote is taken as intact; an empty list stays empty.
    if (list.isEmpty() || list.startsWith(u'"') || list.endsWith(u'"'))
        return list;
    // With no quote after the first character there is nothing to restore. Example: A B",C,"D E
    // has a quote at index 3, so it becomes "A B",C,"D E".
    if (list.indexOf(u'"', 1) < 0)
        return list;
    return u'"' + list + u'"';
}

} // namespace

// An index of -1, as set when Current matched no item, or any index past the list gives an empty
// string.
QString SettingsControls::operatorText() const
{
    if (operatorIndex < 0 || operatorIndex >= operatorItems.size())
        return {};
    return operatorItems[operatorIndex];
}

// Only the path is kept; the file is opened by each read or write call.
SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

bool SettingsFile::ReadSettings(_tlg_config& c, _tlg_status& status, SettingsControls& controls,
                                SchemaPrintCopies& schemaCopies) const
{
    // A missing file reads as defaults; there is no fallback to a system folder.
    const Reader in(m_path);
    // Default-constructed config: its fields are the fallbacks for every absent or rejected config
    // key.
    const _tlg_config d; // the defaults

    c.serverTCP = in.boolean(SERVER, QStringLiteral("TCP"), d.serverTCP);
    c.serverHost = in.text(SERVER, QStringLiteral("host"), d.serverHost);
    // Checked only with TCP on; with TCP off a short host is kept as read. Example: TCP=1 and
    // host=ab give 127.0.0.1.
    if (c.serverTCP && c.serverHost.size() < kMinTcpHostLength)
        c.serverHost = kLoopback;
    c.serverPort = in.integer(SERVER, QStringLiteral("port"), d.serverPort);
    c.serverHost2 = in.text(SERVER, QStringLiteral("host2"), d.serverHost2);
    c.serverPort2 = in.integer(SERVER, QStringLiteral("port2"), d.serverPort2);
    c.serverCOM = in.text(SERVER, QStringLiteral("COM"), d.serverCOM);
    // A value such as LPT1, or an empty one, becomes COM1; the comparison is case-sensitive, so
    // com2 also becomes COM1.
    if (!c.serverCOM.startsWith(kComPrefix))
        c.serverCOM = kDefaultCom;
    c.serverBaud = in.integer(SERVER, QStringLiteral("baud"), d.serverBaud);

    c.prfEnable = in.boolean(PERFORATOR, QStringLiteral("Enable"), d.prfEnable);
    c.prfCOM = in.text(PERFORATOR, QStringLiteral("COM"), d.prfCOM);
    // An invalid perforator port also turns the perforator off, whatever Enable said; the server
    // port is only replaced.
    if (!c.prfCOM.startsWith(kComPrefix)) {
        c.prfEnable = false;
        c.prfCOM = kDefaultCom;
    }
    c.prfBaud = in.integer(PERFORATOR, QStringLiteral("baud"), d.prfBaud);
    c.prfNoBlock = in.boolean(PERFORATOR, QStringLiteral("NoBlock"), d.prfNoBlock);

    c.vpnUse = in.boolean(VPN, QStringLiteral("Use"), d.vpnUse);
    c.vpnName = in.text(VPN, QStringLiteral("Name"), d.vpnName);
    c.vpnLogin = in.text(VPN, QStringLiteral("Login"), d.vpnLogin);
    c.vpnPassword = in.text(VPN, QStringLiteral("Password"), d.vpnPassword);
    c.vpnUseTimeTable = in.boolean(VPN, QStringLiteral("UseTimeTable"), d.vpnUseTimeTable);
    c.vpnTimeTable = in.text(VPN, QStringLiteral("TimeTable"), d.vpnTimeTable);
    c.vpnDisconnectDelay = in.integer(VPN, QStringLiteral("DisconnectDelay"), d.vpnDisconnectDelay);
    c.vpnNoDisturb = in.boolean(VPN, QStringLiteral("NoDisturb"), d.vpnNoDisturb);
    c.CCM = in.integer(SERVER, QStringLiteral("CCM"), d.CCM);
    c.onIdleSendKG0 = in.boolean(SERVER, QStringLiteral("OnIdleSendKG0"), d.onIdleSendKG0);
    c.idleSendKGTimeOut = in.integer(SERVER, QStringLiteral("IdleSendKGTimeOut"), d.idleSendKGTimeOut);
    c.reSendEnable = in.boolean(OTHER, QStringLiteral("ReSendEnable"), d.reSendEnable);
    c.reSendHeader = in.text(OTHER, QStringLiteral("ReSendHeader"), d.reSendHeader);

    c.pathInp = in.folder(PATH, QStringLiteral("inp"), d.pathInp);
    c.pathInpDays = in.integer(PATH, QStringLiteral("inp_days"), d.pathInpDays);
    c.pathOut = in.folder(PATH, QStringLiteral("out"), d.pathOut);
    c.pathOutDays = in.integer(PATH, QStringLiteral("out_days"), d.pathOutDays);
    c.pathPrt = in.folder(PATH, QStringLiteral("prt"), d.pathPrt);
    c.pathPrtDays = in.integer(PATH, QStringLiteral("prt_days"), d.pathPrtDays);
    c.dayFormat = in.text(PATH, QStringLiteral("DayFormat"), d.dayFormat);
    c.searchDayFormat = in.text(PATH, QStringLiteral("SearchDayFormat"), d.searchDayFormat);
    // Both formats are reset together so the search format stays paired with the day format; a day
    // format of four or more characters keeps both as read.
    if (c.dayFormat.size() < kMinDayFormatLength) {
        c.dayFormat = d.dayFormat;
        c.searchDayFormat = d.searchDayFormat;
    }
    c.markFilesInList = in.boolean(PATH, QStringLiteral("MarkFilesInList"), d.markFilesInList);
    c.pathTimeout = in.integer(PATH, QStringLiteral("timeout"), d.pathTimeout);
    c.outputInAppendMode = in.boolean(PATH, QStringLiteral("OutputInAppendMode"), d.outputInAppendMode);
    c.saveRegisterInTlg = in.boolean(PATH, QStringLiteral("SaveRegisterInTlg"), d.saveRegisterInTlg);
    c.saveTlgAnsi = in.boolean(PATH, QStringLiteral("SaveTlg_ANSI"), d.saveTlgAnsi);
    c.correctInputTlg = in.boolean(PATH, QStringLiteral("CorrectInputTlg"), d.correctInputTlg);

    // These counters have no config default and start at 0.
    status.NumberInput = in.integer(STATUS, QStringLiteral("NumberInput"), 0);
    status.NumberOutput = in.integer(STATUS, QStringLiteral("NumberOutput"), 0);
    c.startAutomateMode = in.boolean(OTHER, QStringLiteral("StartAutomateMode"), d.startAutomateMode);
    // Either key turns automatic mode on; STATUS/Automatic is what WriteSettings stores from
    // status.AutomaticMode.
    const bool automaticMode = c.startAutomateMode || in.boolean(STATUS, QStringLiteral("Automatic"), false);
    status.workingDay = in.text(STATUS, QStringLiteral("MMDD"));

    c.autoPrintTlg = in.boolean(PRINT, QStringLiteral("AutoPrintTlg"), d.autoPrintTlg);
    c.autoPrintMsg = in.boolean(PRINT, QStringLiteral("AutoPrintMsg"), d.autoPrintMsg);
    c.autoWordWrap = in.boolean(PRINT, QStringLiteral("AutoWordWrap"), d.autoWordWrap);
    c.printPRN = in.text(PRINT, QStringLiteral("PRN"), d.printPRN);
    c.printIP = in.text(PRINT, QStringLiteral("IP"), d.printIP);
    c.matrixRAW = in.boolean(PRINT, QStringLiteral("MatrixRAW"), d.matrixRAW);
    c.windowsPrinterN = in.integer(PRINT, QStringLiteral("WindowsPrinterN"), d.windowsPrinterN);
    c.windowsPrinterName = in.text(PRINT, QStringLiteral("WindowsPrinterName"), d.windowsPrinterName);
    c.windowsPrinterAsDOS = in.boolean(PRINT, QStringLiteral("WindowsPrinterAsDOS"), d.windowsPrinterAsDOS);
    c.skipLines = in.integer(PRINT, QStringLiteral("SkipLines"), d.skipLines);
    c.printRegisters = in.boolean(PRINT, QStringLiteral("PrintRegisters"), d.printRegisters);
    c.loadFont = in.boolean(PRINT, QStringLiteral("LoadFont"), d.loadFont);
    c.loadFontFileName = in.text(PRINT, QStringLiteral("LoadFontFileName"), d.loadFontFileName);
    c.autoRun = in.boolean(OTHER, QStringLiteral("AutoRun"), d.autoRun);
    c.trayMode = in.boolean(OTHER, QStringLiteral("TrayMode"), d.trayMode);
    c.noHideInTaskBar = in.boolean(OTHER, QStringLiteral("NoHideInTaskBar"), d.noHideInTaskBar);
    c.askOnClose = in.boolean(OTHER, QStringLiteral("AskOnClose"), d.askOnClose);
    c.minimizeOnCloseWindow = in.boolean(OTHER, QStringLiteral("MinimizeOnCloseWindow"), d.minimizeOnCloseWindow);
    c.protocolWidth = in.integer(OTHER, QStringLiteral("ProtocolWidth"), d.protocolWidth);

    // Each font is reset to its own defaults before reading, so an earlier read never survives
    // absent keys; the printer font starts as Arial 14.
    readFont(in, FONT, controls.screenFont = FontSetting{});
    readFont(in, FONT_PRN, controls.printerFont = FontSetting{QStringLiteral("Arial"), 14});

    status.EditNumber = in.integer(OTHER, QStringLiteral("EditNumber"), 0);
    status.PrfNumber = in.integer(OTHER, QStringLiteral("PrfNumber"), 0);
    status.LineInputNumber = in.integer(OTHER, QStringLiteral("LineInputNumber"), 0);
    c.checkTlgNotes = in.boolean(OTHER, QStringLiteral("CheckTlgNotes"), d.checkTlgNotes);
    c.correctTime = in.boolean(OTHER, QStringLiteral("CorrectTime"), d.correctTime);
    c.correctTimeTZ = in.integer(OTHER, QStringLiteral("CorrectTimeTZ"), d.correctTimeTZ);
    c.tlgTimeOut = in.integer(OTHER, QStringLiteral("Tlg_TimeOut"), d.tlgTimeOut);
    c.ZZTimeOut = in.integer(OTHER, QStringLiteral("ZZTimeOut"), d.ZZTimeOut);
    c.textAA = in.text(OTHER, QStringLiteral("TextAA"), d.textAA);
    c.servicePlace = in.boolean(OTHER, QStringLiteral("ServicePlace"), d.servicePlace);
    c.Code = in.text(OTHER, QStringLiteral("Code"), d.Code);

    controls.editorFromUse = in.boolean(EDITOR, QStringLiteral("FromUse"), false);
    // FromString and Category are decoded from code page 866, unlike the other text keys.
    controls.editorFromString = in.text(EDITOR, QStringLiteral("FromString"), {}, CodePage::Cp866);
    controls.editorCategories =
        splitDelimited(in.text(EDITOR, QStringLiteral("Category"), kEditorCategoryDefault, CodePage::Cp866));
    // The first category is selected whenever the list has any; an empty list gives -1.
    controls.editorCategoryIndex = controls.editorCategories.isEmpty() ? -1 : 0;
    c.editorIndex = in.text(EDITOR, QStringLiteral("Index"), d.editorIndex);
    c.parseOutTextForAutoReplace =
        in.boolean(EDITOR, QStringLiteral("ParseOutTextForAutoReplace"), d.parseOutTextForAutoReplace);
    controls.editorAutoFormat = in.boolean(EDITOR, QStringLiteral("AutoFormat"), false);

    // Repaired before it is both stored and split, so WriteSettings writes back the repaired form.
    c.operatorList = restoreListQuotes(in.text(OPERATOR, QStringLiteral("List"), d.operatorList));
    controls.operatorItems = splitDelimited(c.operatorList);
    c.operatorUseList = in.boolean(OPERATOR, QStringLiteral("UseList"), d.operatorUseList);
    // Current is matched by exact text among the split items; a name not in the list gives -1.
    controls.operatorIndex = controls.operatorItems.indexOf(in.text(OPERATOR, QStringLiteral("Current")));
    // The operator box shows only when the list is in use.
    controls.operatorBoxVisible = c.operatorUseList;
    c.rAutoConfirm = in.integer(OPERATOR, QStringLiteral("RAutoConfirm"), d.rAutoConfirm);
    c.rAutoConfirmClose = in.boolean(OPERATOR, QStringLiteral("RAutoConfirmClose"), d.rAutoConfirmClose);

    c.soundRaketaType = in.integer(SOUND, QStringLiteral("Raketa_Type"), d.soundRaketaType);
    c.soundRaketaFile = in.text(SOUND, QStringLiteral("Raketa_File"), d.soundRaketaFile);
    c.soundKType = in.integer(SOUND, QStringLiteral("K_Type"), d.soundKType);
    c.soundKFile = in.text(SOUND, QStringLiteral("K_File"), d.soundKFile);
    // Sound categories stay 8-bit, read and later written undecoded through the byte forms of the
    // delimited-text functions.
    c.soundCategory = splitDelimited(in.bytes(SOUND, QStringLiteral("Category"), {}));
    c.soundOType = in.integer(SOUND, QStringLiteral("O_Type"), d.soundOType);
    c.soundOFile = in.text(SOUND, QStringLiteral("O_File"), d.soundOFile);
    c.soundNCType = in.integer(SOUND, QStringLiteral("NC_Type"), d.soundNCType);
    c.soundNCFile = in.text(SOUND, QStringLiteral("NC_File"), d.soundNCFile);

    c.restorePosition = in.boolean(WINDOW, QStringLiteral("RestorePosition"), d.restorePosition);
    controls.restoreBounds = c.restorePosition;
    // With RestorePosition off, bounds and page keep whatever values controls already held.
    if (c.restorePosition) {
        WindowBounds& b = controls.bounds;
        b.top = in.integer(WINDOW, QStringLiteral("Top"), b.top);
        b.left = in.integer(WINDOW, QStringLiteral("Left"), b.left);
        b.height = in.integer(WINDOW, QStringLiteral("Height"), b.height);
        b.width = in.integer(WINDOW, QStringLiteral("Width"), b.width);
        // Any Page value but Protocol, an absent key included, leaves controls.page unchanged.
        if (in.text(WINDOW, QStringLiteral("Page"), kPageEditor) == kPageProtocol)
            controls.page = MainPage::Protocol;
    }

    // Only keys of exactly three digits count, the form "%03d" gives.
    schemaCopies.fill(kDefaultSchemaCopies);
    // Static, so the pattern is built once for all calls.
    static const QRegularExpression threeDigits(QStringLiteral("^[0-9]{3}$"));
    // Example: key 012 sets entry 12, while 12 and 0012 are passed over; entries with no key keep
    // the fill value, and a non-integer value reads as kDefaultSchemaCopies.
    for (const QString& key : in.keyNames(SCHEMA_PRINT)) {
        if (threeDigits.match(key).hasMatch())
            schemaCopies[size_t(key.toInt())] = in.integer(SCHEMA_PRINT, key, kDefaultSchemaCopies);
    }

    c.winzelkHost = in.text(WINZELK, QStringLiteral("Host"), d.winzelkHost);
    c.winzelkPort = in.integer(WINZELK, QStringLiteral("Port"), d.winzelkPort);
    return automaticMode;
}

// Returns empty on success or the Writer's error text. c is not const because Code is first
// replaced by what storedAccessCode returns, and the caller's config keeps that value.
QString SettingsFile::WriteSettings(_tlg_config& c, const _tlg_status& status, const SettingsControls& controls) const
{
    c.Code = storedAccessCode(c.Code);
    // Opened after Code is replaced, so the file gets the replaced form.
    Writer out(m_path);

    out.boolean(SERVER, QStringLiteral("TCP"), c.serverTCP);
    out.text(SERVER, QStringLiteral("host"), c.serverHost);
    out.integer(SERVER, QStringLiteral("port"), c.serverPort);
    out.text(SERVER, QStringLiteral("host2"), c.serverHost2);
    out.integer(SERVER, QStringLiteral("port2"), c.serverPort2);
    out.text(SERVER, QStringLiteral("COM"), c.serverCOM);
    out.integer(SERVER, QStringLiteral("baud"), c.serverBaud);
    out.boolean(PERFORATOR, QStringLiteral("Enable"), c.prfEnable);
    out.text(PERFORATOR, QStringLiteral("COM"), c.prfCOM);
    out.integer(PERFORATOR, QStringLiteral("baud"), c.prfBaud);
    out.boolean(PERFORATOR, QStringLiteral("NoBlock"), c.prfNoBlock);
    out.boolean(VPN, QStringLiteral("Use"), c.vpnUse);
    out.text(VPN, QStringLiteral("Name"), c.vpnName);
    out.text(VPN, QStringLiteral("Login"), c.vpnLogin);
    out.text(VPN, QStringLiteral("Password"), c.vpnPassword);
    out.boolean(VPN, QStringLiteral("UseTimeTable"), c.vpnUseTimeTable);
    out.text(VPN, QStringLiteral("TimeTable"), c.vpnTimeTable);
    out.integer(VPN, QStringLiteral("DisconnectDelay"), c.vpnDisconnectDelay);
    out.boolean(VPN, QStringLiteral("NoDisturb"), c.vpnNoDisturb);
    out.integer(SERVER, QStringLiteral("CCM"), c.CCM);
    out.boolean(SERVER, QStringLiteral("OnIdleSendKG0"), c.onIdleSendKG0);
    out.integer(SERVER, QStringLiteral("IdleSendKGTimeOut"), c.idleSendKGTimeOut);
    out.boolean(OTHER, QStringLiteral("ReSendEnable"), c.reSendEnable);
    out.text(OTHER, QStringLiteral("ReSendHeader"), c.reSendHeader);

    out.text(PATH, QStringLiteral("inp"), c.pathInp);
    out.integer(PATH, QStringLiteral("inp_days"), c.pathInpDays);
    out.text(PATH, QStringLiteral("out"), c.pathOut);
    out.integer(PATH, QStringLiteral("out_days"), c.pathOutDays);
    out.text(PATH, QStringLiteral("prt"), c.pathPrt);
    out.integer(PATH, QStringLiteral("prt_days"), c.pathPrtDays);
    out.text(PATH, QStringLiteral("DayFormat"), c.dayFormat);
    out.text(PATH, QStringLiteral("SearchDayFormat"), c.searchDayFormat);
    out.integer(PATH, QStringLiteral("timeout"), c.pathTimeout);
    out.boolean(PATH, QStringLiteral("OutputInAppendMode"), c.outputInAppendMode);
    out.boolean(PATH, QStringLiteral("SaveRegisterInTlg"), c.saveRegisterInTlg);
    out.boolean(PATH, QStringLiteral("SaveTlg_ANSI"), c.saveTlgAnsi);
    out.boolean(PATH, QStringLiteral("CorrectInputTlg"), c.correctInputTlg);
    out.integer(STATUS, QStringLiteral("NumberInput"), status.NumberInput);
    out.integer(STATUS, QStringLiteral("NumberOutput"), status.NumberOutput);
    // Automatic comes from status, not the config; ReadSettings combines it with
    // StartAutomateMode.
    out.boolean(STATUS, QStringLiteral("Automatic"), status.AutomaticMode);
    out.text(STATUS, QStringLiteral("MMDD"), status.workingDay);
    out.boolean(PATH, QStringLiteral("MarkFilesInList"), c.markFilesInList);

    out.boolean(PRINT, QStringLiteral("AutoPrintTlg"), c.autoPrintTlg);
    out.boolean(PRINT, QStringLiteral("AutoPrintMsg"), c.autoPrintMsg);
    out.boolean(PRINT, QStringLiteral("AutoWordWrap"), c.autoWordWrap);
    out.text(PRINT, QStringLiteral("PRN"), c.printPRN);
    out.boolean(PRINT, QStringLiteral("MatrixRAW"), c.matrixRAW);
    out.integer(PRINT, QStringLiteral("WindowsPrinterN"), c.windowsPrinterN);
    out.text(PRINT, QStringLiteral("WindowsPrinterName"), c.windowsPrinterName);
    out.boolean(PRINT, QStringLiteral("WindowsPrinterAsDOS"), c.windowsPrinterAsDOS);
    out.integer(PRINT, QStringLiteral("SkipLines"), c.skipLines);
    out.boolean(PRINT, QStringLiteral("PrintRegisters"), c.printRegisters);
    out.boolean(PRINT, QStringLiteral("LoadFont"), c.loadFont);
    out.text(PRINT, QStringLiteral("LoadFontFileName"), c.loadFontFileName);

    out.boolean(OTHER, QStringLiteral("AutoRun"), c.autoRun);
    out.boolean(OTHER, QStringLiteral("TrayMode"), c.trayMode);
    out.boolean(OTHER, QStringLiteral("NoHideInTaskBar"), c.noHideInTaskBar);
    out.boolean(OTHER, QStringLiteral("StartAutomateMode"), c.startAutomateMode);
    out.boolean(OTHER, QStringLiteral("AskOnClose"), c.askOnClose);
    out.boolean(OTHER, QStringLiteral("MinimizeOnCloseWindow"), c.minimizeOnCloseWindow);
    out.integer(OTHER, QStringLiteral("ProtocolWidth"), c.protocolWidth);
    out.text(OTHER, QStringLiteral("Code"), c.Code);
    writeFont(out, FONT, controls.screenFont);
    writeFont(out, FONT_PRN, controls.printerFont);
    out.integer(OTHER, QStringLiteral("EditNumber"), status.EditNumber);
    out.integer(OTHER, QStringLiteral("PrfNumber"), status.PrfNumber);
    out.integer(OTHER, QStringLiteral("LineInputNumber"), status.LineInputNumber);
    out.boolean(OTHER, QStringLiteral("CheckTlgNotes"), c.checkTlgNotes);
    out.boolean(OTHER, QStringLiteral("CorrectTime"), c.correctTime);
    out.integer(OTHER, QStringLiteral("CorrectTimeTZ"), c.correctTimeTZ);
    out.integer(OTHER, QStringLiteral("Tlg_TimeOut"), c.tlgTimeOut);
    out.integer(OTHER, QStringLiteral("ZZTimeOut"), c.ZZTimeOut);
    out.text(OTHER, QStringLiteral("TextAA"), c.textAA);
    out.boolean(OTHER, QStringLiteral("ServicePlace"), c.servicePlace);

    out.boolean(EDITOR, QStringLiteral("FromUse"), controls.editorFromUse);
    out.text(EDITOR, QStringLiteral("FromString"), controls.editorFromString, CodePage::Cp866);
    out.text(EDITOR, QStringLiteral("Category"), joinDelimited(controls.editorCategories), CodePage::Cp866);
    out.text(EDITOR, QStringLiteral("Index"), c.editorIndex);
    out.boolean(EDITOR, QStringLiteral("AutoFormat"), controls.editorAutoFormat);
    out.boolean(EDITOR, QStringLiteral("ParseOutTextForAutoReplace"), c.parseOutTextForAutoReplace);
    // Written as the config holds it, not rebuilt from controls.operatorItems.
    out.text(OPERATOR, QStringLiteral("List"), c.operatorList);
    out.boolean(OPERATOR, QStringLiteral("UseList"), c.operatorUseList);
    // Wrapped in quotes, the pair the profile functions drop when reading it back; an unmatched
    // index writes just the two quotes.
    out.text(OPERATOR, QStringLiteral("Current"), u'"' + controls.operatorText() + u'"');
    out.integer(OPERATOR, QStringLiteral("RAutoConfirm"), c.rAutoConfirm);
    out.boolean(OPERATOR, QStringLiteral("RAutoConfirmClose"), c.rAutoConfirmClose);
    out.integer(SOUND, QStringLiteral("Raketa_Type"), c.soundRaketaType);
    out.text(SOUND, QStringLiteral("Raketa_File"), c.soundRaketaFile);
    out.integer(SOUND, QStringLiteral("K_Type"), c.soundKType);
    out.text(SOUND, QStringLiteral("K_File"), c.soundKFile);
    // Joined as bytes and written without re-encoding, matching the raw read.
    out.bytes(SOUND, QStringLiteral("Category"), joinDelimited(c.soundCategory));
    out.integer(SOUND, QStringLiteral("O_Type"), c.soundOType);
    out.text(SOUND, QStringLiteral("O_File"), c.soundOFile);
    out.integer(SOUND, QStringLiteral("NC_Type"), c.soundNCType);
    out.text(SOUND, QStringLiteral("NC_File"), c.soundNCFile);
    out.boolean(WINDOW, QStringLiteral("RestorePosition"), c.restorePosition);
    // Bounds are written even when RestorePosition is off; ReadSettings then skips them.
    out.integer(WINDOW, QStringLiteral("Top"), controls.bounds.top);
    out.integer(WINDOW, QStringLiteral("Left"), controls.bounds.left);
    out.integer(WINDOW, QStringLiteral("Height"), controls.bounds.height);
    out.integer(WINDOW, QStringLiteral("Width"), controls.bounds.width);
    // Only the Editor and Protocol pages write a Page key; any other page writes none.
    if (controls.page == MainPage::Editor)
        out.text(WINDOW, QStringLiteral("Page"), kPageEditor);
    else if (controls.page == MainPage::Protocol)
        out.text(WINDOW, QStringLiteral("Page"), kPageProtocol);
    // Commits the whole update; after the first failed key nothing later is written, and the
    // returned text says so.
    return out.finish();
}

// Writes only the two STATUS counters in an update of their own, with the same empty-or-error
// result as WriteSettings.
QString SettingsFile::SaveCounters(const _tlg_status& status) const
{
    Writer out(m_path);
    out.integer(STATUS, QStringLiteral("NumberInput"), status.NumberInput);
    out.integer(STATUS, QStringLiteral("NumberOutput"), status.NumberOutput);
    return out.finish();
}

// The stored value goes through platform::fromSettingsPath and is then resolved against
// programFolder by platform::resolveBelow.
QString settingsPath(const QString& programFolder, const QString& stored)
{
    return platform::resolveBelow(programFolder, platform::fromSettingsPath(stored));
}

} // namespace vorlink
