#pragma once

#include <QString>
#include <QStringList>

namespace vorlink {

// The autostart entry of the desktop session that starts the program at login:
// "WIN_VORLINKIP" + instance suffix + ".desktop" in $XDG_CONFIG_HOME/autostart
// (default ~/.config/autostart).
QString autorunFolder();
// The suffix keeps Latin letters, digits, '-' and '_'; other characters become '_'.
QString autorunFileName(const QString& instanceSuffix);
// The command line as a desktop entry's Exec value: every argument quoted, '%'
// doubled; empty when an argument holds a control character.
QString desktopExecValue(const QStringList& commandLine);

enum class AutorunChange { None, Written, Deleted, Failed };
// On: the entry is written (owner-only) when its Exec line differs from the
// command line; off: a present entry is deleted. error says why on Failed.
AutorunChange ApplyAutorun(bool on, const QString& instanceSuffix, const QStringList& commandLine, QString& error);

} // namespace vorlink
