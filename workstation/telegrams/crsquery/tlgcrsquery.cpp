/*
 * Stores a request to the switching centre as an outgoing telegram row and then has the exchange
 * write its file. The normalizers turn the channel/sector and number fields into fixed-width digit
 * strings. `BuildCRSQueryText` assembles the text along with the position and length of its query
 * line. `InsertCRSQueryTlg` takes the next day number, inserts the row through `m_query` and reads
 * back its id. Every database failure goes through `failed()`, which journals and shows one
 * message and returns 0.
 */
#include "workstation/telegrams/crsquery/tlgcrsquery.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/telegrams/headline/tlgheadline.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgsql.h"

#include <cstdio>

namespace workstation {

namespace {

// The moduli cap the digits: six for the index, two for the sector and four for the number.
constexpr int kIndexModulus = 1000000;
constexpr int kSectorModulus = 100;
constexpr int kNumberModulus = 10000;
constexpr int kServiceTransType = 2; // urgent: the file is sent before ordinary ones
const QString kDbWriteError = QStringLiteral("Ошибка записи в БД телеграмм");

} // namespace

// The list is built on the first call and shared by every later one.
const QStringList& CRSQueryTypes()
{
    static const QStringList types{QStringLiteral("КОП ВХ"), QStringLiteral("КОП ИСХ"), QStringLiteral("ЖРН ВХ"),
                                   QStringLiteral("ЖРН ИСХ")};
    return types;
}

QString NormalizeIndexSector(const QString& text, bool forced)
{
    int index = 0;
    int sector = 0;
    // The index stops after six characters, so a seventh digit ends the reading.
    const int read = std::sscanf(text.toUtf8().constData(), "%6d/%d", &index, &sector);
    // `read` is -1 for empty text and 0 when the text does not start with a number; both clear the
    // field unless `forced`. For example, "12345/7" reads both parts and gives "012345/07".
    // "1234567/3" stops at the seventh digit, so read = 1 and the result is "123456/00".
    if (read <= 0 && !forced)
        return {};
    if (read < 1)
        index = 0;
    if (read < 2)
        sector = 0;
    // Negatives become zero: "-5/3" gives "000000/03".
    index = std::max(index, 0) % kIndexModulus;
    sector = std::max(sector, 0) % kSectorModulus;
    return QStringLiteral("%1/%2").arg(index, 6, 10, QLatin1Char('0')).arg(sector, 2, 10, QLatin1Char('0'));
}

QString NormalizeTlgNumber(const QString& text, bool forced)
{
    bool ok = false;
    // "12a" fails and counts as 0 when forced. "12345" gives "2345" and "-7" gives "0000".
    int number = text.trimmed().toInt(&ok);
    if (!ok && !forced)
        return {};
    if (!ok)
        number = 0;
    number = std::max(number, 0) % kNumberModulus;
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

CRSQueryText BuildCRSQueryText(int centreIndex, const QString& queryType, const QString& indexSector, const QString& number,
                               QDate date)
{
    const QString head
        = QStringLiteral("С") + QStringLiteral("%1").arg(centreIndex, 6, 10, QLatin1Char('0')) + QStringLiteral("<>");
    const QString line = queryType + QLatin1Char(' ') + indexSector + QLatin1Char(' ') + number + QLatin1Char(' ')
        + date.toString(QStringLiteral("dd.MM"));
    // `textPos` is the 1-based position of the query line, just after the head. With the
    // 9-character head above it is 10.
    return {head + line + QStringLiteral("<>НННН  <>"), int(head.size()) + 1, int(line.size())};
}

// `m_query` binds to the connection inside `m_s`, which is declared first and so is initialised
// before it.
TlgCRSQuery::TlgCRSQuery(CRSQueryServices services)
    : m_s(std::move(services))
    , m_query(&m_s.tlg)
{
}

int TlgCRSQuery::failed()
{
    m_s.journal.Record(kRecordError, kDbWriteError);
    m_s.ui.messageBox(kApplicationTitle, kDbWriteError, platform::MsgIcon::None, platform::MsgOk);
    // Always 0, the failure value of both public methods.
    return 0;
}

int TlgCRSQuery::InsertCRSQueryTlg(int centreIndex, const QString& queryType, const QString& indexSector, const QString& number,
                                   QDate date)
{
    m_s.exchange.ScanOutTlgFiles();
    const CRSQueryText q = BuildCRSQueryText(centreIndex, queryType, indexSector, number, date);
    const QString os = QString::number(m_s.depart);
    const QString tws = QString::number(m_s.number);
    // The office's day and count of every outgoing telegram, the entry form's as well.
    const QString daySql = NextOutNumberSql(m_s.exchange.MainDatabase(), m_s.depart, m_s.number);
    // No row at all counts as a failure, just like an error.
    if (DbExecSQL(&m_query, daySql, 1, 1) != 0 || m_query.isEmpty())
        return failed();
    m_query.first();
    // The next day number is the maximum plus 1: a maximum of 17 gives 18.
    const int dayNumber = DbGetInt(&m_query, QStringLiteral("max_DayNumber")) + 1;
    // Without an operator source, the row gets a default `TlgOperator`.
    const TlgOperator op = m_s.oper ? m_s.oper() : TlgOperator{};
    const QString insert = QStringLiteral("insert into tlg set tws=") + tws + QStringLiteral(",os=") + os
        + QStringLiteral(",DATETIME = now(),direct = 0,OUT_NUMBER =") + QString::number(dayNumber)
        + QStringLiteral(",CATEGORY = 0,OPER_ID = ") + QString::number(op.id) + QStringLiteral(",OPER_DT = ")
        + OperDtLiteral(op.operDt) + QStringLiteral(",OPERNAME = ") + SqlCp1251Literal(op.name)
        + QStringLiteral(",T_VTLG = 0,trans_type = ") + QString::number(kServiceTransType) + QStringLiteral(",text = ")
        + ToSqlHexText(q.text) + QStringLiteral(",status = -1,TEXT_POS  =") + QString::number(q.textPos)
        + QStringLiteral(",TEXT_LEN  =") + QString::number(q.textLen);
    if (DbExecSQL(&m_query, insert, 0, 1) != 0)
        return failed();
    // `last_insert_id()` reports the session's last insert, so it must follow the insert on the
    // same query's connection.
    if (DbExecSQL(&m_query, QStringLiteral("select last_insert_id() as last_id"), 1, 1) != 0 || m_query.isEmpty())
        return failed();
    m_query.first();
    return DbGetInt(&m_query, QStringLiteral("last_id"));
}

int TlgCRSQuery::Execute(int centreIndex, const QString& queryType, const QString& indexSector, const QString& number, QDate date)
{
    // Forced normalizing turns unreadable fields into zeros, for example "000000/00" and "0000",
    // rather than empty text.
    const int id = InsertCRSQueryTlg(centreIndex, queryType, NormalizeIndexSector(indexSector, true),
                                     NormalizeTlgNumber(number, true), date);
    // The file is written only for a positive id. On failure, 0 is returned with no file.
    if (id > 0)
        m_s.exchange.WriteTlgFile(id);
    return id;
}

} // namespace workstation
