#include "link/core/settings/settingsfile.h"

#include "common/commatext/commatext.h"
#include "link/core/settings/settingslock.h"
#include "platform/files.h"
#include "platform/inifile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorlink {
namespace {

using platform::CodePage;

// Values are cut to this many characters; nothing past the settings file sees a
// longer one.
constexpr qsizetype kMaxValueLength = 2047;
constexpr qsizetype kMinFolderLength = 3;
constexpr qsizetype kMinDayFormatLength = 4;
constexpr qsizetype kMinTcpHostLength = 4;
const QString kLoopback = QStringLiteral("127.0.0.1");
const QString kComPrefix = QStringLiteral("COM");
const QString kDefaultCom = QStringLiteral("COM1");
const QString kEditorCategoryDefault = QStringLiteral("П,С,ПМ,СМ,ПП");
const QString kPageEditor = QStringLiteral("Editor");
const QString kPageProtocol = QStringLiteral("Protocol");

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

class Reader {
public:
    explicit Reader(const platform::IniFile& ini)
        : m_ini(ini)
    {
    }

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
    QString text(const QString& section, const QString& key, const QString& defaultValue, CodePage codePage) const
    {
        if (!m_ini.valueExists(section, key))
            return defaultValue;
        return m_ini.decode(bytes(section, key, {}), codePage);
    }
    // A value that is no 32-bit integer reads as the default.
    int integer(const QString& section, const QString& key, int defaultValue) const
    {
        const long long value = m_ini.readInteger(section, key, defaultValue);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return defaultValue;
        return int(value);
    }
    bool boolean(const QString& section, const QString& key, bool defaultValue) const
    {
        return integer(section, key, defaultValue ? 1 : 0) != 0;
    }
    QString folder(const QString& section, const QString& key, const QString& defaultValue) const
    {
        const QString value = text(section, key, defaultValue);
        return value.size() < kMinFolderLength ? defaultValue : value;
    }
    QStringList keyNames(const QString& section) const { return m_ini.keyNames(section); }

private:
    const platform::IniFile& m_ini;
};

// Stops at the first key that cannot be written, so nothing after a failure
// reaches the file. All keys reach the file in one atomic rewrite.
class Writer {
public:
    explicit Writer(const QString& path)
        : m_ini(path, CodePage::Cp1251)
    {
        m_ini.setPrivate(true);
        m_ini.beginUpdate();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A value that reads back as the program holds it keeps its line byte for
    // byte: bytes the code page has no letter for read as '?' and would be
    // written back so, and the blanks and quotes someone typed stay.
    void bytes(const QString& section, const QString& key, const QByteArray& value)
    {
        if (m_failure && !(m_ini.valueExists(section, key) && m_ini.readBytes(section, key) == value))
            m_failure = m_ini.writeBytes(section, key, value);
    }
    void text(const QString& section, const QString& key, const QString& value, CodePage codePage = CodePage::Cp1251)
    {
        if (m_ini.valueExists(section, key) && m_ini.decode(m_ini.readBytes(section, key), codePage) == value)
            return;
        bytes(section, key, m_ini.encode(value, codePage));
    }
    // "030" stays for 30, "2" for on: the file says what the program holds already.
    void integer(const QString& section, const QString& key, int value)
    {
        if (m_failure)
            m_failure = m_ini.writeInteger(section, key, value);
    }
    void boolean(const QString& section, const QString& key, bool value)
    {
        if (m_failure)
            m_failure = m_ini.writeBool(section, key, value);
    }

    bool has(const QString& section, const QString& key) const { return m_ini.valueExists(section, key); }
    // A number or switch whose stored text is no number (it reads as whatever
    // default is asked for).
    bool storedAsNoNumber(const QString& section, const QString& key) const
    {
        return has(section, key) && m_ini.readInteger(section, key, 0) != m_ini.readInteger(section, key, 1);
    }
    bool fileExists() const { return m_ini.exists(); }
    const platform::IniFile& file() const { return m_ini; }

    // Stores what was written, unless a write failed; nothing written leaves the file alone.
    platform::Outcome finish()
    {
        // The file is replaced whole, which a read-only file would not stop by itself.
        const QFileInfo info(m_ini.fileName());
        if (m_failure && m_ini.updateChanges() && info.exists() && !info.isWritable())
            return platform::Outcome::failed(platform::systemErrorText(EACCES));
        platform::Outcome stored = m_ini.endUpdate();
        return m_failure ? std::move(stored) : std::move(m_failure);
    }

private:
    platform::IniFile m_ini;
    platform::Outcome m_failure;
};

// The profile functions drop one pair of enclosing quotes, which breaks a list
// that starts and ends with a quoted name; put the pair back before splitting.
QString restoreListQuotes(const QString& list)
{
    if (list.isEmpty() || list.startsWith(u'"') || list.endsWith(u'"'))
        return list;
    if (list.indexOf(u'"', 1) < 0)
        return list;
    return u'"' + list + u'"';
}

// The records one read or write works on, with the values the file keeps in
// another form than the records do.
struct Records {
    Records(_tlg_config& c, _tlg_status& s, SettingsControls& k)
        : config(c)
        , status(s)
        , controls(k)
    {
    }

