#include "workstation/telegrams/exchange/tlgexchange.h"
#include "workstation/core/db/officetime.h"

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/telegrams/exchange/tlgfiles.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgsql.h"

#include "platform/crashpoint.h"

#include <QDir>
#include <QFile>

#include <tuple>
#include <utility>

namespace workstation {

namespace {

constexpr int kSecondsPerHour = 3600;
constexpr int kTransferKindUrgent = 2;
constexpr int kNoOutForm = 13;
// Where a received file waits from its claim until its row is written (and while
// its ARC name is taken): a dot-name the scans skip.
const QString kClaimSuffix = QStringLiteral(".import");

// The mark the link program gives a received telegram it cannot take.
const QString kSetAsideSuffix = QStringLiteral(".brk");

QString idText(int id)
{
    return QString::number(id);
}

} // namespace

QDateTime OfficeTime(const QDateTime& localNow, int correctTimeTZ)
{
    return localNow.addSecs(-qint64(correctTimeTZ) * kSecondsPerHour);
}

TlgFileExchange::TlgFileExchange(DbConnection& main, DbConnection& tlg, WorkJournal& journal, TlgExchangeHost& host,
                                 const platform::Clock& clock, platform::UiService& ui)
    : m_main(main)
    , m_tlg(tlg)
    , m_journal(journal)
    , m_host(host)
    , m_clock(clock)
    , m_ui(ui)
    , m_mainQuery(&main)
    , m_inputQuery(&tlg)
    , m_tlgQuery(&tlg)
{
}

QString TlgFileExchange::OutRoot() const
{
    return m_config.rootDir + QLatin1Char('/') + m_config.outputDir + QLatin1Char('/');
}

const QString& TlgFileExchange::MainDatabase() const
{
    return m_main.database();
}

QString TlgFileExchange::InRoot() const
{
    return m_config.rootDir + QLatin1Char('/') + m_config.inputDir + QLatin1Char('/');
}

QString TlgFileExchange::DayFolderName() const
{
    return OfficeTime(m_clock.now(), m_config.correctTimeTZ).toString(QStringLiteral("MMdd"));
}

void TlgFileExchange::message(const QString& text) const
{
    m_ui.messageBox(m_config.messageCaption, text, platform::MsgIcon::None, platform::MsgOk);
}

void TlgFileExchange::journalAndMessage(const QString& text) const
{
    m_journal.Record(kRecordError, text);
    message(text);
}

int TlgFileExchange::GetTransType(const QString& marks)
{
    if (DbExecSQL(&m_tlgQuery, QStringLiteral("select * from grade order by LENGTH(name) desc"), 1, 1) != 0)
        return 0;
    QString rest = marks;
    int kind = 1;
    for (int row = 0; row < m_tlgQuery.recordCount(); ++row) {
        m_tlgQuery.setRecNo(row + 1);
        const QString name = DbGetString(&m_tlgQuery, QStringLiteral("name"));
        if (name.isEmpty())
            continue;
        const int at = rest.indexOf(name);
        if (at < 0)
            continue;
        // A shorter mark inside a longer one is not found again.
        rest.remove(at, name.size());
        kind = std::max(kind, DbGetInt(&m_tlgQuery, QStringLiteral("trans_type")));
    }
    return kind;
}

QString TlgFileExchange::OutFileName(const QString& monthDay, int outNumber, const QString& text, int soPos, int soLen,
                                     int transType)
{
    // A row without a marks section (the service query) keeps its kind in trans_type.
    const int kind = soLen > 0 ? GetTransType(text.mid(std::max(soPos, 1) - 1, soLen)) : transType;
    return monthDay + (kind == kTransferKindUrgent ? QStringLiteral("Q") : QStringLiteral("U"))
        + QStringLiteral("%1").arg(outNumber, 3, 10, QLatin1Char('0'));
}

void TlgFileExchange::WriteTlgFile(int tlgId)
{
    const QString id = idText(tlgId);
    // A file written again keeps the day it was first named by.
    const QString sql = QStringLiteral("select out_number, SO_POS, SO_LEN, text, trans_type, ifnull(file_day, ")
        + OfficeMonthDaySql(OfficeTimeSql(QStringLiteral("DATETIME"), MainDatabase()))
        + QStringLiteral(") as month_day from tlg where id =") + id;
    if (DbExecSQL(&m_tlgQuery, sql, 1, 1) != 0) {
        journalAndMessage(QStringLiteral("Ошибка выборки ТЛГ с ID=") + id + QStringLiteral(" при сохранении файла ТЛГ"));
        return;
    }
    if (m_tlgQuery.isEmpty()) {
        journalAndMessage(QStringLiteral("Ошибка. Не найдена ТЛГ с ID=") + id + QStringLiteral(" при сохранении файла ТЛГ"));
        return;
    }
    m_tlgQuery.first();
    const int outNumber = DbGetInt(&m_tlgQuery, QStringLiteral("out_number"));
    const int soPos = DbGetInt(&m_tlgQuery, QStringLiteral("SO_POS"));
    const int soLen = DbGetInt(&m_tlgQuery, QStringLiteral("SO_LEN"));
    const int transType = DbGetInt(&m_tlgQuery, QStringLiteral("trans_type"));
    const QString text = DbGetString(&m_tlgQuery, QStringLiteral("text"));
    // The office's day of the row names the file, as the list window's cancel looks it up:
    // the day its number was counted in.
    const QString monthDay = DbGetString(&m_tlgQuery, QStringLiteral("month_day"));
    if (monthDay.isEmpty() || monthDay == QLatin1String("0000")) {
        journalAndMessage(QStringLiteral("Ошибка определения даты для формирования файла телеграммы"));
        return;
    }
    const QString folder = OutRoot();
    if (!QDir().mkpath(folder)) {
        journalAndMessage(QStringLiteral("Ошибка сохранения файла телеграммы.Не найден и не создан каталог ") + folder);
        return;
    }
    const QString name = OutFileName(monthDay, outNumber, text, soPos, soLen, transType);
    if (!SaveTlgFile(m_ui, platform::fromUnicode(text, platform::CodePage::Cp1251), folder + name)) {
        journalAndMessage(QStringLiteral("Ошибка сохранения файла телеграммы"));
        return;
    }
    // The file's day stays with the row: the answers come under the file's name.
    if (DbExecSQL(&m_tlgQuery,
                  QStringLiteral("update tlg set file_day = ") + SqlCp1251Literal(monthDay)
                      + QStringLiteral(", DATETIME = DATETIME where id = ") + id,
                  0, 1)
        != 0)
        m_journal.Record(kRecordError,
                         QStringLiteral("День файла ТЛГ с ID=") + id + QStringLiteral(" не записан: ")
                             + DbLastError(&m_tlgQuery));
    // Queued only once the file is there: a row at 0 always has its file.
    if (DbExecSQL(&m_tlgQuery, TlgQueueStatement(tlgId), 0, 1) != 0)
        journalAndMessage(QStringLiteral("Ошибка записи времени передачи в ТЛГ с ID=") + id);
    m_host.RefreshTlgList();
}

void TlgFileExchange::ScanOutTlgFiles()
{
    const QString root = OutRoot();
    if (!m_outSwept) {
        m_outSwept = true;
        for (const QString& name : platform::sweepUnheldFiles(root).unproven)
            m_journal.Record(kRecordError, QStringLiteral("Остаток прерванной записи не удален: ") + root + name);
    }
    if (m_config.scanAllDirs) {
        ScanOutTlgDir(root, true);
        return;
    }
    // A link in the day folder's place is passed over (the root's scan tells it).
    if (const QString day = root + DayFolderName(); IsRealFolder(day))
        ScanOutTlgDir(day + QLatin1Char('/'), true);
    // The distortion and unreadable marks stay in the root of the tree.
    ScanOutTlgDir(root, false);
}

QStringList TlgFileExchange::listExchangeFolder(const QString& folder)
{
    QList<platform::PassedOver> passedOver;
    const QStringList names = platform::listFolder(folder, QStringLiteral("*"), platform::EntryKind::Both, &passedOver);
    // Dot-names are the programs' own work files.
    passedOver.removeIf([](const platform::PassedOver& entry) { return entry.name.startsWith(u'.'); });
    for (const platform::PassedOver& entry : m_passedOver[folder].fresh(passedOver))
        m_journal.Record(kRecordError,
                         QStringLiteral("Файл обмена телеграммами '") + folder + entry.name + QStringLiteral("' пропущен: ")
                             + entry.refusal.russianText());
    return names;
}

void TlgFileExchange::ScanOutTlgDir(const QString& folder, bool intoSubfolders)
{
    for (const QString& name : listExchangeFolder(folder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = folder + name;
        if (IsRealFolder(path)) {
            if (intoSubfolders)
                ScanOutTlgDir(path + QLatin1Char('/'), true);
            continue;
        }
        if (!IsRegularFile(path) || SplitTlgFileName(name).extension.isEmpty() || IsArcName(name))
            continue;
        const QString upper = name.toUpper();
        if (m_seenOutNames.contains(upper))
            continue;
        m_seenOutNames.insert(upper);
        if (ApplyOutTlgFileState(path) != tlgstatus::kSent)
            continue;
        if (const platform::RenameOutcome renamed = platform::renameNoReplace(path, folder + kArcPrefix + name); !renamed)
            message(QStringLiteral("!!! Ошибка переименования файла исх. телеграммы '") + path + QStringLiteral("': ")
                    + renamed.reason());
        m_seenOutNames.remove(upper);
        return;
    }
}

int TlgFileExchange::ApplyOutTlgFileState(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    if (IsArcName(fileName))
        return 0;
    const TlgFileName n = SplitTlgFileName(fileName);
    constexpr int kMaxOutNumberDigits = 9;
    if (!IsDigitsOnly(n.number) || !IsDigitsOnly(n.date) || n.number.size() > kMaxOutNumberDigits)
        return kNoOutForm;
    const std::optional<int> status = StatusOfOutExtension(n.extension);
    const std::optional<QString> database = SqlIdentifier(m_config.tlgDatabase);
    if (!status || !database)
        return -1;
    const QString outNumber = QString::number(n.number.toInt());
    QString sql = QStringLiteral("update ") + *database + QStringLiteral(".tlg  set status = ") + QString::number(*status);
    if (*status == tlgstatus::kSent)
        sql += QStringLiteral(",DAY_NUMBER = '") + n.extension + QStringLiteral("',DATETIME_SEND = now()");
    // The row whose file had this name: its file's day as kept when the file was
    // written, which a later change of the office's offset does not move; a row
    // written before the day was kept, by the office's day of its stored time. Only
    // this workplace's outgoing rows, and of several matches only the newest.
    const QString day = QLatin1Char('\'') + n.date + QLatin1Char('\'');
    sql += QStringLiteral(",DATETIME = DATETIME where (file_day = ") + day + QStringLiteral(" or (file_day is null and ")
        + OfficeMonthDaySql(OfficeTimeSql(QStringLiteral("DATETIME"))) + QStringLiteral(" = ") + day
        + QStringLiteral(")) and OUT_NUMBER = ") + outNumber
        + QStringLiteral(" and (DAY_NUMBER <= 0 or DAY_NUMBER is null) and os = ") + QString::number(m_config.depart)
        + QStringLiteral(" and tws = ") + QString::number(m_config.number)
        + QStringLiteral(" and direct = 0 order by file_day is null, id desc limit 1");
    if (DbExecSQL(&m_mainQuery, sql, 0, 1) != 0) {
        message(QStringLiteral("!!! Ошибка обновления БД телеграмм !!!\nDATE       = ") + n.date
                + QStringLiteral("\nOUT_NUMBER = ") + n.number + QStringLiteral("\n\nDAY_NUMBER = ") + n.extension);
        return -1;
    }
    if (*status == tlgstatus::kSent)
        m_host.SetExchangeStatus(QStringLiteral("ИСХ ТЛГ сут.N=") + n.number + QStringLiteral(" исх.N=") + n.extension);
    m_host.RefreshTlgList();
    return *status;
}

int TlgFileExchange::ScanInTlgFiles()
{
    if (!m_scanInAllowed)
        return 0;
    QString folder = InRoot();
    const bool recover = !std::exchange(m_claimsRecovered, true);
    if (m_config.scanAllDirs)
        return ScanInTlgDir(folder, recover);
    // Never through a link in the day folder's place: no claim or append there.
    folder += DayFolderName();
    if (!IsRealFolder(folder)) {
        if (platform::entryExists(folder))
            listExchangeFolder(InRoot());
        return 0;
    }
    return ScanInTlgDir(folder + QLatin1Char('/'), recover);
}

int TlgFileExchange::ScanInTlgDir(const QString& folder, bool recover)
{
    // What a killed run claimed and did not finish, once a run, before anything new.
    if (recover)
        recoverClaims(folder);
    for (const QString& name : listExchangeFolder(folder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = folder + name;
        if (IsRealFolder(path)) {
            ScanInTlgDir(path + QLatin1Char('/'), recover);
            continue;
        }
        if (!IsRegularFile(path) || SplitTlgFileName(name).extension.isEmpty() || IsArcName(name))
            continue;
        int id = 0;
        if (ImportInTlgFile(path, id))
            return id;
    }
    return 0;
}

void TlgFileExchange::SetAsideInTlgFile(const QString& path)
{
    if (m_refusedInPaths.contains(path))
        return;
    QString aside = path + kSetAsideSuffix;
    for (int n = 1; PathExists(aside); ++n)
        aside = path + QLatin1Char('.') + QString::number(n) + kSetAsideSuffix;
    const QString size
        = QStringLiteral("Файл вх. телеграммы '%1' больше %2 КБ и не принят").arg(path).arg(kMaxTlgFileSize / 1024);
    const platform::RenameOutcome renamed = platform::renameNoReplace(path, aside);
    if (renamed) {
        journalAndMessage(size + QStringLiteral(": отложен как '") + aside + QLatin1Char('\''));
        return;
    }
    // Left where it is: each check would find it again.
    m_refusedInPaths.insert(path);
    journalAndMessage(size + QStringLiteral(", отложить его не удалось: ") + renamed.reason());
}

bool TlgFileExchange::ImportInTlgFile(const QString& path, int& id)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    if (IsArcName(fileName))
        return false;
    const TlgFileName n = SplitTlgFileName(fileName);
    constexpr int kMaxNumberDigits = 9;
    if (!IsDigitsOnly(n.number) || !IsDigitsOnly(n.extension) || n.extension.size() > kMaxNumberDigits)
        return false;
    if (info.size() > kMaxTlgFileSize) {
        SetAsideInTlgFile(path);
        return false;
    }
    QByteArray bytes;
    if (!LoadTlgFile(m_ui, path, bytes)) {
        message(QStringLiteral("!!! Ошибка загрузки файла телеграммы !!!\nFullFileName= ") + path);
        return false;
    }
    if (!SqlIdentifier(m_config.tlgDatabase))
        return false;

    // Claimed before the insert, so that a file is never stored twice: under a
    // dot-name the scans skip, which takes its ARC name (or is appended to the
    // file there) only once its row is written. A run killed between leaves the
    // claim, and the next run's first scan finishes it (recoverClaims).
    const QString claimed = info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + fileName + kClaimSuffix;
    if (const platform::RenameOutcome renamed = platform::renameNoReplace(path, claimed); !renamed) {
        message(QStringLiteral("!!! Ошибка переименования файла вх. телеграммы '") + path + QStringLiteral("': ")
                + renamed.reason());
        return false;
    }
    platform::crashPoint("received-file-claimed");
    return storeClaimed(claimed, path, bytes, false, id);
}

int TlgFileExchange::receivedRowOf(const QString& claimed, int channelNumber, const QByteArray& bytes)
{
    const std::optional<QString> database = SqlIdentifier(m_config.tlgDatabase);
    // Its row, were it written, came after the link program wrote the file (the
    // claim keeps its time), on that day: a channel number is the day's, so the
    // same number and text on another day is another telegram. An hour before
    // allows for the server's clock against this computer's; the day keeps the
    // look an index range.
    constexpr qint64 kServerClockAllowance = 3600;
    const QDateTime written = QFileInfo(claimed).lastModified();
    const QDateTime from
        = (written.isValid() && written < m_clock.now() ? written : m_clock.now()).addSecs(-kServerClockAllowance);
    const QString sql = QStringLiteral("select id from ") + *database + QStringLiteral(".tlg where ")
        + SqlFromDay(QStringLiteral("DATETIME"), from.date()) + QStringLiteral(" and direct = 1 and tws = ")
        + QString::number(m_config.number) + QStringLiteral(" and os = ") + QString::number(m_config.depart)
        + QStringLiteral(" and DAY_NUMBER = ") + QString::number(channelNumber) + QStringLiteral(" and cast(text as binary) = ")
        + ToSqlHex(ReceivedTextToCp1251(bytes)) + QStringLiteral(" order by id limit 1");
    if (DbExecSQL(&m_inputQuery, sql, 1, 1) != 0)
        return -1;
    if (m_inputQuery.isEmpty())
        return 0;
    m_inputQuery.first();
    return DbGetInt(&m_inputQuery, QStringLiteral("id"));
}

bool TlgFileExchange::storeClaimed(const QString& claimed, const QString& path, const QByteArray& bytes, bool recovering, int& id)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString arcPath = QFileInfo(path).absolutePath() + QLatin1Char('/') + kArcPrefix + fileName;
    const TlgFileName n = SplitTlgFileName(fileName);
    const std::optional<QString> database = SqlIdentifier(m_config.tlgDatabase);
    id = 0;
    // A telegram whose row is already there (the same channel number and text) is
    // not written twice: a run killed after its insert, or the centre's repetition
    // of a telegram taken before.
    const int existing = receivedRowOf(claimed, n.extension.toInt(), bytes);
    if (existing > 0) {
        m_journal.Record(
            kRecordMessage,
            (recovering
                 ? QStringLiteral("Вх. телеграмма '") + claimed + QStringLiteral("', взятая до останова, уже записана в БД (ID=")
                 : QStringLiteral("Повтор вх. телеграммы '") + path + QStringLiteral("' не записан: она уже в БД (ID="))
                + idText(existing) + QLatin1Char(')'));
    } else {
        const TlgOperator op = m_host.Operator();
        const QString sql = QStringLiteral("insert into ") + *database + QStringLiteral(".tlg  set tws=")
            + QString::number(m_config.number) + QStringLiteral(",os=") + QString::number(m_config.depart)
            + QStringLiteral(",DATETIME = now(),direct = 1,DAY_NUMBER =") + QString::number(n.extension.toInt())
            + QStringLiteral(",CATEGORY = 0,OPER_ID = ") + QString::number(op.id) + QStringLiteral(",OPER_DT = ")
            + OperDtLiteral(op.operDt) + QStringLiteral(",OPERNAME = ") + SqlCp1251Literal(op.name) + QStringLiteral(",text = ")
            + ToSqlHex(ReceivedTextToCp1251(bytes)) + QStringLiteral(",status = 1");
        if (existing < 0 || DbExecSQL(&m_inputQuery, sql, 0, 1) != 0) {
            // Back in the queue for the next scan; a claim being recovered stays one.
            if (!recovering) {
                if (const platform::RenameOutcome back = platform::renameNoReplace(claimed, path); !back)
                    m_journal.Record(kRecordError,
                                     QStringLiteral("!!! Ошибка переименования файла вх. телеграммы '") + claimed
                                         + QStringLiteral("': ") + back.reason());
            }
            message(QStringLiteral("!!! Ошибка обновления БД телеграмм !!!\n сут. номер=") + n.number
                    + QStringLiteral(" исх.номер=") + n.extension);
            return false;
        }
        platform::crashPoint("received-row-written");
        if (recovering)
            m_journal.Record(kRecordMessage,
                             QStringLiteral("Вх. телеграмма '") + claimed
                                 + QStringLiteral("', взятая до останова, записана в БД"));
    }

    archiveClaimed(claimed, path, arcPath, bytes);
    if (existing > 0)
        return false;
    if (DbExecSQL(&m_inputQuery, QStringLiteral("select last_insert_id() as last_id"), 1, 1) != 0) {
        message(QStringLiteral("Телеграмма получнена и записана в БД,\nно не удалось получить её ID"));
        return true;
    }
    m_inputQuery.first();
    id = DbGetInt(&m_inputQuery, QStringLiteral("last_id"));
    m_host.SetExchangeStatus(QStringLiteral("ВХОД ТЛГ сут.N=") + n.number + QStringLiteral(" исх.N=") + n.extension);
    m_host.RefreshTlgList();
    return true;
}

void TlgFileExchange::archiveClaimed(const QString& claimed, const QString& path, const QString& arcPath, const QByteArray& bytes)
{
    // Under its ARC name where that is free; a name taken keeps both (the rename never replaces).
    const platform::RenameOutcome named = platform::renameNoReplace(claimed, arcPath);
    if (named)
        return;
    if (!named.targetExists()) {
        message(QStringLiteral("!!! Ошибка переименования файла вх. телеграммы '") + claimed + QStringLiteral("': ")
                + named.reason());
        return;
    }
    // The same bytes are there already: the repetition adds nothing to the archive.
    QByteArray archived;
    if (IsRegularFile(arcPath) && LoadTlgFile(m_ui, arcPath, archived) && archived == bytes) {
        (void)platform::removeRegularFile(claimed);
        return;
    }
    message(QStringLiteral("!!! Файл вх. телеграммы '") + path + QStringLiteral("' будет дописан к '") + arcPath
            + QLatin1Char('\''));
    if (const platform::Outcome appended = AppendAsLine(arcPath, bytes))
        (void)platform::removeRegularFile(claimed);
    else
        message(QStringLiteral("!!! Файл вх. телеграммы '") + claimed + QStringLiteral("' оставлен: ")
                + appended.text(QStringLiteral("не удалось дописать его к файлу"), arcPath));
}

void TlgFileExchange::recoverClaims(const QString& folder)
{
    for (const QString& name : platform::listFolder(folder, QLatin1Char('.') + QStringLiteral("*") + kClaimSuffix)) {
        const QString fileName = name.mid(1, name.size() - 1 - kClaimSuffix.size());
        const TlgFileName n = SplitTlgFileName(fileName);
        if (fileName.isEmpty() || IsArcName(fileName) || !IsDigitsOnly(n.number) || !IsDigitsOnly(n.extension)
            || n.extension.isEmpty())
            continue;
        const QString claimed = folder + name;
        QByteArray bytes;
        if (!IsRegularFile(claimed) || !LoadTlgFile(m_ui, claimed, bytes))
            continue;
        int id = 0;
        std::ignore = storeClaimed(claimed, folder + fileName, bytes, true, id);
    }
}

} // namespace workstation
