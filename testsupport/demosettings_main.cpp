// Lays out the settings of a demo installation folder (used by tools/demo):
//   demo_settings dovrant|vorlink|quarim <folder>
// The database address comes from the environment (tools/db env). Files already
// there are kept, so settings changed in a demo run survive the next one.
#include "testsupport/demosettings.h"

#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/replacingfile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <optional>

namespace {

// Far above any settings file of the demo.
constexpr qint64 kMaxSettingsBytes = qint64(4) << 20;

bool writeOnce(const QString& path, const QByteArray& text)
{
    // Whatever is there is kept: a link is not written through, a FIFO not opened.
    if (platform::entryExists(path))
        return true;
    // The workstation's file holds the database password: owner only from the start.
    if (const platform::Outcome written
        = platform::replaceFile(path, text, platform::kOwnerOnlyFile, platform::FileReplace::Never);
        !written) {
        std::fprintf(stderr, "demo_settings: cannot write %s: %s\n", qPrintable(path), qPrintable(written.reason()));
        return false;
    }
    return true;
}

// The text of a settings file the demo made before; nothing for one that is no
// regular file (a FIFO, a link) or far too large: it is left as it is, and the
// program started on it says why.
std::optional<QByteArray> readSettingsText(const QString& path)
{
    const platform::SmallFileRead read = platform::readSmallFile(path, kMaxSettingsBytes);
    if (read.ok() && !read.missing)
        return read.content.bytes();
    return std::nullopt;
}

bool refused(const QString& path)
{
    return platform::entryExists(path) && !readSettingsText(path);
}

// Says once, before the edits that then pass it over, that a settings file stays as it is.
void tellRefused(const QString& path)
{
    const platform::SmallFileRead read = platform::readSmallFile(path, kMaxSettingsBytes);
    if (!read.ok())
        std::fprintf(stderr, "demo_settings: %s left as it is: %s\n", qPrintable(path), qPrintable(read.error));
}

bool rewrite(const QString& path, const QByteArray& text)
{
    return platform::replaceFile(path, text).ok();
}

bool switchCashUseOn(const QString& path)
{
    std::optional<QByteArray> text = readSettingsText(path);
    if (!text || !text->contains("\nUseCash=0\r\n"))
        return true;
    text->replace("\nUseCash=0\r\n", "\nUseCash=1\r\n");
    return rewrite(path, *text);
}

// The demo's received telegrams of today, unless there (or taken over) already.
bool writeReceivedTelegrams(const QDir& folder)
{
    for (const auto& [path, text] : testsupport::demoReceivedTelegrams(QDate::currentDate())) {
        const QFileInfo file(folder.filePath(QStringLiteral("input/") + path));
        if (platform::entryExists(file.filePath())
            || platform::entryExists(file.dir().filePath(QStringLiteral("ARC") + file.fileName())))
            continue;
        file.dir().mkpath(QStringLiteral("."));
        if (!writeOnce(file.filePath(), text))
            return false;
    }
    return true;
}

// The demo's Internet centre, also in a settings file made before without one.
bool useIccDatabase(const QString& path, const QString& database)
{
    std::optional<QByteArray> text = readSettingsText(path);
    const QByteArray without = "\n[ICC]\r\nDatabaseName=\r\n";
    if (!text || !text->contains(without))
        return true;
    text->replace(without, "\n[ICC]\r\nDatabaseName=" + database.toUtf8() + "\r\n");
    return rewrite(path, *text);
}

// The shift documents print into files of the demo folder: raw printing and page
// printing (PDF). Also added to a settings file made before.
bool addPrinters(const QString& path, const QDir& folder)
{
    const std::optional<QByteArray> text = readSettingsText(path);
    if (!text || text->contains("\n[PRINTER]\r\n") || text->startsWith("[PRINTER]\r\n"))
        return true;
    const QByteArray section = "[PRINTER]\r\nRaw=file:" + folder.absoluteFilePath(QStringLiteral("printer.prn")).toUtf8()
        + "\r\nPdfFile=" + folder.absoluteFilePath(QStringLiteral("report.pdf")).toUtf8() + "\r\n";
    return rewrite(path, *text + section);
}

// The barcode scanner: the fake scanner tools/demo starts links its terminal to
// scanner.tty of the demo folder. Also turned on in a settings file made before
// (whose [BARCODE] keys the workstation has written back, switched off).
bool addScanner(const QString& path, const QDir& folder)
{
    platform::IniFile ini(path);
    const QString section = QStringLiteral("BARCODE");
    if (refused(path) || ini.valueExists(section, QStringLiteral("Device")))
        return true;
    return ini.writeInteger(section, QStringLiteral("Enabled"), 1)
        && ini.writeString(section, QStringLiteral("Device"), folder.absoluteFilePath(QStringLiteral("scanner.tty")));
}

// This installation's ports (the database's, and those tools/demo derives from it):
// written also into files made before with other ones.
std::optional<int> portFromEnvironment(const char* name)
{
    const int port = qEnvironmentVariableIntValue(name);
    return port > 0 && port < 65536 ? std::optional<int>(port) : std::nullopt;
}

bool usePorts(const QDir& folder, int databasePort, std::optional<int> hubPort, std::optional<int> centrePort)
{
    const QString winzelk = folder.filePath(QStringLiteral("winzelk.ini"));
    const QString vorlinkPath = folder.filePath(QStringLiteral("vorlink.ini"));
    const bool winzelkUsable = platform::entryExists(winzelk) && !refused(winzelk);
    const bool vorlinkUsable = !refused(vorlinkPath);
    if (databasePort > 0 && winzelkUsable
        && !platform::IniFile(winzelk).writeInteger(QStringLiteral("COMMON"), QStringLiteral("DatabasePort"), databasePort))
        return false;
    platform::IniFile vorlink(vorlinkPath);
    if (hubPort
        && ((winzelkUsable
             && !platform::IniFile(winzelk).writeInteger(QStringLiteral("COMMON"), QStringLiteral("MessageServerPort"), *hubPort))
            || (vorlinkUsable && !vorlink.writeInteger(QStringLiteral("WINZELK"), QStringLiteral("Port"), *hubPort))))
        return false;
    return !centrePort || !vorlinkUsable || vorlink.writeInteger(QStringLiteral("SERVER"), QStringLiteral("port"), *centrePort);
}

// The demo connections' and the nightly profile's database port, also in a store
// made before with another one (the store keeps one "key=type:value" a line).
bool useDatabasePort(const QString& path, int port)
{
    if (port <= 0)
        return true;
    const std::optional<QByteArray> stored = readSettingsText(path);
    if (!stored)
        return true;
    const QByteArray prefix = "[Software/Veltro/Quarim/";
    const QList<QByteArray> sections
        = {prefix + "Servers/Demo]", prefix + "Servers/Demo Copy]", prefix + "DumpOptions/Profiles/Nightly]"};
    QList<QByteArray> lines = stored->split('\n');
    bool inDemoSection = false;
    for (QByteArray& line : lines) {
        if (line.startsWith('['))
            inDemoSection = sections.contains(line);
        else if (inDemoSection && line.startsWith("Port=dword:"))
            line = "Port=dword:" + QByteArray::number(port);
        else if (inDemoSection && line.startsWith("SourcePort=sz:"))
            line = "SourcePort=sz:" + QByteArray::number(port);
    }
    return rewrite(path, lines.join('\n'));
}

} // namespace

