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

// What the entry starts: the desktop runs it from another folder, so the
// executable is named by its absolute path and the program's folder is given.
struct AutorunCommand {
    QString executable;
    QStringList arguments;
    QString workingFolder;
};
// The running program: its executable's absolute path, the arguments it was
// started with and the current folder.
AutorunCommand RunningProgramCommand();

enum class AutorunChange { None, Written, Deleted, Failed };
// On: the entry is written (owner-only) when its Exec or Path line differs from
// the command; off: a present entry is deleted. error says why on Failed.
[[nodiscard]] AutorunChange ApplyAutorun(bool on, const QString& instanceSuffix, const AutorunCommand& command, QString& error);

} // namespace vorlink
