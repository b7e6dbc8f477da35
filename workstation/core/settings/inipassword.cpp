#include "workstation/core/settings/inipassword.h"

#include "platform/uiservice.h"
#include "workstation/core/settings/extinifile.h"
#include "workstation/core/settings/passwordcipher.h"

namespace workstation {

namespace {

constexpr QChar kPlainMark = u'+';

QString passwordOf(platform::UiService& ui, platform::IniFile& ini, const QString& stored, const QString& section,
                   const QString& key, bool rewrite)
{
    if (stored.isEmpty())
        return stored;
    if (stored.front() != kPlainMark)
        return DecryptPassword(stored);
    const QString plain = stored.mid(1);
    if (rewrite) {
        // The file may hold a secret from now on: owner-only, like every write of it.
        ini.setPrivate(true);
        // Unwritten, the plain form stays and is read as before and the next start
        // tries again; but the secret stays in the clear, which the user must know.
        const platform::Outcome written = ini.writeString(section, key, EncryptPassword(plain));
        if (!written)
            ui.messageBox(
                QStringLiteral("Ошибка"),
                written.text(QStringLiteral("Пароль [%1] %2 остается открытым текстом: зашифрованный пароль не сохранен в файл")
                                 .arg(section, key),
                             ini.fileName()),
                platform::MsgIcon::Error, platform::MsgOk);
    }
    return plain;
}

} // namespace

QString plainPassword(const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    return stored.front() == kPlainMark ? stored.mid(1) : DecryptPassword(stored);
}

QString ReadIniPassword(platform::UiService& ui, TExtIniFile& ini, const QString& section, const QString& key, bool rewrite)
{
    return passwordOf(ui, ini, ini.ReadString(section, key, QString()), section, key, rewrite);
}

QString ReadIniPassword(platform::UiService& ui, platform::IniFile& ini, const QString& section, const QString& key, bool rewrite)
{
    return passwordOf(ui, ini, ini.readString(section, key, QString()), section, key, rewrite);
}

} // namespace workstation