    _tlg_config& config;
    _tlg_status& status;
    SettingsControls& controls;
    bool automatic = false;  // [STATUS] Automatic as stored
    QString operatorCurrent; // [OPERATOR] Current, quoted when written
    QString page;            // [WINDOW] Page; empty: not written
};

// What a missing key reads as.
struct Defaults {
    Defaults() { controls.editorCategories = common::splitCommaText(kEditorCategoryDefault); }
    _tlg_config config;
    _tlg_status status;
    SettingsControls controls;
    Records records{config, status, controls};
};

using FieldRef = std::variant<bool*, int*, QString*, QByteArray*, QStringList*, QByteArrayList*>;
using Field = FieldRef (*)(Records&);

template<auto Member>
FieldRef inConfig(Records& r)
{
    return &(r.config.*Member);
}
template<auto Member>
FieldRef inStatus(Records& r)
{
    return &(r.status.*Member);
}
template<auto Member>
FieldRef inControls(Records& r)
{
    return &(r.controls.*Member);
}
template<auto Part, auto Member>
FieldRef inControlPart(Records& r)
{
    return &(r.controls.*Part.*Member);
}
template<auto Member>
FieldRef inRecords(Records& r)
{
    return &(r.*Member);
}

enum class Form {
    Plain,        // bool and int as numbers, text in code page 1251, bytes as they are
    Cp866,        // text in code page 866
    Folder,       // a folder name; a shorter one than kMinFolderLength reads as the default
    QuotedList,   // a comma-text list whose enclosing quotes the profile read may have dropped
    CommaText,    // a list as comma text (866 for text, raw for bytes)
    StyleLetters, // bold as the letter "B"; other letters are dropped when read
};

enum Flag : unsigned {
    kNone = 0,
    kNeverWritten = 1,      // only ever set by hand
    kKeepWhenMissing = 2,   // a missing key keeps the value the window filled in
    kIfRestorePosition = 4, // read only when [WINDOW] RestorePosition is on
    // Written alone each time the line protocol moves the counters, with their
    // day, so that a restart on the same day never zeroes them.
    kCounter = 8,
    kOmitWhenEmpty = 16, // an empty value is not written at all
};

struct Key {
    const QString& section;
    QString name;
    Field field;
    Form form = Form::Plain;
    unsigned flags = kNone;
};

// Every key of vorlink.ini, in the order a write lays out a new file.
const std::vector<Key>& keyTable()
{
    using C = _tlg_config;
    using S = _tlg_status;
    using K = SettingsControls;
    static const std::vector<Key> table = {
        {SERVER, QStringLiteral("TCP"), inConfig<&C::serverTCP>},
        {SERVER, QStringLiteral("host"), inConfig<&C::serverHost>},
        {SERVER, QStringLiteral("port"), inConfig<&C::serverPort>},
        {SERVER, QStringLiteral("host2"), inConfig<&C::serverHost2>},
        {SERVER, QStringLiteral("port2"), inConfig<&C::serverPort2>},
        {SERVER, QStringLiteral("COM"), inConfig<&C::serverCOM>},
        {SERVER, QStringLiteral("baud"), inConfig<&C::serverBaud>},
        {PERFORATOR, QStringLiteral("Enable"), inConfig<&C::prfEnable>},
        {PERFORATOR, QStringLiteral("COM"), inConfig<&C::prfCOM>},
        {PERFORATOR, QStringLiteral("baud"), inConfig<&C::prfBaud>},
        {PERFORATOR, QStringLiteral("NoBlock"), inConfig<&C::prfNoBlock>},
        {VPN, QStringLiteral("Use"), inConfig<&C::vpnUse>},
        {VPN, QStringLiteral("Name"), inConfig<&C::vpnName>},
        {VPN, QStringLiteral("Login"), inConfig<&C::vpnLogin>},
        {VPN, QStringLiteral("Password"), inConfig<&C::vpnPassword>},
        {VPN, QStringLiteral("UseTimeTable"), inConfig<&C::vpnUseTimeTable>},
        {VPN, QStringLiteral("TimeTable"), inConfig<&C::vpnTimeTable>},
        {VPN, QStringLiteral("DisconnectDelay"), inConfig<&C::vpnDisconnectDelay>},
        {VPN, QStringLiteral("NoDisturb"), inConfig<&C::vpnNoDisturb>},
        {SERVER, QStringLiteral("CCM"), inConfig<&C::CCM>},
        {SERVER, QStringLiteral("OnIdleSendKG0"), inConfig<&C::onIdleSendKG0>},
        {SERVER, QStringLiteral("IdleSendKGTimeOut"), inConfig<&C::idleSendKGTimeOut>},
        {OTHER, QStringLiteral("ReSendEnable"), inConfig<&C::reSendEnable>},
        {OTHER, QStringLiteral("ReSendHeader"), inConfig<&C::reSendHeader>},

        {PATH, QStringLiteral("inp"), inConfig<&C::pathInp>, Form::Folder},
        {PATH, QStringLiteral("inp_days"), inConfig<&C::pathInpDays>},
        {PATH, QStringLiteral("out"), inConfig<&C::pathOut>, Form::Folder},
        {PATH, QStringLiteral("out_days"), inConfig<&C::pathOutDays>},
        {PATH, QStringLiteral("prt"), inConfig<&C::pathPrt>, Form::Folder},
        {PATH, QStringLiteral("prt_days"), inConfig<&C::pathPrtDays>},
        {PATH, QStringLiteral("DayFormat"), inConfig<&C::dayFormat>},
        {PATH, QStringLiteral("SearchDayFormat"), inConfig<&C::searchDayFormat>},
        {PATH, QStringLiteral("timeout"), inConfig<&C::pathTimeout>},
        {PATH, QStringLiteral("OutputInAppendMode"), inConfig<&C::outputInAppendMode>},
        {PATH, QStringLiteral("SaveRegisterInTlg"), inConfig<&C::saveRegisterInTlg>},
        {PATH, QStringLiteral("SaveTlg_ANSI"), inConfig<&C::saveTlgAnsi>},
        {PATH, QStringLiteral("CorrectInputTlg"), inConfig<&C::correctInputTlg>},
        {STATUS, QStringLiteral("NumberInput"), inStatus<&S::NumberInput>, Form::Plain, kCounter},
        {STATUS, QStringLiteral("NumberOutput"), inStatus<&S::NumberOutput>, Form::Plain, kCounter},
        {STATUS, QStringLiteral("Automatic"), inRecords<&Records::automatic>},
        {STATUS, QStringLiteral("MMDD"), inStatus<&S::workingDay>, Form::Plain, kCounter},
        {PATH, QStringLiteral("MarkFilesInList"), inConfig<&C::markFilesInList>},

        {PRINT, QStringLiteral("AutoPrintTlg"), inConfig<&C::autoPrintTlg>},
        {PRINT, QStringLiteral("AutoPrintMsg"), inConfig<&C::autoPrintMsg>},
        {PRINT, QStringLiteral("AutoWordWrap"), inConfig<&C::autoWordWrap>},
        {PRINT, QStringLiteral("PRN"), inConfig<&C::printPRN>},
        {PRINT, QStringLiteral("IP"), inConfig<&C::printIP>, Form::Plain, kNeverWritten},
        {PRINT, QStringLiteral("PdfFile"), inConfig<&C::printPdfFile>, Form::Plain, kNeverWritten},
        {PRINT, QStringLiteral("MatrixRAW"), inConfig<&C::matrixRAW>},
        {PRINT, QStringLiteral("WindowsPrinterN"), inConfig<&C::windowsPrinterN>},
        {PRINT, QStringLiteral("WindowsPrinterName"), inConfig<&C::windowsPrinterName>},
        {PRINT, QStringLiteral("WindowsPrinterAsDOS"), inConfig<&C::windowsPrinterAsDOS>},
        {PRINT, QStringLiteral("SkipLines"), inConfig<&C::skipLines>},
        {PRINT, QStringLiteral("PrintRegisters"), inConfig<&C::printRegisters>},
        {PRINT, QStringLiteral("LoadFont"), inConfig<&C::loadFont>},
        {PRINT, QStringLiteral("LoadFontFileName"), inConfig<&C::loadFontFileName>},

        {OTHER, QStringLiteral("AutoRun"), inConfig<&C::autoRun>},
        {OTHER, QStringLiteral("TrayMode"), inConfig<&C::trayMode>},
        {OTHER, QStringLiteral("NoHideInTaskBar"), inConfig<&C::noHideInTaskBar>},
        {OTHER, QStringLiteral("StartAutomateMode"), inConfig<&C::startAutomateMode>},
        {OTHER, QStringLiteral("AskOnClose"), inConfig<&C::askOnClose>},
        {OTHER, QStringLiteral("MinimizeOnCloseWindow"), inConfig<&C::minimizeOnCloseWindow>},
        {OTHER, QStringLiteral("ProtocolWidth"), inConfig<&C::protocolWidth>},
        {OTHER, QStringLiteral("Code"), inConfig<&C::Code>},
        {FONT, QStringLiteral("Name"), inControlPart<&K::screenFont, &FontSetting::name>},
        {FONT, QStringLiteral("Size"), inControlPart<&K::screenFont, &FontSetting::size>},
        {FONT, QStringLiteral("Style"), inControlPart<&K::screenFont, &FontSetting::bold>, Form::StyleLetters},
        {FONT_PRN, QStringLiteral("Name"), inControlPart<&K::printerFont, &FontSetting::name>},
        {FONT_PRN, QStringLiteral("Size"), inControlPart<&K::printerFont, &FontSetting::size>},
        {FONT_PRN, QStringLiteral("Style"), inControlPart<&K::printerFont, &FontSetting::bold>, Form::StyleLetters},
        {OTHER, QStringLiteral("EditNumber"), inStatus<&S::EditNumber>},
        {OTHER, QStringLiteral("PrfNumber"), inStatus<&S::PrfNumber>},
        {OTHER, QStringLiteral("LineInputNumber"), inStatus<&S::LineInputNumber>},
        {OTHER, QStringLiteral("CheckTlgNotes"), inConfig<&C::checkTlgNotes>},
        {OTHER, QStringLiteral("CorrectTime"), inConfig<&C::correctTime>},
        {OTHER, QStringLiteral("CorrectTimeTZ"), inConfig<&C::correctTimeTZ>},
        {OTHER, QStringLiteral("Tlg_TimeOut"), inConfig<&C::tlgTimeOut>},
        {OTHER, QStringLiteral("ZZTimeOut"), inConfig<&C::ZZTimeOut>},
        {OTHER, QStringLiteral("TextAA"), inConfig<&C::textAA>},
        {OTHER, QStringLiteral("ServicePlace"), inConfig<&C::servicePlace>},

        {EDITOR, QStringLiteral("FromUse"), inControls<&K::editorFromUse>},
        {EDITOR, QStringLiteral("FromString"), inControls<&K::editorFromString>, Form::Cp866},
        {EDITOR, QStringLiteral("Category"), inControls<&K::editorCategories>, Form::CommaText},
        {EDITOR, QStringLiteral("Index"), inConfig<&C::editorIndex>},
        {EDITOR, QStringLiteral("AutoFormat"), inControls<&K::editorAutoFormat>},
        {EDITOR, QStringLiteral("ParseOutTextForAutoReplace"), inConfig<&C::parseOutTextForAutoReplace>},
        {OPERATOR, QStringLiteral("List"), inConfig<&C::operatorList>, Form::QuotedList},
        {OPERATOR, QStringLiteral("UseList"), inConfig<&C::operatorUseList>},
        {OPERATOR, QStringLiteral("Current"), inRecords<&Records::operatorCurrent>},
        {OPERATOR, QStringLiteral("RAutoConfirm"), inConfig<&C::rAutoConfirm>},
        {OPERATOR, QStringLiteral("RAutoConfirmClose"), inConfig<&C::rAutoConfirmClose>},
        {SOUND, QStringLiteral("Raketa_Type"), inConfig<&C::soundRaketaType>},
        {SOUND, QStringLiteral("Raketa_File"), inConfig<&C::soundRaketaFile>},
        {SOUND, QStringLiteral("K_Type"), inConfig<&C::soundKType>},
        {SOUND, QStringLiteral("K_File"), inConfig<&C::soundKFile>},
        {SOUND, QStringLiteral("Category"), inConfig<&C::soundCategory>, Form::CommaText},
        {SOUND, QStringLiteral("O_Type"), inConfig<&C::soundOType>},
        {SOUND, QStringLiteral("O_File"), inConfig<&C::soundOFile>},
        {SOUND, QStringLiteral("NC_Type"), inConfig<&C::soundNCType>},
        {SOUND, QStringLiteral("NC_File"), inConfig<&C::soundNCFile>},
        {WINDOW, QStringLiteral("RestorePosition"), inConfig<&C::restorePosition>},
        {WINDOW, QStringLiteral("Top"), inControlPart<&K::bounds, &WindowBounds::top>, Form::Plain,
         kKeepWhenMissing | kIfRestorePosition},
        {WINDOW, QStringLiteral("Left"), inControlPart<&K::bounds, &WindowBounds::left>, Form::Plain,
         kKeepWhenMissing | kIfRestorePosition},
        {WINDOW, QStringLiteral("Height"), inControlPart<&K::bounds, &WindowBounds::height>, Form::Plain,
         kKeepWhenMissing | kIfRestorePosition},
        {WINDOW, QStringLiteral("Width"), inControlPart<&K::bounds, &WindowBounds::width>, Form::Plain,
         kKeepWhenMissing | kIfRestorePosition},
        {WINDOW, QStringLiteral("Page"), inRecords<&Records::page>, Form::Plain, kIfRestorePosition | kOmitWhenEmpty},

        {WINZELK, QStringLiteral("Host"), inConfig<&C::winzelkHost>, Form::Plain, kNeverWritten},
        {WINZELK, QStringLiteral("Port"), inConfig<&C::winzelkPort>, Form::Plain, kNeverWritten},
    };
    return table;
}

// A key stored as a number: an int, or a switch as 0 or 1.
bool isNumberKey(const Key& key)
{
    Defaults probe;
    const FieldRef field = key.field(probe.records);
    return std::holds_alternative<int*>(field) || (std::holds_alternative<bool*>(field) && key.form != Form::StyleLetters);
}

QString keyText(const Key& key)
{
    return u'[' + key.section + QStringLiteral("] ") + key.name;
}

template<class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>; // clang 14 does not deduce it for aggregates

void readKey(const Reader& in, const Key& key, Records& records, Records& defaults)
{
    const FieldRef defaultRef = key.field(defaults);
    std::visit(
        [&](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            const T& fallback = key.flags & kKeepWhenMissing ? *target : *std::get<T*>(defaultRef);
            const QString& s = key.section;
            if constexpr (std::is_same_v<T, bool>) {
                *target = key.form == Form::StyleLetters
                    ? in.text(s, key.name, fallback ? QStringLiteral("B") : QString()).contains(u'B')
                    : in.boolean(s, key.name, fallback);
            } else if constexpr (std::is_same_v<T, int>) {
                *target = in.integer(s, key.name, fallback);
            } else if constexpr (std::is_same_v<T, QString>) {
                switch (key.form) {
                case Form::Cp866:
                    *target = in.text(s, key.name, fallback, CodePage::Cp866);
                    break;
                case Form::Folder:
                    *target = in.folder(s, key.name, fallback);
                    break;
                case Form::QuotedList:
                    *target = restoreListQuotes(in.text(s, key.name, fallback));
                    break;
                default:
                    *target = in.text(s, key.name, fallback);
                }
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                *target = in.bytes(s, key.name, fallback);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                *target = common::splitCommaText(in.text(s, key.name, common::joinCommaText(fallback), CodePage::Cp866));
            } else {
                *target = common::splitCommaText(in.bytes(s, key.name, common::joinCommaText(fallback)));
            }
        },
        key.field(records));
}

// Fills in the records a write stores that are made from others: the automatic
// mode, the quoted operator, the page.
void fillDerivedRecords(Records& r)
{
    r.automatic = r.status.AutomaticMode;
    r.operatorCurrent = u'"' + r.controls.operatorText() + u'"';
    if (r.controls.page == MainPage::Editor)
        r.page = kPageEditor;
    else if (r.controls.page == MainPage::Protocol)
        r.page = kPageProtocol;
}

bool sameValue(const FieldRef& a, const FieldRef& b)
{
    return a.index() == b.index()
        && std::visit([&b](auto* value) { return *value == *std::get<std::remove_reference_t<decltype(value)>>(b); }, a);
}

void writeKey(Writer& out, const Key& key, Records& records)
{
    if (key.flags & kOmitWhenEmpty) {
        const FieldRef value = key.field(records);
        if (const auto* text = std::get_if<QString*>(&value); text && (*text)->isEmpty())
            return;
    }
    std::visit(Overloaded{
                   [&](bool* value) {
                       if (key.form == Form::StyleLetters)
                           out.text(key.section, key.name, *value ? QStringLiteral("B") : QString());
                       else
                           out.boolean(key.section, key.name, *value);
                   },
                   [&](int* value) { out.integer(key.section, key.name, *value); },
                   [&](QString* value) {
                       out.text(key.section, key.name, *value, key.form == Form::Cp866 ? CodePage::Cp866 : CodePage::Cp1251);
                   },
                   [&](QByteArray* value) { out.bytes(key.section, key.name, *value); },
                   [&](QStringList* value) { out.text(key.section, key.name, common::joinCommaText(*value), CodePage::Cp866); },
                   [&](QByteArrayList* value) { out.bytes(key.section, key.name, common::joinCommaText(*value)); },
               },
               key.field(records));
}

// The corrections a read applies once every key is in.
void correctAfterRead(Records& r, const _tlg_config& d)
{
    _tlg_config& c = r.config;
    if (c.serverTCP && c.serverHost.size() < kMinTcpHostLength)
        c.serverHost = kLoopback;
    if (!c.serverCOM.startsWith(kComPrefix))
        c.serverCOM = kDefaultCom;
    if (!c.prfCOM.startsWith(kComPrefix)) {
        c.prfEnable = false;
        c.prfCOM = kDefaultCom;
    }
    if (c.dayFormat.size() < kMinDayFormatLength) {
        c.dayFormat = d.dayFormat;
        c.searchDayFormat = d.searchDayFormat;
    }

    SettingsControls& k = r.controls;
    k.editorCategoryIndex = k.editorCategories.isEmpty() ? -1 : 0;
    k.operatorItems = common::splitCommaText(c.operatorList);
    k.operatorIndex = k.operatorItems.indexOf(r.operatorCurrent);
    k.operatorBoxVisible = c.operatorUseList;
    k.restoreBounds = c.restorePosition;
    if (c.restorePosition && r.page == kPageProtocol)
        k.page = MainPage::Protocol;
}

} // namespace

QString SettingsControls::operatorText() const
{
    if (operatorIndex < 0 || operatorIndex >= operatorItems.size())
        return {};
    return operatorItems[operatorIndex];
}

SettingsFile::SettingsFile(QString path, platform::IniFile::SharedLines* shared)
    : m_path(std::move(path))
    , m_reader(m_path, CodePage::Cp1251, shared)
{
}

platform::Refusal SettingsFile::Refusal() const
{
    return m_reader.refusal();
}

bool SettingsFile::ReadSettings(_tlg_config& c, _tlg_status& status, SettingsControls& controls,
                                SchemaPrintCopies& schemaCopies) const
{
    const platform::IniFile::ReadOnce once(m_reader);
    bool storedAutomatic = false;
    const bool automatic = readRecords(c, status, controls, schemaCopies, storedAutomatic);
    // The mode as the file stores it, which the caller sets only after this read:
    // a later switch is a change of the program's.
    _tlg_status asRead = status;
    asRead.AutomaticMode = storedAutomatic;
    rememberAsRead(c, asRead, controls);
    return automatic;
}

void SettingsFile::rememberAsRead(const _tlg_config& c, const _tlg_status& status, const SettingsControls& controls) const
{
    m_asRead = AsRead{c, status, controls};
}

bool SettingsFile::readRecords(_tlg_config& c, _tlg_status& status, SettingsControls& controls, SchemaPrintCopies& schemaCopies,
                               bool& storedAutomatic) const
{
    // A missing file reads as defaults; there is no fallback to a system folder.
    const platform::IniFile::ReadOnce once(m_reader);
    const Reader in(m_reader);
    Defaults defaults;
    Records records{c, status, controls};
    for (const Key& key : keyTable()) {
        if ((key.flags & kIfRestorePosition) && !c.restorePosition)
            continue;
        readKey(in, key, records, defaults.records);
    }
    correctAfterRead(records, defaults.config);

    // Only keys of exactly three digits count, the form "%03d" gives.
    schemaCopies.fill(kDefaultSchemaCopies);
    static const QRegularExpression threeDigits(QStringLiteral("^[0-9]{3}$"));
    for (const QString& key : in.keyNames(SCHEMA_PRINT)) {
        if (threeDigits.match(key).hasMatch())
            schemaCopies[size_t(key.toInt())] = in.integer(SCHEMA_PRINT, key, kDefaultSchemaCopies);
    }
    storedAutomatic = records.automatic;
    return c.startAutomateMode || records.automatic;
}

platform::Outcome SettingsFile::WriteSettings(_tlg_config& c, const _tlg_status& status, const SettingsControls& controls,
                                              QStringList* keptInFile) const
{
    c.Code = storedAccessCode(c.Code);
    // The table reaches every record through one kind of reference; nothing is written back.
    _tlg_status stored = status;
    SettingsControls shown = controls;
    Records records{c, stored, shown};
    fillDerivedRecords(records);

    Writer out(m_path);
    // A file someone keeps gets only what differs from how it reads now: a key
    // it lacks, whose value the program holds as the file reads without it,
    // stays missing. A file the program makes holds every key.
    const bool keptFile = out.fileExists();
    _tlg_config readConfig;
    _tlg_status readStatus;
    // What the window filled in before the first read stands for what the file
    // does not say now either (the bounds while RestorePosition is off).
    SettingsControls readControls = keptFile && m_asRead ? m_asRead->controls : SettingsControls();
    SchemaPrintCopies readCopies{};
    bool storedAutomatic = false;
    if (keptFile)
        readRecords(readConfig, readStatus, readControls, readCopies, storedAutomatic);
    readStatus.AutomaticMode = storedAutomatic;
    Records asRead{readConfig, readStatus, readControls};
    fillDerivedRecords(asRead);
    // The file may have been edited by hand since it was read: a value the
    // program did not change is not its to write, and one both changed is the
    // user's. The counters are the line's alone, stored each time they move.
    std::optional<AsRead> before = keptFile ? m_asRead : std::nullopt;
    std::optional<Records> was;
    if (before) {
        was.emplace(before->config, before->status, before->controls);
        fillDerivedRecords(*was);
    }
    // A file that cannot be read now keeps nothing "as in the file": its write fails.
    const bool readableNow = !keptFile || !out.file().refusal();
    const std::vector<Key>& table = keyTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const Key& key = table[i];
        if (key.flags & kNeverWritten)
            continue;
        if (was && !(key.flags & kCounter)) {
            if (sameValue(key.field(records), key.field(*was)))
                continue;
            // Edited by hand to another value: a remark added or the number
            // retyped ("030 ; seconds" for 30) is no other value.
            if (!sameValue(key.field(asRead), key.field(*was))) {
                // Edited to what the program holds: nothing to tell.
                if (keptInFile && readableNow && !sameValue(key.field(records), key.field(asRead)))
                    *keptInFile << keyText(key);
                continue;
            }
        }
        if (keptFile && !out.has(key.section, key.name) && sameValue(key.field(records), key.field(asRead)))
            continue;
        // A number line that does not read as one is not the program's to replace
        // while the program holds what it reads as ("12 x" stays).
        if (keptFile && isNumberKey(key) && out.storedAsNoNumber(key.section, key.name)
            && sameValue(key.field(records), key.field(asRead)))
            continue;
        writeKey(out, key, records);
    }
    platform::Outcome written = out.finish();
    if (written && m_asRead)
        rememberAsRead(c, stored, shown);
    return written;
}

platform::Outcome SettingsFile::SaveCounters(const _tlg_status& status) const
{
    _tlg_config config;
    SettingsControls controls;
    _tlg_status counters = status;
    Records records{config, counters, controls};
    Writer out(m_path);
    for (const Key& key : keyTable()) {
        if (key.flags & kCounter)
            writeKey(out, key, records);
    }
    return out.finish();
}

QString SettingsFile::WriteFailureText(const platform::Outcome& failed) const
{
    const QString lead = QStringLiteral("Unable to write to %1").arg(m_path);
    return failed.reason().isEmpty() ? lead : lead + QStringLiteral(": ") + failed.reason();
}

QString settingsPath(const QString& programFolder, const QString& stored)
{
    return platform::resolveBelow(programFolder, platform::fromSettingsPath(stored));
}

} // namespace vorlink
