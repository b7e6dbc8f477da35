/*
 * Reads where the workstation and the link program trade telegram files, plus the link program's
 * time-zone correction. The path overload opens the settings file and hands it to the reader
 * overload. That overload reads [MAIN] outputDir and inputDir, keeping the struct's defaults for
 * missing keys, and shows any ini error in a box. It then opens "vorlink.ini" beside the settings
 * file and reads [OTHER] CorrectTimeTZ. Every problem is reported through the UiService, but none
 * stops the read: the caller always gets a filled struct.
 */
#include "workstation/telegrams/services/tlgexchangesettings.h"

#include "platform/inifile.h"
#include "platform/uiservice.h"
#include "workstation/core/settings/extinifile.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

namespace workstation {

namespace {

const QString kMain = QStringLiteral("MAIN");
const QString kOther = QStringLiteral("OTHER");

} // namespace

TlgExchangeSettings ReadTlgExchangeSettings(const QString& settingsPath, platform::UiService& ui)
{
    TExtIniFile ini(settingsPath);
    return ReadTlgExchangeSettings(ini, ui);
}

TlgExchangeSettings ReadTlgExchangeSettings(TExtIniFile& ini, platform::UiService& ui)
{
    // The fresh struct holds "output", "input" and 0, and these are passed as the fallbacks, so a
    // missing key leaves the default in place.
    TlgExchangeSettings s;
    s.settingsPath = ini.fileName();
    // Cleared first so HasErrors below reflects only these two reads, not anything the reader met
    // earlier.
    ini.ClearErrors();
    s.outputDir = ini.ReadString(kMain, QStringLiteral("outputDir"), s.outputDir);
    s.inputDir = ini.ReadString(kMain, QStringLiteral("inputDir"), s.inputDir);
    if (ini.HasErrors())
        ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Ошибка ini-файла") + ini.GetErrors(), platform::MsgIcon::None,
                      platform::MsgOk);
    // The link file is a sibling of the settings file, e.g. "/opt/ws/winzelk.ini" gives
    // "/opt/ws/vorlink.ini"; a relative settings path is first resolved against the current
    // directory by QFileInfo.
    const QString linkSettings = QFileInfo(s.settingsPath).absoluteDir().filePath(QString::fromLatin1(kLinkSettingsFileName));
    const platform::IniFile vorlink(linkSettings);
    // A file the link program refuses (UTF-16, a FIFO, …) gives no time zone: said, not guessed.
    if (const platform::Refusal refused = vorlink.refusal())
        ui.messageBox(QStringLiteral("Ошибка"),
                      QStringLiteral("Ошибка ini-файла\nФайл ") + linkSettings + QStringLiteral(" не прочитан: ")
                          + refused.russianText() + QStringLiteral("\n[OTHER] CorrectTimeTZ = 0"),
                      platform::MsgIcon::None, platform::MsgOk);
    // A missing key gives 0. Reading as long long lets the range test below catch values an int
    // cannot hold, e.g. 5000000000 becomes 0 while -3 stays -3.
    const long long hours = vorlink.readInteger(kOther, QStringLiteral("CorrectTimeTZ"), 0);
    // A number that does not fit the integer setting is no number for it.
    s.correctTimeTZ = (hours >= INT_MIN && hours <= INT_MAX) ? int(hours) : 0;
    return s;
}

} // namespace workstation
