#pragma once

#include "link/core/settings/settingsfile.h"
#include "link/shell/options/autorun.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorlink {

class VumoEngine;
class VumoWindow;

// What the options dialog holds between opening and "Сохранить": the settings
// as its controls show them, plus the values that are not settings fields.
struct OptionsDraft {
    _tlg_config config;
    QString portText; // as typed; converted only when applied
    QString port2Text;
    QString linePortName;
    QString printerPortName;
    QString perforatorPortName;
    bool dayPathYymmdd = false;
    bool rAutoConfirmChecked = false;
    FontSetting screenFont;
    FontSetting printerFont;
    QString editorCategories; // comma text
    QStringList operatorLines;
    QString operatorChosen;  // the main window's operator when the dialog opened
    QString soundCategories; // comma text, wide
    // Set only when the access code field was edited: empty removes the lock.
    std::optional<QString> newAccessCode;
    // [PORTS] entries of the USB ports chosen: COM name -> device.
    QMap<QString, QString> portEntries;
};

inline constexpr int kProtocolWidthLimit = 69;
inline constexpr int kMinRetentionDays = 30;
inline const QString kOptionsOpened = QStringLiteral("ОТКРЫТО ОКНО НАСТРОЕК");
inline const QString kOptionsSaved = QStringLiteral("НАСТРОЙКИ СОХРАНЕНЫ");

// The journal entry and the draft from the running settings.
OptionsDraft OpenOptions(VumoEngine& engine);

struct OptionsResult {
    bool applied = false;
    bool linkChanged = false;
    QString error; // the conversion error that refused the apply
};

// "Сохранить": the settings taken from the draft in their fixed order, the
// running program brought in line, the file written. A port field that is not a
// number refuses everything (the error is shown and returned).
OptionsResult ApplyOptions(VumoEngine& engine, VumoWindow& window, const OptionsDraft& draft, const AutorunCommand& program);
// After the dialog, saved or not: the folder check, the journal repaint, and the
// links re-configured when a link setting changed.
void AfterOptions(VumoEngine& engine, VumoWindow& window, bool linkChanged);

// A retention of 1 to 29 days is kept as 30.
int retentionDays(int days);
// A folder as stored: with its trailing backslash.
QString storedFolder(const QString& folder);

// The dialog's dependent controls, from the states they depend on.
struct OptionsInputs {
    bool tcp = true;
    bool comEnabled = true;
    QString host;
    QString inputPath, outputPath, prtPath;
    bool perforatorChecked = false;
    bool perforatorEnabled = true;
    bool vpnUse = false;
    QString vpnLogin;
    bool printerMatrix = true;
    bool loadFont = false;
    bool useOperatorList = false;
    bool rAutoConfirm = false;
    int soundTypes[4] = {0, 0, 0, 0}; // Raketa, K, O, NC
};
struct OptionsEnabling {
    bool tcpGroup = false;
    bool comGroup = false;
    bool save = false;
    bool perforatorGroup = false;
    bool vpnPage = false;
    bool vpnPassword = false;
    bool printerPort = false;
    bool loadFontBox = false;
    bool fontFile = false;
    bool printers = false;
    bool rAutoConfirmBox = false;
    bool rAutoConfirmFields = false;
    bool soundFiles[4] = {false, false, false, false};
};
OptionsEnabling optionsEnabling(const OptionsInputs& in);

// The [PORTS] entries of the settings file: COM name -> device.
QMap<QString, QString> readPortEntries(const QString& settingsPath);

// An item of a port list: the port's name is the text up to its first blank.
QString portNameOfItem(const QString& item);

} // namespace vorlink
