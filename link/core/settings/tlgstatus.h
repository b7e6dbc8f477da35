#pragma once

#include <QString>
#include <QStringList>

namespace vorlink {

enum class StartStage { NotStarted = 0, Starting = 1, Running = 2 };

// Run-time state of the main window and the line protocol; the counters, the
// mode and the working day are persisted in vorlink.ini.
struct _tlg_status {
    StartStage startStage = StartStage::NotStarted;
    int OutCount = 0;
    int CentreInCount = 0;
    int CentreOutCount = 0;
    int NumberInput = 0;        // [STATUS]
    int NumberOutput = 0;       // [STATUS]
    int EditNumber = 0;         // [OTHER]
    int PrfNumber = 0;          // [OTHER]
    int LineInputNumber = 0;    // [OTHER]
    bool AutomaticMode = false; // [STATUS] Automatic
    bool foldersFound = false;
    int ChannelState = 0; // 0 no link, 1 open, 2 to 5 the centre's other states
    QString workingDay;   // [STATUS] MMDD
    QString workingDate;  // "dd/mm"
    QString clockHhnn;
    QString clockHhColonNn;
    QString clockHhnnss;
    QString clockHhColonNnColonSs;
    QByteArray QueuedText; // code page 866
    QString SendingFile;
    // The channel number the telegram in flight went out with (-1: a
    // service-to-service message); unsure: it may or may not have reached the
    // centre (the line dropped, or the program stopped, while it went out).
    int SendingNumber = -1;
    bool SendingUnsure = false;
    QString LastReceivedBase;
    QString lastReceivedText;
    bool AnswerBackArmed = false;
    int ZZCountdown = 0;
    int activityCount = 0;
    int exitCountdown = 0;
    int DisconnectCountdown = 0;
    int IdleSeconds = 0;
    QStringList EditorLines;
    QStringList searchList;
    QString reSendText;
    int TxBytes = 0;
    int RxBytes = 0;
    QByteArray RouteFileBuffer;
    int SignalAge = 0;
    bool DayResetPending = false;
    bool NumberingHold = false;
    int NoLinkAlarmCounter = 0;
    int RouteActive = 0;
    int RouteTarget = 0; // 1 line, 2 file, 3 tape, 0 none
};

} // namespace vorlink
