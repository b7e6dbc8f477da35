#pragma once

#include "platform/clock.h"
#include "platform/files.h"
#include "workstation/core/db/dbquery.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;
class WorkJournal;

// Office time: the PC's local time (the platform clock) less CorrectTimeTZ hours.
QDateTime OfficeTime(const QDateTime& localNow, int correctTimeTZ);

// What the exchange needs to know at each call.
struct TlgExchangeConfig {
    QString rootDir; // the program's current folder
    QString outputDir = QStringLiteral("output");
    QString inputDir = QStringLiteral("input");
    int correctTimeTZ = 0;
    bool scanAllDirs = false; // [MAIN] ScanTlgFilesOnAllDirs
    QString tlgDatabase;      // [COMMON] TlgDatabaseName
    int depart = 0;           // `os`
    int number = 0;           // `tws`
    QString messageCaption;   // caption of the plain message boxes
};

// The operator on duty, as the received rows record it.
struct TlgOperator {
    int id = 0;
    QString operDt = QStringLiteral("no_date"); // the shift's start as stored
    QString name = QStringLiteral("unknown");
    QString shiftDay; // "YYYYMMDD": the office's day of the shift's start
};

// What the exchange changes outside itself.
class TlgExchangeHost {
public:
    virtual ~TlgExchangeHost() = default;
    virtual void SetExchangeStatus(const QString& text) = 0; // fourth panel of the main window
    virtual void RefreshTlgList() = 0;                       // only while the list window exists
    virtual TlgOperator Operator() const = 0;
};

// The workstation's side of the telegram files traded with the link program:
// writing queued files, applying the names the link program gave them, and
// importing received files. Runs on the UI thread only.
class TlgFileExchange {
public:
    // `main` carries the outgoing state updates, `tlg` everything else.
    TlgFileExchange(DbConnection& main, DbConnection& tlg, WorkJournal& journal, TlgExchangeHost& host,
                    const platform::Clock& clock, platform::UiService& ui);

    void SetConfig(const TlgExchangeConfig& config) { m_config = config; }
    const TlgExchangeConfig& Config() const { return m_config; }
    // The computer's clock, which the telegram windows share.
    const platform::Clock& LocalClock() const { return m_clock; }

    // Writes the exchange file of the row and queues it (status 0).
    void WriteTlgFile(int tlgId);
    // The queued file's name of a row: its "mmdd", then "Q" for an urgent transfer
    // kind (from the marks section, or trans_type without one) or "U", then the
    // out number as three digits at least.
    QString OutFileName(const QString& monthDay, int outNumber, const QString& text, int soPos, int soLen, int transType);
    // The highest transfer kind of the marks in the text (1 when none, 0 on a read error).
    int GetTransType(const QString& marks);

    void ScanOutTlgFiles();
    // Status applied, -1 when the extension means nothing or the update failed,
    // 0 for an ARC name, 13 when the name is not of the outgoing form.
    int ApplyOutTlgFileState(const QString& path);

    // The id of the row imported from the first folder, 0 when none; 0 until AllowScanIn.
    int ScanInTlgFiles();
    void AllowScanIn() { m_scanInAllowed = true; }
    // True when the file became a row (id 0 when the row's id could not be read).
    bool ImportInTlgFile(const QString& path, int& id);
    // A received file larger than a telegram: renamed with ".brk", as the link
    // program keeps a telegram it cannot take, journalled and told once.
    void SetAsideInTlgFile(const QString& path);

    QString OutRoot() const;
    // The database of the config row whose hours give the office's clock.
    const QString& MainDatabase() const;
    QString InRoot() const;
    QString DayFolderName() const; // "mmdd" of office time

private:
    void ScanOutTlgDir(const QString& folder, bool intoSubfolders);
    int ScanInTlgDir(const QString& folder, bool recover);
    // The claimed file's row written (unless one with its channel number and text
    // is there already), then the file archived; path is its name before the claim.
    bool storeClaimed(const QString& claimed, const QString& path, const QByteArray& bytes, bool recovering, int& id);
    // The id of the received row holding the file's channel number and text, 0 for
    // none, -1 where the server could not tell.
    int receivedRowOf(const QString& claimed, int channelNumber, const QByteArray& bytes);
    void archiveClaimed(const QString& claimed, const QString& path, const QString& arcPath, const QByteArray& bytes);
    // The claims of folder a killed run left: each finished as the run would have.
    void recoverClaims(const QString& folder);
    // The folder's telegram files and folders; a link, FIFO or device in it gets
    // one journal line while it stays.
    QStringList listExchangeFolder(const QString& folder);
    void message(const QString& text) const;
    void journalAndMessage(const QString& text) const;

    DbConnection& m_main;
    DbConnection& m_tlg;
    WorkJournal& m_journal;
    TlgExchangeHost& m_host;
    const platform::Clock& m_clock;
    platform::UiService& m_ui;
    TlgExchangeConfig m_config;
    DbQuery m_mainQuery;  // ZQuery1
    DbQuery m_inputQuery; // Query_InputTlg
    DbQuery m_tlgQuery;   // the list window's queries
    QSet<QString> m_seenOutNames;
    // Received files too large to take that could not be set aside: told once.
    QSet<QString> m_refusedInPaths;
    // By folder: a scan stops at the first file it takes, so each folder's listing is whole.
    QHash<QString, platform::PassedOverNotices> m_passedOver;
    bool m_scanInAllowed = false;
    bool m_claimsRecovered = false;
    // The first scan takes what a killed run's telegram writes left.
    bool m_outSwept = false;
};

} // namespace workstation