int main(int argc, char** argv)
{
    const QString program = argc == 3 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (program != QLatin1String("dovrant") && program != QLatin1String("vorlink") && program != QLatin1String("quarim")) {
        std::fprintf(stderr, "usage: demo_settings dovrant|vorlink|quarim <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    auto settings = testsupport::DemoSettings::fromEnvironment();
    const std::optional<int> hubPort = portFromEnvironment("WINZELK_DEMO_HUB_PORT");
    const std::optional<int> centrePort = portFromEnvironment(
        program == QLatin1String("dovrant") ? "WINZELK_DEMO_WORKSTATION_CENTRE_PORT" : "WINZELK_DEMO_CENTRE_PORT");
    settings.hubPort = hubPort.value_or(settings.hubPort);
    settings.centrePort = centrePort.value_or(
        program == QLatin1String("dovrant") ? testsupport::DemoSettings::kWorkstationCentrePort : settings.centrePort);
    if (program == QLatin1String("quarim")) {
        // Saved queries and reports of the demo database, in the connection's default save folder.
        const QDir queries(folder.filePath(QStringLiteral("Demo/quarim_demo")));
        queries.mkpath(QStringLiteral("."));
        const std::pair<const char*, const char*> files[] = {
            {"Colours.sql", "select * from colours order by name"},
            {"Rename red.sql", "update colours set name = 'crimson' where id = 1"},
            {"Two counts.sql", "select count(*) from colours;\r\nselect count(*) from `unit prices`;"},
            // Reports: one typed, one as the designer's query builder writes a join.
            {"Colours.rtm",
             "QUARIM REPORT 1\nTitle=Colours\nColumn=id\t20\tNo.\nColumn=name\t60\tColour\n"
             "SQL=select id, name from colours order by name\n"},
            {"Unit prices.rtm",
             "QUARIM REPORT 1\nTitle=Unit prices by colour\nColumn=Colour\t50\tColour\n"
             "Column=Unit\t60\tUnit\nColumn=Price\t30\tPrice\n"
             "SQL=SELECT c.name AS Colour, u.`unit name` AS Unit, u.price AS Price\n"
             "SQL=FROM colours c INNER JOIN `unit prices` u ON (c.id = u.id)\n"
             "SQL=ORDER BY u.price DESC\n"},
        };
        for (const auto& [name, text] : files)
            if (!writeOnce(queries.filePath(QString::fromLatin1(name)), text))
                return 1;
        const QString store = folder.filePath(QStringLiteral("quarim.settings"));
        tellRefused(store);
        return writeOnce(store, testsupport::quarimSettings(settings)) && useDatabasePort(store, settings.databasePort) ? 0 : 1;
    }
    if (program == QLatin1String("dovrant")) {
        // The demo runs with its cash register, "ombrin", also in a folder made before.
        settings.useCash = true;
        settings.iccDatabaseName = QStringLiteral("winzelk_icc");
        const QString ini = folder.filePath(QStringLiteral("winzelk.ini"));
        tellRefused(ini);
        if (!writeOnce(ini, testsupport::winzelkIni(settings)) || !switchCashUseOn(ini)
            || !useIccDatabase(ini, settings.iccDatabaseName) || !addPrinters(ini, folder) || !addScanner(ini, folder))
            return 1;
        for (const char* sub : {"log", "output", "input"})
            folder.mkpath(QString::fromLatin1(sub));
        // The register goes on from the demo data's closed shift 1 of 12.01.2026 and
        // its closing counter reading.
        if (!writeOnce(folder.filePath(QStringLiteral("ombrin.state")), "[STATE]\nShift=1\nSum=1750.00\n"))
            return 1;
        // Received telegrams the workstation imports at its first check ticks.
        if (!writeReceivedTelegrams(folder))
            return 1;
    } else if (!writeReceivedTelegrams(folder)) {
        // The link program's received list shows them.
        return 1;
    }
    // The workstation starts the link program from its own folder: it finds the hub there.
    tellRefused(folder.filePath(QStringLiteral("vorlink.ini")));
    return writeOnce(folder.filePath(QStringLiteral("vorlink.ini")), testsupport::vorlinkIni(settings))
            && writeOnce(folder.filePath(QStringLiteral("alarm.wav")), testsupport::demoAlarmWave())
            && usePorts(folder, settings.databasePort, hubPort, centrePort)
        ? 0
        : 1;
}
