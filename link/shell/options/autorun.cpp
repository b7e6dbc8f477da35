/*
 * Creates, keeps or removes the desktop session's autostart entry for the program. ApplyAutorun
 * derives the entry's folder and a sanitized file name, then reads any present entry with a size
 * limit. It either deletes that entry, or builds the Exec and Path values from the command,
 * compares them with the present ones, and rewrites the whole entry owner-only when they differ.
 * The quoting helpers turn arguments into Exec text through two layers of escapes and refuse
 * control characters.
 */
#include "link/shell/options/autorun.h"

#include "platform/files.h"
#include "platform/replacingfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace vorlink {
namespace {

constexpr char kEntryPrefix[] = "WIN_VORLINKIP";
constexpr char kExecKey[] = "Exec=";
constexpr char kPathKey[] = "Path=";

// C0 controls and DEL. One of these in an argument or in the working folder makes ApplyAutorun
// refuse to write.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// One argument in double quotes, with the characters that keep a meaning there
// escaped; then the escapes of a string value and the field codes' '%'.
QString quotedArgument(const QString& argument)
{
    // Example: a"b% becomes "a\"b%" after quoting, then "a\\"b%%" once backslashes and '%' are
    // doubled. The doubling must come after quoting so that the quoting backslashes are doubled
    // too.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("%%"));
}

// Far larger than any entry the program writes.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The value of one key of a present entry; empty when missing.
QString presentValue(const QByteArray& entry, const char* key)
{
    const QByteArray prefix(key);
    // The first line that begins with the key wins. Its value is trimmed, so a trailing carriage
    // return or blank does not make an unchanged entry look different.
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size())).trimmed();
    }
    return {};
}

// A string value of a desktop entry: the escapes of the format.
QString desktopStringValue(const QString& text)
{
    QString value = text;
    return value.replace(u'\\', QStringLiteral("\\\\"));
}

} // namespace

QString autorunFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString autorunFileName(const QString& instanceSuffix)
{
    QString suffix = instanceSuffix;
    for (QChar& c : suffix) {
        // The 0x80 test also replaces non-ASCII letters. Example: "a.b é" becomes "a_b__", giving
        // WIN_VORLINKIPa_b__.desktop.
        const bool kept = (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'-' || c == u'_';
        if (!kept)
            c = u'_';
    }
    return QString::fromLatin1(kEntryPrefix) + suffix + QStringLiteral(".desktop");
}

QString desktopExecValue(const QStringList& commandLine)
{
    QStringList arguments;
    for (const QString& argument : commandLine) {
        // One control character anywhere empties the whole value, and ApplyAutorun treats an empty
        // value as a refusal.
        if (std::any_of(argument.begin(), argument.end(), isControl))
            return {};
        arguments << quotedArgument(argument);
    }
    return arguments.join(u' ');
}

AutorunCommand RunningProgramCommand()
{
    // mid(1) drops argument zero, since the executable path already names the program.
    return {QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1), QDir::currentPath()};
}

AutorunChange ApplyAutorun(bool on, const QString& instanceSuffix, const AutorunCommand& command, QString& error)
{
    const QString folder = autorunFolder();
    const QString name = autorunFileName(instanceSuffix);
    const QString path = folder + u'/' + name;
    // An entry that is no regular file (a link, a FIFO) is not ours to read, replace or delete.
    const platform::SmallFileRead present = platform::readSmallFile(path, kMaxEntryBytes);
    // A failed read stops both switching on and switching off, so an entry that cannot be read is
    // never overwritten or removed.
    if (!present.ok()) {
        error = QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + present.error;
        return AutorunChange::Failed;
    }
    if (!on) {
        if (present.missing)
            return AutorunChange::None;
        const platform::Refusal refused = platform::removeRegularFile(path);
        if (!refused)
            return AutorunChange::Deleted;
        error = QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + refused.text();
        return AutorunChange::Failed;
    }
    // A relative executable is resolved against the working folder and cleaned: bin/../x with /opt
    // gives /opt/x.
    const QString exec = desktopExecValue(
        QStringList{QDir::cleanPath(QDir(command.workingFolder).absoluteFilePath(command.executable))} + command.arguments);
    const QString workingFolder = desktopStringValue(command.workingFolder);
    if (exec.isEmpty() || std::any_of(workingFolder.begin(), workingFolder.end(), isControl)) {
        error = QStringLiteral("The command line holds a control character: ") + path + QStringLiteral(" not written");
        return AutorunChange::Failed;
    }
    // When both lines already match, nothing is written, so applying the same options again
    // touches no file.
    if (!present.missing && presentValue(present.content.bytes(), kExecKey) == exec
        && presentValue(present.content.bytes(), kPathKey) == workingFolder)
        return AutorunChange::None;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot create ") + folder;
        return AutorunChange::Failed;
    }
    // chopped(8) takes ".desktop" off the file name to form the Name value.
    const QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name.chopped(8).toUtf8() + "\n" + kExecKey
        + exec.toUtf8() + "\n" + kPathKey + workingFolder.toUtf8() + "\nX-GNOME-Autostart-enabled=true\n";
    // The whole text replaces the file at path with owner-only permissions; on failure the reason
    // goes into error.
    if (const platform::Outcome written = platform::replaceFile(path, text, platform::kOwnerOnlyFile); !written) {
        error = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + written.reason();
        return AutorunChange::Failed;
    }
    return AutorunChange::Written;
}

} // namespace vorlink
