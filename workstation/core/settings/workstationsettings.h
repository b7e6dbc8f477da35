#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class UiService;
}

namespace workstation {

class TExtIniFile;

// Every value of "winzelk.ini" that start-up reads; the main window keeps them and
// the other windows read them from there.
struct BarcodeSettings {
    int enabled = 0;
    int port = 1;
    int baud = 9600;
    int bits = 8;
    int parity = 0;
    int stopBits = 1;
    int bufferSize = 64;
    int timeOut = 1000;
    QString device; // read when set, never written: the scanner's device path
};

struct WorkstationSettings {
    int workPlaceDepart = -1;
    int workPlaceNumber = -1;
    QString messageServerAddress;
    int messageServerPort = -1;
    QStringList hubAllowedAddresses; // peers the hub lets in; empty: any
    QString databaseAddress;
    int databasePort = -1;
    QString databaseUser;
    QString databasePassword; // plain
    QString databaseName;
    QString tlgDatabaseName;
    QString protocolDatabaseName;
    QString iccDatabaseName;
    bool hasTlgDatabase = false;
    bool hasIccDatabase = false; // enables the menu item "Интернет"
    // Seconds a statement waits for a table another client holds before the
    // operator is asked to try again ([COMMON] DatabaseLockWait).
    int databaseLockWait = 0;

    int debug = 0;
    int checkTlgInDirPeriod = 0; // ms
    BarcodeSettings barcode;
    QString payTypeReplace;
    bool calcWordsDuringEntering = false;
    bool scanTlgFilesOnAllDirs = false;
    QString logPath;
    bool useCash = false;
    QString comName;
    int xReportWait = 0; // answer wait of the X-report progress window, in steps

    QString updaterDir;
    int updateHour = -1;
    int updateMinute = -1;

    QString tlgPrintFontName;
    int tlgPrintFontSize = 0;
    bool tlgPrintFontBold = false;
    bool cashToPay = false;
};

struct IniReadResult {
    WorkstationSettings values;
    bool valid = false;
    // Not read at all (a FIFO, a link, too large): the box has said why and nothing else reads it.
    bool refused = false;
    QString errors; // the lines collected up to the validity check
};

// Reads "winzelk.ini" once at start-up, writing missing optional keys back with
// their defaults. An invalid file gets the error box and a request to end the
// program; the reading goes on either way.
IniReadResult ReadIni(const QString& path, platform::UiService& ui);
// The same through the start-up's reader of the file, which the rest of start-up reads on.
IniReadResult ReadIni(TExtIniFile& ini, platform::UiService& ui);

struct UpdateTime {
    int hour = -1;
    int minute = -1;
};
// "h:m" as scanned by "%d:%d": whatever is read replaces the -1s.
UpdateTime ParseUpdateTime(const QString& text);
bool IsValidUpdateTime(int hour, int minute);

} // namespace workstation
