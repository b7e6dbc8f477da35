#pragma once

#include <QString>

namespace platform {
class UiService;
}

namespace workstation {

class TExtIniFile;

// Where the workstation and the link program trade telegram files, and the link
// program's time-zone correction that both programs share.
struct TlgExchangeSettings {
    QString settingsPath;                         // "winzelk.ini" as given
    QString outputDir = QStringLiteral("output"); // below the current folder
    QString inputDir = QStringLiteral("input");
    int correctTimeTZ = 0; // hours, from "vorlink.ini"
};

inline constexpr char kLinkSettingsFileName[] = "vorlink.ini";

// Reads [MAIN] outputDir and inputDir of the settings file (a missing key shows
// the settings file's error box and the default is kept), then [OTHER]
// CorrectTimeTZ of "vorlink.ini" in the same folder as the settings file, which is
// the executable's folder.
TlgExchangeSettings ReadTlgExchangeSettings(const QString& settingsPath, platform::UiService& ui);
// The same through the start-up's reader of the settings file.
TlgExchangeSettings ReadTlgExchangeSettings(TExtIniFile& settings, platform::UiService& ui);

} // namespace workstation
