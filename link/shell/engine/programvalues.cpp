/*
 * Turns the command line into the run's fixed values and builds the texts and lock location
 * derived from them. ParseCommandLine starts from a settings file in the program folder and lets
 * -i/-c, -t and -n override it, the title and the instance name. settingsLockPlace places the
 * settings lock beside that file. The start-box texts, the instance title and the caption suffix
 * combine these values with the lock's own reports.
 */
#include "link/shell/engine/programvalues.h"

#include "link/core/settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace vorlink {
namespace {

constexpr qsizetype kOptionLength = 2;

} // namespace

ProgramValues ParseCommandLine(const QStringList& arguments, const QString& programFolder)
{
    ProgramValues values;
    values.settingsPath = QDir(programFolder).filePath(QString::fromLatin1(kSettingsFileName));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Only the first two characters are matched, lower-cased, so "-T" works like "-t";
        // anything after them is an attached value.
        const QString option = argument.left(kOptionLength).toLower();
        const bool attached = argument.size() > kOptionLength;
        // The value as typed, attached or taken from the next argument (which is then skipped).
        auto value = [&]() -> std::optional<QString> {
            if (attached)
                return argument.mid(kOptionLength);
            // Taking the next argument advances i, so the outer loop does not read the value again
            // as an option; with no next argument the option is dropped.
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        if (option == u"-i" || option == u"-c") {
            // Kept as typed: on this system the case of a path names another file.
            if (const auto path = value())
                values.settingsPath = *path;
        } else if (option == u"-t") {
            if (const auto title = value())
                values.title = *title;
        } else if (option == u"-n") {
            if (const auto suffix = value()) {
                // Each -n appends, so "-nDemo" makes "VORLINK_COMdemo"; the suffix shown in titles
                // is lower-cased only when attached ("-n Demo" shows "Demo"), and a later -n
                // replaces it.
                values.singleInstanceName += suffix->toLower();
                values.autorunSuffix = attached ? suffix->toLower() : *suffix;
            }
        }
    }
    return values;
}

LockPlace settingsLockPlace(const QString& settingsPath)
{
    const QFileInfo file(settingsPath);
    // The canonical path resolves links and relative parts; it is empty when the folder does not
    // exist, and the plain absolute path is used instead.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    // "vorlink.ini" gives the hidden lock file ".vorlink.ini.lock".
    return {folder.isEmpty() ? file.absolutePath() : folder, u'.' + file.fileName() + QStringLiteral(".lock")};
}

QString settingsInUseText(const ProgramValues& values, const platform::SingleInstance& lock)
{
    return values.instanceTitle() + QStringLiteral(" не запущена: файл настроек ")
        + QFileInfo(values.settingsPath).absoluteFilePath()
        + QStringLiteral(" (счетчики канала) занят другой запущенной копией программы") + lock.holderSuffix();
}

QString lockRefusedText(const ProgramValues& values, const platform::SingleInstance& lock)
{
    return values.instanceTitle() + QStringLiteral(" не запущена: не удалось взять блокировку ") + lock.path()
        + QStringLiteral(" (") + lock.refusal().russianText() + u')';
}

QString buildDate()
{
    // The compiler's date text, whose day is space-padded to two characters.
    return QString::fromLatin1(__DATE__);
}

QString ProgramValues::instanceTitle() const
{
    // Without a suffix the title stands alone; with "demo" it becomes "Vumo/COM [demo]".
    return autorunSuffix.isEmpty() ? title : title + QStringLiteral(" [") + autorunSuffix + QLatin1Char(']');
}

QString captionSuffix()
{
    return QStringLiteral(" RU  Version: ") + QString::fromLatin1(kVersionText) + QStringLiteral(" Build: ") + buildDate()
        + QStringLiteral("  WinZelk Module");
}

} // namespace vorlink
