#include "testsupport/demosettings.h"

#include "platform/codepage.h"
#include "testsupport/wavebytes.h"

#include <QtGlobal>

#include <cmath>

namespace testsupport {

namespace {

QByteArray iniText(const QStringList& lines, const QStringList& without)
{
    QByteArray text;
    for (const QString& line : lines) {
        if (!without.contains(line))
            text += line.toUtf8() + "\r\n";
    }
    return text;
}

} // namespace

DemoSettings DemoSettings::fromEnvironment()
{
    DemoSettings s;
    s.databaseHost = qEnvironmentVariable("WINZELK_DB_HOST", s.databaseHost);
    s.databasePort = qEnvironmentVariableIntValue("WINZELK_DB_PORT");
    s.databaseUser = qEnvironmentVariable("WINZELK_DB_USER", QStringLiteral("winzelk"));
    s.databasePassword = qEnvironmentVariable("WINZELK_DB_PASSWORD", QStringLiteral("winzelk"));
    return s;
}

QByteArray winzelkIni(const DemoSettings& s, const QStringList& without)
{
    // The password starts with '+': the workstation stores it enciphered at first start.
    return iniText(
        {
            "[COMMON]",
            "WorkPlaceDepart=1",
            "WorkPlaceNumber=1",
            "MessageServerAddress=127.0.0.1",
            "MessageServerPort=" + QString::number(s.hubPort),
            // The demo's modules all run here: the hub takes no other peer.
            "HubAllowedAddresses=127.0.0.1",
            "DatabaseAddress=" + s.databaseHost,
            "DatabasePort=" + QString::number(s.databasePort),
            "DatabaseUser=" + s.databaseUser,
            "DatabasePassword=+" + s.databasePassword,
            "DatabaseName=winzelk",
            "TlgDatabaseName=tlgdb",
            "ProtocolDatabaseName=winzelk_log",
            "SaveProtocolToMySQL=" + QString::number(s.saveProtocolToMySql ? 1 : 0),
            "GetTimeFromMySQL=0",
            "ProtocolFlushInterval=60",
            "ProtocolFileMaxSize=1024",
            "[ICC]",
            "DatabaseName=" + s.iccDatabaseName,
            "[MAIN]",
            "Debug=0",
            "CheckTlgInDirPeriod=4000",
            // The word count and price follow the text as it is typed, as the tour shows.
            "CalcWordsDuringEntering=1",
            "ScanTlgFilesOnAllDirs=0",
            "LogPath=" + s.logPath,
            s.useCash ? "UseCash=1" : "UseCash=0",
            "outputDir=output",
            "inputDir=input",
            "[CASH]",
            "COMName=COM1",
        },
        without);
}

QByteArray vorlinkIni(const DemoSettings& s)
{
    // Automatic mode, so the queued telegrams go out by themselves; the same two
    // exchange folders as the workstation's outputDir and inputDir; received
    // telegrams can be ticked; printouts are drawn into print.pdf of the demo folder;
    // saving the options leaves the desktop session's autostart alone.
    return iniText({"[WINZELK]", "Host=127.0.0.1", "Port=" + QString::number(s.hubPort), "[SERVER]", "host=127.0.0.1",
                    "port=" + QString::number(s.centrePort), "[STATUS]", "Automatic=1", "[PATH]", "timeout=10", "out=output\\",
                    "inp=input\\", "DayFormat=mmdd", "SaveTlg_ANSI=1", "MarkFilesInList=1", "[PRINT]", "MatrixRAW=0",
                    "WindowsPrinterAsDOS=0", "PdfFile=print.pdf", "[OTHER]", "AutoRun=0",
                    // The perforator on the demo's fake tape adapter, reached through
                    // the link tools/demo points at the adapter's pseudo-terminal.
                    "[PERFORATOR]", "Enable=1", "COM=COM9", "[PORTS]", "COM9=tape.tty"},
                   {})
        // The category of the fake centre's alert telegrams; this key is kept in code page 866.
        // Its alert and every other received telegram play alarm.wav once.
        + "[SOUND]\r\nCategory=" + platform::fromUnicode(QStringLiteral("ВН"), platform::CodePage::Cp866)
        + "\r\nK_Type=2\r\nO_Type=2\r\n";
}

QByteArray demoAlarmWave()
{
    constexpr int kRate = 22050;
    constexpr int kToneMs = 150;
    constexpr int kTones = 4;
    constexpr double kPitches[] = {880.0, 660.0};
    constexpr double kLoudness = 12000.0;
    QByteArray frames;
    const int toneFrames = kRate * kToneMs / 1000;
    for (int tone = 0; tone < kTones; ++tone) {
        const double step = 2.0 * M_PI * kPitches[tone % 2] / kRate;
        for (int i = 0; i < toneFrames; ++i) {
            const auto sample = qint16(kLoudness * std::sin(step * i));
            frames.append(char(sample & 0xFF));
            frames.append(char((sample >> 8) & 0xFF));
        }
    }
    return pcmWaveFile(1, kRate, 16, frames);
}

QList<QPair<QString, QByteArray>> demoReceivedTelegrams(const QDate& officeDay)
{
    const QString day = officeDay.toString(QStringLiteral("MMdd"));
    const auto text = [](const QString& t) { return platform::fromUnicode(t, platform::CodePage::Cp1251); };
    return {
        {day + QLatin1Char('/') + day + QStringLiteral("q101.001"),
         text(QStringLiteral("001 ТОМСК 45 101 12 1015\r\nСЕВЕРСК ИВАНОВУ ПЕТРУ\r\nПОЗДРАВЛЯЮ ДНЕМ РОЖДЕНИЯ\r\nСИДОРОВ\r\n"))},
        {day + QLatin1Char('/') + day + QStringLiteral("u102.002"),
         text(QStringLiteral("002 ОМСК 12 102 8 1120\r\nСЕВЕРСК ПОЧТА\r\nВСТРЕЧАЙТЕ ПОЕЗД 17 ВАГОН 5\r\nМАША\r\n"))},
    };
}

QByteArray quarimSettings(const DemoSettings& settings)
{
    // The store's escapes for values: backslash and line breaks.
    auto escaped = [](QString text) {
        return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
            .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    };
    QString text = QStringLiteral("# Quarim settings store 1\n[Software/Veltro/Quarim]\n");
    // The data sheet shows TEXT columns as text, warns about tables without a key
    // and writes fractions with two places.
    text += QStringLiteral("FormatFloat=sz:#,##0.00\n");
    text += QStringLiteral("InterfaceOptions=sz:[ioShowPrimKeyWarning,ioShowText]\n");
    // The BLOB window's Open With: pictures and texts through the desktop's handlers.
    text += QStringLiteral("[Software/Veltro/Quarim/ExTools]\n");
    text += QStringLiteral("Count=dword:2\n");
    text += QStringLiteral("ExecPath0=sz:*.png\nTitle0=sz:Picture viewer\nWorkPath0=sz:\n");
    text += QStringLiteral("ExecPath1=sz:*.txt\nTitle1=sz:Text editor\nWorkPath1=sz:\n");
    text += QStringLiteral("[Software/Veltro/Quarim/Servers/Demo]\n");
    text += QStringLiteral("AutoConnect=dword:1\n");
    text += QStringLiteral("ConnectionName=sz:Demo\n");
    text += QStringLiteral("Host=sz:") + escaped(settings.databaseHost) + QLatin1Char('\n');
    text += QStringLiteral("Password=sz:") + escaped(settings.databasePassword) + QLatin1Char('\n');
    text += QStringLiteral("Port=dword:") + QString::number(settings.databasePort) + QLatin1Char('\n');
    text += QStringLiteral("ShowAllDBs=sz:true\n");
    text += QStringLiteral("UseAdvSettings=sz:true\n");
    text += QStringLiteral("UserName=sz:") + escaped(settings.databaseUser) + QLatin1Char('\n');
    // The demo database's window opens with the connection.
    text += QStringLiteral("[Software/Veltro/Quarim/Servers/Demo/Adv_Srv_Settings]\n");
    text += QStringLiteral("quarim_demo=sz:,,true,true\n");
    // A second connection to the same server, so the server monitor shows merging.
    text += QStringLiteral("[Software/Veltro/Quarim/Servers/Demo Copy]\n");
    text += QStringLiteral("ConnectionName=sz:Demo Copy\n");
    text += QStringLiteral("Host=sz:") + escaped(settings.databaseHost) + QLatin1Char('\n');
    text += QStringLiteral("Password=sz:") + escaped(settings.databasePassword) + QLatin1Char('\n');
    text += QStringLiteral("Port=dword:") + QString::number(settings.databasePort) + QLatin1Char('\n');
    text += QStringLiteral("UserName=sz:") + escaped(settings.databaseUser) + QLatin1Char('\n');
    // The dump profile "Nightly": the demo database's small table to a script and
    // a log beside the program, for "quarim /dump dumpname=Nightly".
    text += QStringLiteral("[Software/Veltro/Quarim/DumpOptions/Profiles/Nightly]\n");
    text += QStringLiteral("DumpFile=sz:nightly.sql\n");
    text += QStringLiteral("LogFileName=sz:nightly.log\n");
    text += QStringLiteral("SourceCompression=sz:No\n");
    text += QStringLiteral("SourceDatabase=sz:quarim_demo\n");
    text += QStringLiteral("SourceOptions=sz:[]\n");
    text += QStringLiteral("SourcePassword=sz:") + escaped(settings.databasePassword) + QLatin1Char('\n');
    text += QStringLiteral("SourcePort=sz:") + QString::number(settings.databasePort) + QLatin1Char('\n');
    text += QStringLiteral("SourceServer=sz:") + escaped(settings.databaseHost) + QLatin1Char('\n');
    text += QStringLiteral("SourceTables=sz:colours\n");
    text += QStringLiteral("SourceUserName=sz:") + escaped(settings.databaseUser) + QLatin1Char('\n');
    text += QStringLiteral("TargetCompression=sz:No\n");
    text += QStringLiteral("TargetDatabase=sz:quarim_demo\n");
    text += QStringLiteral("TargetOptions=sz:[toCreateTables,toTableCreateOptions,toDropTables,toCreateRecords,"
                           "toCompleteInsert,toExtendedInsert,toDumpToFile,toLogToFile]\n");
    text += QStringLiteral("TargetPort=sz:3306\n");
    return text.toUtf8();
}

} // namespace testsupport
