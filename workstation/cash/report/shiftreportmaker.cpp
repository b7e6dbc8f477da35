/*
 * Builds the shift report documents as text and keeps the table that groups their rows in step.
 * SyncDetailList compares `detail_list` with the pay types that take money and rebuilds it on any
 * mismatch or failed count. ShiftNumbers lists one day's shifts for the configured workplace from
 * `report_mc12`. MakeDocument builds a fresh shift object for the chosen day and number, loads the
 * figures that document needs, then drives a loader and a string saver through CReportEntity and
 * decodes the saver's 1251 bytes. SaveReportText stands apart: it normalises line ends and writes
 * 1251 bytes through a replacing write.
 */
#include "workstation/cash/report/shiftreportmaker.h"

#include "platform/codepage.h"
#include "platform/replacingfile.h"
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/report/reportloaders.h"
#include "workstation/cash/report/textsavers.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QFile>

#include <memory>

namespace workstation {

namespace {

const QString kDetailCountSql = QStringLiteral("select count(*) as detail_list_count from detail_list where code is not null");
// Only the two counts are compared, so tables with equal counts but different codes are left as
// they are.
const QString kPayTypeCountSql
    = QStringLiteral("select count(*) as paytypes_count from paytypes where code is not null and receive>0");
// The rebuild takes the short name, or the full name when the short one is empty, and gives every
// row show_expand_nominal 0, which is what resets the groupings.
const QString kRecreateSql = QStringLiteral(
    "drop table if exists detail_list;create table detail_list (   code int(10) unsigned,   short_name char(18),   "
    "show_expand_nominal tinyint default '0',   primary key (code),   unique code (code));insert into detail_list "
    "(code,short_name) select paytypes.code, if(LENGTH(paytypes.short_name)>0, paytypes.short_name, paytypes.name) from "
    "paytypes where receive>0;");

} // namespace

const QString ShiftReportMaker::kDetailListSql = QStringLiteral("select * from detail_list where code is not null");

ShiftReportMaker::ShiftReportMaker(DbConnection& connection, CashSubsystem& cash)
    : m_connection(connection)
    , m_cash(cash)
{
}

// A failed or unreadable count on either side counts as a mismatch: for example, 7 rows in
// `detail_list` against 8 paying types triggers the rebuild.
bool ShiftReportMaker::SyncDetailList()
{
    DbQuery query(&m_connection);
    int detailError = 0;
    int details = 0;
    // When this count fails, detailError is set to 1, which forces the rebuild whatever the second
    // count gives.
    if (DbExecSQL(&query, kDetailCountSql, 1, 0) == 0)
        details = DbGetInt(&query, QStringLiteral("detail_list_count"), &detailError);
    else
        detailError = 1;
    int typesError = 0;
    // When no rebuild runs, this status is the return value: if the pay type count fails, types
    // stays 0 and typesError stays 0, so an empty `detail_list` skips the rebuild and false is
    // returned.
    int result = DbExecSQL(&query, kPayTypeCountSql, 1, 0);
    const int types = result == 0 ? DbGetInt(&query, QStringLiteral("paytypes_count"), &typesError) : 0;
    if (detailError != 0 || typesError != 0 || details != types) {
        // Each statement of the text runs on its own; the last one decides.
        result = 0;
        for (const QString& statement : splitSqlText(kRecreateSql).ended)
            result = DbExecSQL(&query, statement, 0, 0);
    }
    return result == 0;
}

std::optional<QStringList> ShiftReportMaker::ShiftNumbers(const QDate& day)
{
    const WorkstationSettings& s = m_cash.Context().settings.Settings();
    DbQuery query(&m_connection);
    // The register's own shifts: the documents are made of its payments. With none
    // identified, every register's, as the documents then take.
    const int cashId = m_cash.Shift().CashId();
    const QString registerShifts
        = cashId == 0 ? QString() : QStringLiteral(" and report_mc12.cash_id =") + QString::number(cashId);
    const QString sql = QStringLiteral("SELECT smena_number FROM report_mc12  where report_mc12.depart =")
        + QString::number(s.workPlaceDepart) + QStringLiteral(" and   report_mc12.number =") + QString::number(s.workPlaceNumber)
        + registerShifts + QStringLiteral(" and ") + SqlDayRange(QStringLiteral("smena_date"), day)
        + QStringLiteral(" ORDER BY smena_number ASC ");
    // A failed statement gives nullopt, while a day with no shifts gives an empty list, so callers
    // can tell the two apart.
    if (DbExecSQL(&query, sql, 1, 0) != 0)
        return std::nullopt;
    QStringList numbers;
    for (query.first(); !query.eof(); query.next())
        numbers << query.value(QStringLiteral("smena_number"));
    return numbers;
}

// The date and number are set after Init and before the loader is built, because each loader makes
// its statements in its constructor from the shift as it stands then.
QString ShiftReportMaker::MakeDocument(ShiftDocument document, const QDate& day, int shiftNumber)
{
    ILogger* logger = &m_cash.Logger();
    CWorksmenaInit init(logger, m_cash.Record(), m_cash.Context());
    CWorkcash workcash(m_cash.Shift().CashId(), logger, nullptr, m_cash.Context(), m_cash.Status());
    CWorksmena shift(&init, nullptr, nullptr, &workcash, logger);
    shift.Init();
    shift.Smena().SMENA_DATE = day;
    shift.Smena().SMENA_NUMBER = shiftNumber;
    // Figures may be null; the figure loads are then skipped and the loader still runs against the
    // database.
    CWorksmenaManagerDatabase* figures = shift.Figures();
    std::unique_ptr<IReportLoader> loader;
    std::unique_ptr<CReportSaverToString> saver;
    switch (document) {
    case ShiftDocument::MC12:
        if (figures) {
            figures->LoadDataMC12();
            figures->LoadCashData();
        }
        loader = std::make_unique<CReportLoaderFromPayments_MC12>(&m_connection, &shift, logger);
        saver = std::make_unique<CReportSaverToString_MC12>(logger);
        break;
    case ShiftDocument::MC12Beznal:
        if (figures) {
            figures->LoadDataMC12beznal();
            figures->LoadCashData();
        }
        loader = std::make_unique<CReportLoaderFromPayments_MC12beznal>(&m_connection, &shift, logger);
        saver = std::make_unique<CReportSaverToString_MC12beznal>(logger);
        break;
    case ShiftDocument::Svod:
        if (figures) {
            figures->LoadDataForSvodSpav();
            figures->LoadCashData();
        }
        loader = std::make_unique<CReportLoaderFromPaymentsSvod>(&m_connection, &shift, logger);
        saver = std::make_unique<CReportSaverToStringSvod>(logger);
        break;
    // The KM-6 loads no figures; its saver takes the local clock because it prints the moment of
    // printing.
    case ShiftDocument::KM6:
        loader = std::make_unique<CReportLoaderKM6>(&m_connection, &shift, logger);
        saver = std::make_unique<CReportSaverToString_KM6>(m_cash.LocalClock(), logger);
        break;
    }
    CReportEntity(loader.get(), saver.get()).Run();
    // The savers build 1251 bytes, so the text is decoded from that code page.
    return platform::toUnicode(saver->GetText(), platform::CodePage::Cp1251);
}

// The first replace turns existing CR LF into LF so the second does not make CR CR LF: "a\nb\r\nc"
// becomes "a\r\nb\r\nc\r\n". Empty text stays empty and gets no line end.
platform::Outcome SaveReportText(const QString& path, const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!lines.isEmpty() && !lines.endsWith(QStringLiteral("\r\n")))
        lines += QStringLiteral("\r\n");
    return platform::replaceFile(path, platform::fromUnicode(lines, platform::CodePage::Cp1251));
}

} // namespace workstation
