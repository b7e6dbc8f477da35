#pragma once

#include <optional>

#include "platform/clock.h"
#include "platform/inifile.h"
#include "workstation/core/journal/cfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;
class DbQuery;

// Record types: the first character of a journal line and `record_type` of the
// day tables.
enum ProtocolRecordType : int {
    kRecordPacket = 1,
    kRecordSuccess = 2,
    kRecordMessage = 3,
    kRecordError = 4,
    kRecordTrace = 5,
    kRecordMarker = 7, // a line of the daily file that could not be uploaded
};

// Journal settings from [COMMON] of "winzelk.ini".
struct PROTOCOL_CFG {
    QString dbAddress;
    int dbPort = -1;
    QString dbUser;
    QString dbPassword; // plain, after decryption
    QString dbName;
    QString logPath;        // always ends with a separator once set
    int flushInterval = -1; // minutes
    int fileMaxSize = -1;   // kilobytes
    bool valid = false;
    int saveToMySql = -1;
    int timeFromMySql = -1;
};

// The work journal: one line per record in a daily file named by the UTC date,
// moved from time to time into a table per day of the journal database.
// Used from the UI thread only.
class CProtocol {
public:
    // Reads its settings from [COMMON] of the settings file and, when the journal
    // talks to the server, gives the connection the journal database (opened by
    // ConnectDatabase). The connection, the query, the clock and ui must outlive
    // the journal; what goes wrong in setting it up is told through ui.
    CProtocol(DbConnection& connection, DbQuery& query, int moduleId, const platform::IniFile& settings, const QString& logFolder,
              const platform::Clock& clock, platform::UiService& ui);
    virtual ~CProtocol(); // uploads the current daily file
    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;

    // Each returns 1 when the line reached the daily file, 0 when it did not.
    int Packet(const QString& text) { return AddRecord(text, kRecordPacket); }
    int Success(const QString& text) { return AddRecord(text, kRecordSuccess); }
    int Message(const QString& text) { return AddRecord(text, kRecordMessage); }
    int Error(const QString& text) { return AddRecord(text, kRecordError); }
    int Trace(const QString& text) { return AddRecord(text, kRecordTrace); }

    virtual int AddRecord(const QString& text, int type);

    // Opens the journal database once, when the journal talks to the server; a
    // failure is told through ui and the lines go to the file alone. Its owner
    // calls it once its window is up; the journal's first need of the server
    // calls it too, whichever comes first.
    void ConnectDatabase();

    // Moves the lines of a journal file into the day tables (when uploading is on),
    // and the lines still held in memory after them.
    void Upload(const QString& path);

    // Told once when lines stop reaching the daily file (a full disk, a folder
    // gone) with the sentence to show, and once when they reach it again (empty
    // text). Meanwhile the lines wait in memory and go first at the next write.
    using WriteStateObserver = std::function<void(const QString& text)>;
    void setWriteStateObserver(WriteStateObserver observer) { m_writeObserver = std::move(observer); }
    // Lines waiting in memory for the file.
    qsizetype heldLines() const { return qsizetype(m_held.size()); }
    // Tries the held lines again (room came back without a new line to write);
    // true when none are left.
    bool WriteHeldLines();

    // "YYYYMMDD.log" by the UTC stamp, "date_err.log" while it is unknown.
    QString DailyFileName() const;
    // "protocol_YYYYMMDD" (protocol_date_err while the UTC stamp is unknown).
    QString DayTableName() const;
    QString CurrentFilePath() const { return m_cfg.logPath + DailyFileName(); }

    void RefreshTime();
    const QString& UtcStamp() const { return m_utcStamp; }
    const QString& LocalStamp() const { return m_localStamp; }
    const PROTOCOL_CFG& Settings() const { return m_cfg; }

    // The 23-character "YYYY-MM-DD hh:mm:ss.mmm" stamps of a 34-digit time text
    // (UTC first); a group that is no valid time gives an empty stamp.
    static void SplitTimeText(const QString& timeText, QString& utcStamp, QString& localStamp);

    // What "select get_gmt() as in_date" needs on the server: the 34-digit UTC
    // and local time text.
    static QString GetGmtFunctionSql();

protected:
    int AppendLine(const QString& text, const QString& fileName, int type);

private:
    enum class UploadEnd { Done, Stopped };
    enum class LineUpload { Stored, Marked, Stopped };

    struct HeldLine {
        QString fileName;
        platform::JournalBytes line;
    };

    void readSettings(const platform::IniFile& settings);
    bool talksToServer() const { return m_cfg.timeFromMySql != 0 || m_cfg.saveToMySql != 0; }
    void readLocalClock();
    bool uploadDue();
    UploadEnd uploadFile(const QString& path);
    // Uploads lines (text without their line feeds) from the first; those stored
    // leave the list. Stopped when the server failed; kept tells of marked lines.
    UploadEnd uploadLines(QStringList& lines, bool& kept);
    // One line into its day table; a line that cannot go is marked in place.
    LineUpload uploadLine(QString& line);
    void uploadHeldLines();
    void uploadEarlierDays();
    // The lines held in memory into their files, oldest first; false when one
    // still does not fit.
    [[nodiscard]] bool writeHeldLines();
    void hold(const QString& fileName, const platform::JournalBytes& line);
    void writeFailed(const QString& path);
    void writeWorks();
    // Tells, in the journal and to the operator, of each day file passed over for a fresh one.
    void tellReplacedFiles();

    DbConnection& m_connection;
    DbQuery& m_query;
    const platform::Clock& m_clock;
    platform::UiService& m_ui;
    int m_moduleId;
    CLogFile m_logFile;
    QString m_localStamp;
    QString m_utcStamp;
    QString m_work;
    PROTOCOL_CFG m_cfg;
    std::optional<qint64> m_lastUploadMs; // on the monotonic clock; none yet: counts from the first line
    std::deque<HeldLine> m_held;
    qsizetype m_heldBytes = 0;
    qsizetype m_droppedLines = 0; // the oldest held lines let go past the memory bound
    bool m_writeFailing = false;
    bool m_connectPending = false; // talks to the server and has not tried to connect yet
    WriteStateObserver m_writeObserver;
};

} // namespace workstation
