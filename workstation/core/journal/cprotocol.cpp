#include "workstation/core/journal/cprotocol.h"

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/uiservice.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbfailure.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/journal/journalline.h"
#include "workstation/core/settings/inipassword.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QTimeZone>

#include <algorithm>
#include <climits>
#include <exception>

namespace workstation {

namespace {

const QString kCommon = QStringLiteral("COMMON");
const QString kDateErrorFile = QStringLiteral("date_err.log");
const QString kLogExtension = QStringLiteral(".log");
constexpr qint64 kMsPerMinute = 60 * 1000;
constexpr qint64 kBytesPerKilobyte = 1024;
// Lines held while the file cannot be written: a day of a busy workplace fits.
constexpr qsizetype kMostHeldBytes = 16 * 1024 * 1024;

// 17 digits YYYYMMDDhhmmssmmm as "YYYY-MM-DD hh:mm:ss.mmm", or "" when no valid time.
QString stampOfDigits(const QString& digits)
{
    if (digits.size() != 17)
        return {};
    const QString stamp = digits.mid(0, 4) + QLatin1Char('-') + digits.mid(4, 2) + QLatin1Char('-') + digits.mid(6, 2)
        + QLatin1Char(' ') + digits.mid(8, 2) + QLatin1Char(':') + digits.mid(10, 2) + QLatin1Char(':') + digits.mid(12, 2)
        + QLatin1Char('.') + digits.mid(14, 3);
    return isValidStamp(stamp) ? stamp : QString();
}

QString digitsOf(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

// The server's session keeps the server's zone, so its local half is not the
// office's: the local stamp is the server's UTC instant on the computer's clock, as
// when the journal reads the computer's own time.
QString withComputersLocalHalf(const QString& serverText)
{
    const QString utcDigits = serverText.left(17);
    const QDateTime utc = QDateTime::fromString(utcDigits, QStringLiteral("yyyyMMddhhmmsszzz"));
    if (!utc.isValid())
        return serverText;
    return utcDigits + digitsOf(QDateTime(utc.date(), utc.time(), Qt::UTC).toLocalTime());
}

// Errors that say nothing about the line being stored: the server or the
// connection is gone or refuses us, so no later line would get through either.
bool isConnectionFailure(int code)
{
    static const int kServerSide[] = {1040, 1043, 1044, 1045, 1049, 1053, 1077, 1081, 1129, 1130, 1142, 1146,
                                      1152, 1153, 1158, 1159, 1160, 1161, 1184, 1203, 1205, 1213, 1290, 1927};
    if (code == 0 || (code >= 2000 && code < 3000))
        return true;
    return std::find(std::begin(kServerSide), std::end(kServerSide), code) != std::end(kServerSide);
}

// A day's journal of a busy workplace is a few megabytes.
constexpr qint64 kMaxDayFileBytes = qint64(64) << 20;

// Nothing (ok false) for a file that is no regular file or too large, or that is
// not the account's own alone (someone else may have written its lines): it is left
// as it is and never uploaded.
QStringList readLines(const QString& path, bool& ok)
{
    const platform::SmallFileRead read = platform::readOwnSmallFile(path, kMaxDayFileBytes);
    ok = read.ok() && !read.missing;
    if (!ok)
        return {};
    QString text = platform::toUnicode(read.content.bytes(), platform::CodePage::Cp1251);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// Not done when the file could not be written; it is then left as it was.
// A line read back from a day file, as it goes there again.
platform::JournalBytes lineReadBack(const QString& line)
{
    return platform::JournalBytes::readBack(platform::fromUnicode(line, platform::CodePage::Cp1251))
        .endLine(platform::LineEnd::Lf);
}

platform::Outcome writeLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += lineReadBack(line).bytes();
    return platform::replaceFile(path, bytes, platform::kOwnerOnlyFile);
}

} // namespace

CProtocol::CProtocol(DbConnection& connection, DbQuery& query, int moduleId, const platform::IniFile& settings,
                     const QString& logFolder, const platform::Clock& clock, platform::UiService& ui)
    : m_connection(connection)
    , m_query(query)
    , m_clock(clock)
    , m_ui(ui)
    , m_moduleId(moduleId)
{
    // The journal's own statements are never traced into the journal.
    m_connection.setTraced(false);
    readSettings(settings);
    readLocalClock();
    if (!m_cfg.valid) {
        ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Формат INI-файла неверен\nПродолжение работы невозможно"),
                      platform::MsgIcon::Error);
        return; // the owner ends the program (Settings().valid)
    }
    m_cfg.logPath = platform::fromSettingsPath(logFolder);
    if (!m_cfg.logPath.endsWith(QLatin1Char('/')))
        m_cfg.logPath += QLatin1Char('/');
    if (talksToServer()) {
        m_query.setConnection(&m_connection);
        m_connection.disconnect();
        m_connection.setDatabase(m_cfg.dbName);
        m_connection.setHostName(m_cfg.dbAddress);
        m_connection.setPassword(m_cfg.dbPassword);
        m_connection.setPort(m_cfg.dbPort);
        m_connection.setUser(m_cfg.dbUser);
        m_connectPending = true;
    }
}

void CProtocol::ConnectDatabase()
{
    if (!m_connectPending)
        return;
    m_connectPending = false;
    try {
        m_connection.connect();
    } catch (const DbError& e) {
        m_ui.messageBox(
            QString(),
            DbFailureText(QStringLiteral("Журнал не соединился со своей базой данных: строки пишутся только в файл."), e),
            platform::MsgIcon::None);
    }
}

CProtocol::~CProtocol()
{
    Upload(CurrentFilePath());
}

void CProtocol::readSettings(const platform::IniFile& settings)
{
    auto text = [&](const char* key) { return settings.readString(kCommon, QString::fromLatin1(key), QString()); };
    auto number = [&](const char* key) {
        const long long v = settings.readInteger(kCommon, QString::fromLatin1(key), -1);
        return v < INT_MIN || v > INT_MAX ? -1 : int(v);
    };
    m_cfg.dbAddress = text("DatabaseAddress");
    m_cfg.dbPort = number("DatabasePort");
    m_cfg.dbUser = text("DatabaseUser");
    m_cfg.dbPassword = plainPassword(text("DatabasePassword"));
    m_cfg.dbName = text("ProtocolDatabaseName");
    m_cfg.saveToMySql = number("SaveProtocolToMySQL");
    m_cfg.timeFromMySql = number("GetTimeFromMySQL");
    m_cfg.flushInterval = number("ProtocolFlushInterval");
    m_cfg.fileMaxSize = number("ProtocolFileMaxSize");
    m_cfg.valid = !m_cfg.dbAddress.isEmpty() && !m_cfg.dbUser.isEmpty() && !m_cfg.dbPassword.isEmpty() && !m_cfg.dbName.isEmpty()
        && m_cfg.dbPort != -1 && m_cfg.saveToMySql != -1 && m_cfg.timeFromMySql != -1 && m_cfg.flushInterval != -1
        && m_cfg.fileMaxSize != -1;
}

int CProtocol::AddRecord(const QString& text, int type)
{
    RefreshTime();
    if (uploadDue())
        Upload(CurrentFilePath());
    return AppendLine(text, DailyFileName(), type);
}

QString CProtocol::DailyFileName() const
{
    if (m_utcStamp.isEmpty())
        return kDateErrorFile;
    return m_utcStamp.mid(0, 4) + m_utcStamp.mid(5, 2) + m_utcStamp.mid(8, 2) + kLogExtension;
}

QString CProtocol::DayTableName() const
{
    const QString file = DailyFileName();
    return QStringLiteral("protocol_") + file.left(file.size() - kLogExtension.size());
}

void CProtocol::SplitTimeText(const QString& timeText, QString& utcStamp, QString& localStamp)
{
    utcStamp = stampOfDigits(timeText.mid(0, 17));
    localStamp = stampOfDigits(timeText.mid(17, 17));
}

QString CProtocol::GetGmtFunctionSql()
{
    // One statement sees one moment, so both halves describe the same instant.
    return QStringLiteral(
        "create function get_gmt() returns char(34) not deterministic "
        "return concat(date_format(utc_timestamp(3), '%Y%m%d%H%i%s'), left(date_format(utc_timestamp(3), '%f'), 3), "
        "date_format(now(3), '%Y%m%d%H%i%s'), left(date_format(now(3), '%f'), 3))");
}

void CProtocol::readLocalClock()
{
    const QDateTime now = m_clock.now();
    SplitTimeText(digitsOf(now.toUTC()) + digitsOf(now.toLocalTime()), m_utcStamp, m_localStamp);
}

void CProtocol::RefreshTime()
{
    if (m_cfg.timeFromMySql != 0) {
        ConnectDatabase();
        try {
            m_query.close();
            m_query.setSql(QStringLiteral("select get_gmt() as in_date"));
            m_query.open();
            SplitTimeText(withComputersLocalHalf(m_query.value(QStringLiteral("in_date"))), m_utcStamp, m_localStamp);
            return;
        } catch (const std::exception&) {
            AppendLine(QStringLiteral("Ошибка чтения времени с сервера"), DailyFileName(), kRecordError);
        }
    }
    readLocalClock();
}

bool CProtocol::uploadDue()
{
    // Time that passed, not what the clock reads: a step of the wall clock (or of
    // the server's, whose time the journal may carry) neither hastens nor holds it.
    const qint64 now = m_clock.monotonicMs();
    if (!m_lastUploadMs)
        m_lastUploadMs = now;
    // The interval is a time of day: whole days of it are dropped.
    const int minutes = m_cfg.flushInterval;
    const qint64 interval = minutes < 0 ? 0 : ((minutes / 60) % 24) * 60 * kMsPerMinute + (minutes % 60) * kMsPerMinute;
    const QFileInfo file(m_logFile.PlaceOf(CurrentFilePath()));
    const bool due = now - *m_lastUploadMs >= interval
        || (!file.isSymLink() && file.exists() && file.size() > qint64(m_cfg.fileMaxSize) * kBytesPerKilobyte);
    // The upload follows at once; noted here, where the clock is sure to be alive
    // (the last upload runs as the journal is destroyed).
    if (due)
        m_lastUploadMs = now;
    return due;
}

int CProtocol::AppendLine(const QString& text, const QString& fileName, int type)
{
    const platform::JournalBytes line = formatJournalLine(type, m_utcStamp, m_localStamp, text);
    if (m_cfg.logPath.isEmpty())
        return 0;
    // Held lines go first, so the file keeps the order they were written in.
    if (!writeHeldLines() || !QDir().mkpath(m_cfg.logPath) || !m_logFile.Append(m_cfg.logPath + fileName, line)) {
        hold(fileName, line);
        writeFailed(m_cfg.logPath + fileName);
        return 0;
    }
    writeWorks();
    tellReplacedFiles();
    return 1;
}

void CProtocol::tellReplacedFiles()
{
    for (const CLogFile::Replaced& replaced : m_logFile.TakeReplaced()) {
        const QString text = QStringLiteral("Файл протокола %1 не используется: %2. Строки пишутся в файл %3.")
                                 .arg(QDir::toNativeSeparators(replaced.refused), replaced.reason.russianText(),
                                      QDir::toNativeSeparators(replaced.fresh));
        AppendLine(text, QFileInfo(replaced.refused).fileName(), kRecordError);
        m_ui.showMessage(QStringLiteral("Журнал"), text);
    }
}

bool CProtocol::WriteHeldLines()
{
    if (m_held.empty() && m_droppedLines == 0)
        return true;
    if (m_cfg.logPath.isEmpty() || !writeHeldLines())
        return false;
    writeWorks();
    return true;
}

void CProtocol::hold(const QString& fileName, const platform::JournalBytes& line)
{
    m_held.push_back({fileName, line});
    m_heldBytes += line.size();
    while (m_heldBytes > kMostHeldBytes && !m_held.empty()) {
        m_heldBytes -= m_held.front().line.size();
        m_held.pop_front();
        ++m_droppedLines;
    }
}

bool CProtocol::writeHeldLines()
{
    if (m_held.empty())
        return true;
    if (!QDir().mkpath(m_cfg.logPath))
        return false;
    if (m_droppedLines > 0) {
        const platform::JournalBytes note = formatJournalLine(
            kRecordError, m_utcStamp, m_localStamp,
            QStringLiteral("Строк журнала потеряно, пока файл протокола не записывался: %1").arg(m_droppedLines));
        if (!m_logFile.Append(m_cfg.logPath + m_held.front().fileName, note))
            return false;
        m_droppedLines = 0;
    }
    while (!m_held.empty()) {
        const HeldLine& held = m_held.front();
        if (!m_logFile.Append(m_cfg.logPath + held.fileName, held.line))
            return false;
        m_heldBytes -= held.line.size();
        m_held.pop_front();
    }
    return true;
}

void CProtocol::writeFailed(const QString& path)
{
    if (m_writeFailing)
        return;
    m_writeFailing = true;
    if (m_writeObserver) {
        QString reason = m_logFile.LastError();
        if (!QDir(m_cfg.logPath).exists())
            reason = QStringLiteral("папка не создаётся");
        m_writeObserver(QStringLiteral("Невозможно записать файл протокола %1: %2. Строки ждут в памяти.")
                            .arg(QDir::toNativeSeparators(path), reason));
    }
}

void CProtocol::writeWorks()
{
    if (!m_writeFailing)
        return;
    m_writeFailing = false;
    if (m_writeObserver)
        m_writeObserver(QString());
}

void CProtocol::Upload(const QString& path)
{
    if (m_cfg.saveToMySql == 0 || m_cfg.logPath.isEmpty())
        return;
    ConnectDatabase();
    AppendLine(QStringLiteral("Загрузка протокола в MySQL"), DailyFileName(), kRecordMessage);
    uploadEarlierDays();
    if (uploadFile(m_logFile.PlaceOf(path)) == UploadEnd::Stopped)
        AppendLine(QStringLiteral("Ошибка загрузки протокола в MySQL!"), DailyFileName(), kRecordError);
    else
        uploadHeldLines();
}

// Lines the file could not take reach the day tables all the same; what the
// server refuses stays held for the file.
void CProtocol::uploadHeldLines()
{
    auto at = m_held.begin();
    while (at != m_held.end()) {
        QByteArray bytes = at->line.bytes();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        QString line = platform::toUnicode(bytes, platform::CodePage::Cp1251);
        const LineUpload result = uploadLine(line);
        if (result == LineUpload::Stopped)
            return;
        if (result == LineUpload::Stored) {
            m_heldBytes -= at->line.size();
            at = m_held.erase(at);
            continue;
        }
        m_heldBytes -= at->line.size();
        at->line = lineReadBack(line);
        m_heldBytes += at->line.size();
        ++at;
    }
}

// Lines a failed upload left in the file of an earlier day go into their own day
// tables; files holding only marker lines are left as they are.
void CProtocol::uploadEarlierDays()
{
    // A day's file, or the fresh one made beside it where its name held a file not
    // the account's own.
    static const QRegularExpression kDayFile(QStringLiteral("^\\d{8}(-[0-9A-Za-z]{6})?\\.log$"));
    const QString currentDay = DailyFileName().left(8);
    for (const QString& name : platform::listFolder(m_cfg.logPath, QStringLiteral("*.log"))) {
        if (!kDayFile.match(name).hasMatch() || name.left(8) >= currentDay)
            continue;
        if (uploadFile(m_cfg.logPath + name) == UploadEnd::Stopped)
            return;
    }
}

CProtocol::UploadEnd CProtocol::uploadFile(const QString& path)
{
    bool readable = false;
    QStringList lines = readLines(path, readable);
    if (!readable)
        return UploadEnd::Done;
    bool kept = false;
    const UploadEnd end = uploadLines(lines, kept);
    if (end == UploadEnd::Stopped || kept) {
        // The file holds exactly what is still to go: when it cannot be written
        // (a full disk) the rest is held in memory instead and the file goes, so
        // no line reaches the day tables twice.
        if (!writeLines(path, lines)) {
            const QString fileName = QFileInfo(path).fileName();
            for (const QString& line : lines)
                hold(fileName, lineReadBack(line));
            QFile::remove(path);
        }
    } else {
        QFile::remove(path);
    }
    return end;
}

CProtocol::UploadEnd CProtocol::uploadLines(QStringList& lines, bool& kept)
{
    qsizetype at = 0;
    while (at < lines.size()) {
        switch (uploadLine(lines[at])) {
        case LineUpload::Stored:
            lines.removeAt(at);
            break;
        case LineUpload::Marked:
            kept = true;
            ++at;
            break;
        case LineUpload::Stopped:
            return UploadEnd::Stopped;
        }
    }
    return UploadEnd::Done;
}

CProtocol::LineUpload CProtocol::uploadLine(QString& text)
{
    const ParsedJournalLine line = parseJournalLine(text);
    if (!line.uploadable()) {
        if (!line.marker)
            text = markJournalLine(text, line.reason);
        return LineUpload::Marked;
    }
    const QString table = dayTableOfUtcTime(line.utcTime);
    try {
        m_query.close();
        m_query.setSql(journalCreateTableSql(table));
        m_query.execSql();
    } catch (const std::exception&) {
        return LineUpload::Stopped;
    }
    m_work = journalInsertSql(table, line, m_moduleId, [this](const QString& t) { return m_connection.escapeString(t); });
    try {
        m_query.close();
        m_query.setSql(m_work);
        m_query.execSql();
        return LineUpload::Stored;
    } catch (const DbError& e) {
        if (isConnectionFailure(e.code()))
            return LineUpload::Stopped;
        // This line cannot be stored; it stays marked and the others go on.
        m_work = QStringLiteral("Ошибка '%1' с кодом %2").arg(e.message(), QString::number(e.code()));
        text = markJournalLine(text, m_work);
        return LineUpload::Marked;
    }
}

} // namespace workstation
