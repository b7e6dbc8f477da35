#include "workstation/core/forms/formsettings.h"

#include "workstation/core/settings/extinifile.h"

#include <QDir>

#include <memory>

namespace workstation {

namespace {

std::unique_ptr<TExtIniFile>& formSettingsFile()
{
    static std::unique_ptr<TExtIniFile> file;
    return file;
}

const QString kMaximize = QStringLiteral("maximize");
const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

} // namespace

TExtIniFile* FormSettings()
{
    return formSettingsFile().get();
}

TExtIniFile* OpenFormSettings(const QString& folder)
{
    auto& file = formSettingsFile();
    if (!file)
        file = std::make_unique<TExtIniFile>(QDir(folder).filePath(QString::fromLatin1(kFormSettingsFileName)));
    return file.get();
}

void CloseFormSettings()
{
    formSettingsFile().reset();
}

WindowPlacement ReadPlacement(TExtIniFile& file, const QString& section, const WindowPlacement& defaults)
{
    WindowPlacement p;
    p.maximize = file.ReadBool(section, kMaximize, defaults.maximize);
    p.top = file.ReadInteger(section, kTop, defaults.top);
    p.left = file.ReadInteger(section, kLeft, defaults.left);
    p.width = file.ReadInteger(section, kWidth, defaults.width);
    p.height = file.ReadInteger(section, kHeight, defaults.height);
    return p;
}

bool WritePlacement(TExtIniFile& file, const QString& section, const WindowPlacement& placement)
{
    bool ok = file.WriteBool(section, kMaximize, placement.maximize);
    ok = file.WriteInteger(section, kTop, placement.top) && ok;
    ok = file.WriteInteger(section, kLeft, placement.left) && ok;
    ok = file.WriteInteger(section, kWidth, placement.width) && ok;
    ok = file.WriteInteger(section, kHeight, placement.height) && ok;
    return ok;
}

} // namespace workstation
