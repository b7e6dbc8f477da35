/*
 * Moves settings between the running program and the options dialog. OpenOptions logs the opening
 * and copies the engine's config and controls into a draft, turning numbers into text and Cp866
 * bytes into Unicode. ApplyOptions converts the two port fields first and changes nothing if
 * either fails. Otherwise it decides whether the links must be rebuilt and copies each group of
 * settings back in numbered steps. It applies dial-up, folder, autorun and font side effects, then
 * writes the settings file and its [PORTS] entries. AfterOptions rechecks folders and rebuilds
 * links, and optionsEnabling derives which dependent controls are enabled.
 */
#include "link/shell/options/optionsapply.h"

#include "common/commatext/commatext.h"
#include "link/channel/exchangejournal.h"
#include "link/core/settings/settingslock.h"
#include "link/shell/engine/vumoengine.h"
#include "link/shell/options/autorun.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/uiservice.h"

namespace vorlink {
namespace {

// The section of the settings file that maps COM names to devices.
const QString kPortsSection = QStringLiteral("PORTS");

// The platform's conversion of a field's text to a whole number.
std::optional<int> toInteger(const QString& text, QString& error)
{
    // Surrounding blanks are accepted: " 21 " gives 21. "21a" or an empty field sets error and
    // gives no value.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        return value;
    error = QStringLiteral("'%1' is not a valid integer value").arg(text);
    return std::nullopt;
}

bool playsFile(int type)
{
    // Types 2 and 3 are the ones that use a file for the Raketa and K sounds.
    return type == 2 || type == 3;
}

} // namespace

int retentionDays(int days)
{
    // Zero and negative values pass unchanged. For example, 5 becomes 30 and 45 stays 45.
    return days > 0 && days < kMinRetentionDays ? kMinRetentionDays : days;
}

// One trailing backslash however the folder was typed: "out", "out/" and "out\\" alike.
QString storedFolder(const QString& folder)
{
    QString stored = folder;
    // Trailing slashes and backslashes are chopped, but never the last character, so "/", "\" or
    // "///" stays a root. "out/" and "out\" both give "out\".
    while (stored.size() > 1 && (stored.endsWith(u'\\') || stored.endsWith(u'/')))
        stored.chop(1);
    return stored == QStringLiteral("/") || stored == QStringLiteral("\\") ? stored : stored + u'\\';
}

QString portNameOfItem(const QString& item)
{
    // Without a blank the whole item is the name. Example: "COM3 (USB)" gives "COM3".
    return item.section(u' ', 0, 0);
}

QMap<QString, QString> readPortEntries(const QString& settingsPath)
{
    QMap<QString, QString> entries;
    const platform::IniFile ini(settingsPath);
    // QMap keeps the entries sorted by COM name, whatever their order in the file.
    for (const QString& name : ini.keyNames(kPortsSection))
        entries.insert(name, ini.readString(kPortsSection, name));
    return entries;
}

OptionsDraft OpenOptions(VumoEngine& engine)
{
    // The journal line is written before any value is read.
    engine.journal().AddText(kOptionsOpened, kJournalInfo);
    const _tlg_config& config = engine.config();
    const SettingsControls& controls = engine.controls();
    OptionsDraft draft;
    draft.config = config;
    draft.portText = QString::number(config.serverPort);
    draft.port2Text = QString::number(config.serverPort2);
    draft.linePortName = config.serverCOM;
    draft.printerPortName = config.printPRN;
    draft.perforatorPortName = config.prfCOM;
    // Any stored format other than exactly "mmdd" shows as yymmdd, and ApplyOptions writes back
    // only one of the two values.
    draft.dayPathYymmdd = config.dayFormat != QStringLiteral("mmdd");
    // The box shows any positive count as checked; the count itself stays in draft.config.
    draft.rAutoConfirmChecked = config.rAutoConfirm > 0;
    draft.screenFont = controls.screenFont;
    draft.printerFont = controls.printerFont;
    draft.editorCategories = common::joinCommaText(controls.editorCategories);
    draft.operatorLines = common::splitCommaText(config.operatorList);
    draft.operatorChosen = controls.operatorText();
    QStringList categories;
    // Categories are stored as Cp866 bytes and shown as Unicode comma text; step 15 converts them
    // back.
    for (const QByteArray& category : config.soundCategory)
        categories << platform::toUnicode(category, platform::CodePage::Cp866);
    draft.soundCategories = common::joinCommaText(categories);
    return draft;
}

OptionsResult ApplyOptions(VumoEngine& engine, VumoWindow& window, const OptionsDraft& draft, const AutorunCommand& program)
{
    OptionsResult result;
    _tlg_config& config = engine.config();
    SettingsControls& controls = engine.controls();
    const _tlg_config& in = draft.config;

    const std::optional<int> port = toInteger(draft.portText, result.error);
    // The second port is converted only when the first succeeds, so error holds the first failure.
    // The early return leaves every setting untouched and applied false.
    const std::optional<int> port2 = port ? toInteger(draft.port2Text, result.error) : std::nullopt;
    if (!port || !port2) {
        engine.services().ui.messageBox(engine.values().title, result.error, platform::MsgIcon::Error);
        return result;
    }

    // 1. Whether the links must be set up again.
    bool changed = in.serverTCP != config.serverTCP || in.serverHost != config.serverHost || *port != config.serverPort
        || in.serverHost2 != config.serverHost2 || *port2 != config.serverPort2 || in.serverBaud != config.serverBaud
        || in.prfEnable != config.prfEnable || in.prfBaud != config.prfBaud || in.vpnUse != config.vpnUse;
    // Must be computed before the copy below. The serial port name counts only for a serial line,
    // and the perforator's port and blocking flag only when the draft enables it. Editing a field
    // that is not in use therefore does not rebuild the links.
    if (!config.serverTCP && draft.linePortName != config.serverCOM)
        changed = true;
    if (in.prfEnable && (draft.perforatorPortName != config.prfCOM || in.prfNoBlock != config.prfNoBlock))
        changed = true;
    result.linkChanged = changed;

    // 2. The line, the perforator and the dial-up entry.
    config.serverTCP = in.serverTCP;
    config.serverHost = in.serverHost;
    config.serverPort = *port;
    config.serverHost2 = in.serverHost2;
    config.serverPort2 = *port2;
    config.serverCOM = draft.linePortName;
    config.serverBaud = in.serverBaud;
    config.prfEnable = in.prfEnable;
    config.prfCOM = draft.perforatorPortName;
    config.prfBaud = in.prfBaud;
    config.prfNoBlock = in.prfNoBlock;
    config.vpnName = in.vpnName;
    config.vpnLogin = in.vpnLogin;
    config.vpnPassword = in.vpnPassword;
    config.vpnUseTimeTable = in.vpnUseTimeTable;
    config.vpnTimeTable = in.vpnTimeTable;
    config.vpnDisconnectDelay = in.vpnDisconnectDelay;
    config.vpnNoDisturb = in.vpnNoDisturb;

    // 3, 4. Dial-up takes effect at once.
    ChannelThread& channel = *engine.services().channel;
    // SetVpn is called when dial-up was on before or is on now, so switching it off still reaches
    // the channel. When both are off, vpnUse is already equal and the channel is left alone.
    if (config.vpnUse || in.vpnUse) {
        config.vpnUse = in.vpnUse;
        channel.SetVpn(config.vpnUse, config.vpnName, config.vpnLogin, config.vpnPassword, config.vpnNoDisturb);
    }
    window.setDialVisible(config.vpnUse);
    if (config.vpnUse)
        channel.SetVpnOnline(!config.vpnUseTimeTable);

    // 5.
    config.CCM = in.CCM;
    config.onIdleSendKG0 = in.onIdleSendKG0;
    config.idleSendKGTimeOut = in.idleSendKGTimeOut;
    config.reSendEnable = in.reSendEnable;
    config.reSendHeader = in.reSendHeader;
    config.textAA = in.textAA;

    // 6. Folders.
    config.pathInp = storedFolder(in.pathInp);
    config.pathInpDays = retentionDays(in.pathInpDays);
    config.pathOut = storedFolder(in.pathOut);
    config.pathOutDays = retentionDays(in.pathOutDays);
    config.pathPrt = storedFolder(in.pathPrt);
    config.pathPrtDays = retentionDays(in.pathPrtDays);
    // The day folder format and its search pattern change together: six '?' for yymmdd, four for
    // mmdd.
    config.dayFormat = draft.dayPathYymmdd ? QStringLiteral("yymmdd") : QStringLiteral("mmdd");
    config.searchDayFormat = draft.dayPathYymmdd ? QStringLiteral("??????") : QStringLiteral("????");
    config.markFilesInList = in.markFilesInList;
    config.pathTimeout = in.pathTimeout;
    config.outputInAppendMode = in.outputInAppendMode;
    config.saveRegisterInTlg = in.saveRegisterInTlg;
    config.saveTlgAnsi = in.saveTlgAnsi;
    config.correctInputTlg = in.correctInputTlg;

    // 7.
    _tlg_status& status = engine.status();
    // The check runs on the paths just stored. The journal's folder moves to pathPrt only when the
    // check passes.
    status.foldersFound = engine.line().CheckFolders();
    if (status.foldersFound)
        engine.journal().SetFolder(config.pathPrt, engine.services().ui);

    // 8, 9. Printing and the autorun entry.
    config.autoPrintTlg = in.autoPrintTlg;
    config.autoPrintMsg = in.autoPrintMsg;
    config.autoWordWrap = in.autoWordWrap;
    config.printPRN = draft.printerPortName;
    config.matrixRAW = in.matrixRAW;
    config.windowsPrinterName = in.windowsPrinterName;
    config.windowsPrinterN = in.windowsPrinterN;
    config.windowsPrinterAsDOS = in.windowsPrinterAsDOS;
    config.loadFont = in.loadFont;
    config.loadFontFileName = in.loadFontFileName;
    config.skipLines = in.skipLines;
    config.printRegisters = in.printRegisters;
    config.autoRun = in.autoRun;
    QString autorunError;
    // A failed autorun change is only journaled; the remaining settings are still applied and
    // saved.
    if (ApplyAutorun(config.autoRun, engine.values().autorunSuffix, program, autorunError) == AutorunChange::Failed)
        engine.journal().AddText(autorunError, kJournalError);

    // 10.
    config.trayMode = in.trayMode;
    config.noHideInTaskBar = in.noHideInTaskBar;
    config.startAutomateMode = in.startAutomateMode;
    config.askOnClose = in.askOnClose;
    config.minimizeOnCloseWindow = in.minimizeOnCloseWindow;
    // Any positive width is stored as kProtocolWidthLimit (69), and anything else as 0.
    config.protocolWidth = in.protocolWidth > 0 ? kProtocolWidthLimit : 0;
    config.checkTlgNotes = in.checkTlgNotes;
    config.tlgTimeOut = in.tlgTimeOut;
    config.ZZTimeOut = in.ZZTimeOut;
    config.servicePlace = in.servicePlace;
    config.correctTime = in.correctTime;
    config.correctTimeTZ = in.correctTimeTZ;
    if (draft.newAccessCode)
        config.Code = hashAccessCode(*draft.newAccessCode);

    // 11. Fonts; a font file that cannot be read is reported and the apply goes on.
    controls.screenFont = draft.screenFont;
    controls.printerFont = draft.printerFont;
    window.applyScreenFont(controls.screenFont);
    // loadFont and loadFontFileName were copied above, so the glyph load sees the new choice. Its
    // error is both journaled and shown, but the apply goes on.
    if (config.loadFont) {
        if (const QString error = engine.services().printer->LoadPrinterGlyphs(); !error.isEmpty()) {
            engine.journal().AddText(error, kJournalError);
            engine.services().ui.messageBox(engine.values().title, error, platform::MsgIcon::Error);
        }
    }

    // 12. Editor.
    controls.editorCategories = common::splitCommaText(draft.editorCategories);
    // The first category is selected, or -1 when the list is empty.
    controls.editorCategoryIndex = controls.editorCategories.isEmpty() ? -1 : 0;
    config.editorIndex = in.editorIndex;
    config.parseOutTextForAutoReplace = in.parseOutTextForAutoReplace;

    // 13, 14. Operators.
    config.operatorList = common::joinCommaText(draft.operatorLines);
    controls.operatorItems = draft.operatorLines;
    // indexOf gives -1 when the operator chosen at opening is no longer in the edited list.
    controls.operatorIndex = int(draft.operatorLines.indexOf(draft.operatorChosen));
    config.operatorUseList = in.operatorUseList;
    controls.operatorBoxVisible = config.operatorUseList;
    // The confirmation count is kept only when its box is checked and the operator list is in use;
    // otherwise 0 is stored.
    config.rAutoConfirm = draft.rAutoConfirmChecked && config.operatorUseList ? in.rAutoConfirm : 0;
    config.rAutoConfirmClose = in.rAutoConfirmClose;

    // 15. Sounds.
    config.soundRaketaType = in.soundRaketaType;
    config.soundRaketaFile = in.soundRaketaFile;
    config.soundKType = in.soundKType;
    config.soundKFile = in.soundKFile;
    config.soundOType = in.soundOType;
    config.soundOFile = in.soundOFile;
    config.soundNCType = in.soundNCType;
    config.soundNCFile = in.soundNCFile;
    config.soundCategory.clear();
    // Back to Cp866 bytes, the form OpenOptions read them in.
    for (const QString& category : common::splitCommaText(draft.soundCategories))
        config.soundCategory << platform::fromUnicode(category, platform::CodePage::Cp866);
    config.restorePosition = in.restorePosition;

    // 16. The file, then the chosen USB ports beside it so that a new file keeps
    // its key order.
    if (engine.WriteSettings() && !draft.portEntries.isEmpty()) {
        platform::IniFile ini(engine.values().settingsPath);
        ini.setPrivate(true);
        for (auto entry = draft.portEntries.cbegin(); entry != draft.portEntries.cend(); ++entry) {
            // The line's port only where the line goes over it: a settings file
            // of a TCP line gets no entry it never reads.
            const bool chosen
                = (!config.serverTCP && entry.key() == config.serverCOM) || (config.prfEnable && entry.key() == config.prfCOM);
            // An entry for a port the line or perforator no longer uses is not written. A failed
            // write is journaled and the loop goes on with the next entry.
            if (chosen && !ini.writeString(kPortsSection, entry.key(), entry.value()))
                engine.journal().AddText(QStringLiteral("Не записан порт ") + entry.key(), kJournalError);
        }
    }
    engine.journal().AddText(kOptionsSaved, kJournalInfo);
    // applied is true on every path that got past the port conversion.
    result.applied = true;
    return result;
}

void AfterOptions(VumoEngine& engine, VumoWindow& window, bool linkChanged)
{
    // The folders are checked again on the current paths; when the check fails, the stop service
    // signal goes out on the line.
    engine.status().foldersFound = engine.line().CheckFolders();
    if (!engine.status().foldersFound)
        engine.line().SendServiceSignal(kSignalKsStop);
    window.refreshJournal();
    // The links are rebuilt only when ApplyOptions found a link setting changed.
    if (linkChanged)
        engine.SetUpLinks();
}

OptionsEnabling optionsEnabling(const OptionsInputs& in)
{
    OptionsEnabling out;
    out.tcpGroup = in.tcp;
    // The serial group needs both a serial line and an enabled serial control.
    out.comGroup = !in.tcp && in.comEnabled;
    const auto longEnough = [](const QString& text) { return text.size() >= 3; };
    // Save needs at least three characters in each of the three folders, and in the host for TCP;
    // a serial line ignores the host.
    out.save = (!out.tcpGroup || longEnough(in.host)) && longEnough(in.inputPath) && longEnough(in.outputPath)
        && longEnough(in.prtPath);
    out.perforatorGroup = in.perforatorChecked && in.perforatorEnabled;
    out.vpnPage = in.vpnUse;
    out.vpnPassword = !in.vpnLogin.isEmpty();
    out.printerPort = in.printerMatrix;
    out.loadFontBox = in.printerMatrix;
    out.fontFile = in.printerMatrix && in.loadFont;
    out.printers = !in.printerMatrix;
    out.rAutoConfirmBox = in.useOperatorList;
    out.rAutoConfirmFields = in.useOperatorList && in.rAutoConfirm;
    // Raketa and K use their file for types 2 and 3, O only for type 2, and NC for any type above
    // 1.
    out.soundFiles[0] = playsFile(in.soundTypes[0]);
    out.soundFiles[1] = playsFile(in.soundTypes[1]);
    out.soundFiles[2] = in.soundTypes[2] == 2;
    out.soundFiles[3] = in.soundTypes[3] > 1;
    return out;
}

} // namespace vorlink
