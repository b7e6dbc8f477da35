#pragma once

#include <QByteArrayList>
#include <QString>

#include <array>
#include <cstdint>

namespace vorlink {

inline constexpr int kPrinterGlyphBytes = 2048; // 256 glyphs of 8 x 8 dots

// The link program's settings while it runs; every field mirrors one key of
// vorlink.ini and carries the key's default.
struct _tlg_config {
    // [SERVER]
    bool serverTCP = true;
    QString serverHost = QStringLiteral("127.0.0.1");
    int serverPort = 3333;
    QString serverHost2;
    int serverPort2 = 0;
    QString serverCOM = QStringLiteral("COM1");
    int serverBaud = 0; // 0 = 50, 1 = 100, 2 = 200 baud

    // [PERFORATOR]
    bool prfEnable = false;
    QString prfCOM;
    bool prfNoBlock = false;
    int prfBaud = 0;

    // [VPN]
    bool vpnUse = false;
    QString vpnName = QStringLiteral("test");
    QString vpnLogin;
    QString vpnPassword;
    bool vpnUseTimeTable = false;
    QString vpnTimeTable;
    int vpnDisconnectDelay = 30;
    bool vpnNoDisturb = false;

    // [PATH]; folders as stored, with their trailing backslash
    QString pathInp = QStringLiteral("inp\\");
    int pathInpDays = 240;
    QString pathOut = QStringLiteral("out\\");
    int pathOutDays = 240;
    QString pathPrt = QStringLiteral("prt\\");
    int pathPrtDays = 240;
    bool outputInAppendMode = true;
    bool saveRegisterInTlg = false;
    bool saveTlgAnsi = true;
    int pathTimeout = 30;
    QString dayFormat = QStringLiteral("mmdd");
    QString searchDayFormat = QStringLiteral("????");
    bool markFilesInList = false;
    bool checkTlgNotes = false;              // [OTHER]
    bool servicePlace = false;               // [OTHER]
    bool parseOutTextForAutoReplace = false; // [EDITOR]

    // [PRINT]
    bool autoPrintTlg = false;
    bool autoPrintMsg = false;
    bool autoWordWrap = true;
    QString printPRN = QStringLiteral("PRN");
    QString printIP; // never written: only ever set by hand
    // Never written: drawn printouts go to this PDF file instead of a printer.
    QString printPdfFile;
    bool matrixRAW = true;
    int windowsPrinterN = -1;
    QString windowsPrinterName;
    bool windowsPrinterAsDOS = false;
    bool loadFont = false;
    QString loadFontFileName;
    int skipLines = 4;
    bool printRegisters = false;
    std::array<std::uint8_t, kPrinterGlyphBytes> PrinterGlyphTable{};

    // [OTHER]
    bool reSendEnable = false;
    QString reSendHeader;
    bool autoRun = true;
    bool trayMode = false;
    bool noHideInTaskBar = true;
    bool startAutomateMode = true;
    int protocolWidth = 0; // 0: no wrapping; anything else wraps the journal at 69
    bool correctTime = false;
    int correctTimeTZ = 0;
    int tlgTimeOut = 30;
    bool askOnClose = true;
    bool minimizeOnCloseWindow = true;

    // [SERVER]
    int CCM = 0;
    bool onIdleSendKG0 = false;
    int idleSendKGTimeOut = 3; // units of 300 seconds

    int ZZTimeOut = 4; // [OTHER]
    // [OTHER] Code: the settings lock as stored, a salted hash (or a legacy plain
    // code until the next write); empty means no lock.
    QString Code;
    QString editorIndex = QStringLiteral("141911"); // [EDITOR] Index

    // [WINZELK], never written
    QString winzelkHost = QStringLiteral("127.0.0.1");
    int winzelkPort = 777;

    // [OPERATOR]
    bool operatorUseList = false;
    QString operatorList;

    // [SOUND]; Category stays in code page 866, as it is compared with line text
    int soundRaketaType = 2;
    QString soundRaketaFile = QStringLiteral("alarm.wav");
    int soundKType = 1;
    QString soundKFile = QStringLiteral("alarm.wav");
    QByteArrayList soundCategory;
    int soundOType = 0;
    QString soundOFile = QStringLiteral("alarm.wav");
    int soundNCType = 0;
    QString soundNCFile = QStringLiteral("alarm.wav");

    bool restorePosition = false;   // [WINDOW]
    int rAutoConfirm = 0;           // [OPERATOR]
    bool rAutoConfirmClose = false; // [OPERATOR]
    QString textAA;                 // [OTHER]
    bool correctInputTlg = false;   // [PATH]
};

} // namespace vorlink
