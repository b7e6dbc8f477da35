#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace testsupport {

// The settings files of the demo installation, written by tools/demo (through the
// demo_settings program) and by the tests that start the workstation.
struct DemoSettings {
    static constexpr int kDemoHubPort = 7001;
    // The fake switching centres: the link demo's, and the one of the copy the
    // workstation starts from its own folder.
    static constexpr int kDemoCentrePort = 3333;
    static constexpr int kWorkstationCentrePort = 3334;

    QString databaseHost = QStringLiteral("127.0.0.1");
    int databasePort = 0;
    QString databaseUser;
    QString databasePassword;
    int hubPort = kDemoHubPort;
    int centrePort = kDemoCentrePort;
    QString logPath = QStringLiteral("log");
    bool useCash = false; // [MAIN] UseCash: the demo runs with its register, the tests without
    // The journal goes to the journal database as well (the viewer shows it there);
    // tests that read the daily files turn it off.
    bool saveProtocolToMySql = true;
    // [ICC] DatabaseName: the demo's Internet centre; the tests run without one.
    QString iccDatabaseName;

    // The private server's address from the environment (tools/db env).
    static DemoSettings fromEnvironment();
};

// "winzelk.ini"; lines listed in `without` are left out (e.g. "DatabaseName=winzelk").
QByteArray winzelkIni(const DemoSettings& settings, const QStringList& without = {});
// "vorlink.ini": where the hub and the centre are, automatic mode and a short scan;
// the link program writes the rest itself.
QByteArray vorlinkIni(const DemoSettings& settings);

// "alarm.wav", the file the link program's alarms play: a two-tone call, short.
QByteArray demoAlarmWave();

// Two received telegram files for the office day (paths below the received
// tree, code page 1251 texts), as the link program leaves them.
QList<QPair<QString, QByteArray>> demoReceivedTelegrams(const QDate& officeDay);

// Quarim's store file ("quarim.settings") with the connection "Demo" to the
// database server, opened at start, and the dump profile "Nightly". The passwords
// are left in the plain values an older store kept, which Quarim enciphers at its first start.
QByteArray quarimSettings(const DemoSettings& settings);

} // namespace testsupport
