// The statements the workstation composes, taken from the builders themselves and
// run on the demo schema: a column or table the schema lacks, or a builder that
// writes what the server cannot read, fails here. The builders of several
// subsystems meet here, beside the program that puts them together.
#include "testsupport/demodatabasetest.h"
#include "workstation/config/paytypes/paytypesql.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/maintenance/archive.h"
#include "workstation/payments/iccbalance.h"
#include "workstation/payments/inetstat.h"
#include "workstation/payments/payfieldscripts.h"
#include "workstation/payments/paymentinsert.h"
#include "workstation/payments/paymentslistsql.h"
#include "workstation/payments/payrowactions.h"
#include "workstation/telegrams/dictionaries/tlgdictionaries.h"
#include "workstation/telegrams/entry/tlgaddresslookup.h"
#include "workstation/telegrams/headline/tlgheadline.h"
#include "workstation/telegrams/list/tlglist.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/stat/tlgstat.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using namespace workstation;

// Every statement text the workstation's builders produce is run on a private copy of a demo
// database; a failing statement is recorded with ADD_FAILURE and the loop goes on, so one run
// reports every bad statement rather than only the first.
class ComposedStatements : public testsupport::DemoDatabaseTest {
protected:
    // Runs each statement text on `database`, in order, split at its ';' as the
    // program splits it; the server's message on failure.
    void runAll(const QString& database, const QStringList& texts)
    {
        DbConnection connection;
        workstation::test::pointAtPrivateDb(connection, *s_db, database);
        for (const QString& text : texts) {
            // An empty text means a builder returned nothing; ASSERT_FALSE returns from runAll at
            // once, so the texts after it are not run.
            ASSERT_FALSE(text.isEmpty());
            SqlPieces pieces = splitSqlText(text);
            // splitSqlText yields the statements closed by ';' and an optional tail after the last
            // one; the tail runs only if it holds more than whitespace, so a text without a
            // closing ';' still runs while a trailing newline adds no empty statement.
            if (pieces.tail && !pieces.tail->trimmed().isEmpty())
                pieces.ended.push_back(*pieces.tail);
            for (const QString& sql : pieces.ended) {
                try {
                    connection.execute(sql);
                } catch (const DbError& e) {
                    // Both the server's message and the statement itself are printed, so the
                    // builder that wrote it can be found.
                    ADD_FAILURE() << e.message().toStdString() << "\n" << sql.toStdString();
                }
            }
        }
    }

    static QString escape(const QString& text)
    {
        QString escaped = text;
        return escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    }
};

// The demo's shift: workplace 1/1, operator 1, 12.01.2026, shift 1 of register 1.
const WorkplaceKey kWorkplace{1, 1};
// The shift's date is given as yyyyMMdd text; its last two members keep their defaults.
const ShiftSelection kShift{1, QStringLiteral("20260112"), {}, {}};

// The payment carries the demo shift's workplace, operator and register, and an attribute holding
// both a quote and a backslash, so the escape passed to BuildPaymentInsert is exercised on real
// text.
PaymentEntry demoPayment()
{
    PaymentEntry e;
    e.payTypeCode = 40;
    e.depart = 1;
    e.wpNumber = 1;
    e.operId = 1;
    e.operName = QStringLiteral("Иванова А.П.");
    e.operDt = QStringLiteral("20260112080000");
    e.cashSection = 1;
    e.clientType = 1;
    e.cashId = 1;
    e.factoryNumber = 106411;
    e.registrationNumber = 1234501;
    e.smenaNumber = 1;
    e.phoneEnabled = true;
    e.phone = QStringLiteral("9131234567");
    e.attributeEnabled = true;
    e.attribute = QStringLiteral("O'Brien \\ 1");
    e.nominalId = 1;
    return e;
}

TEST_F(ComposedStatements, PaymentsRunOnTheMainDatabase)
{
    PaytypeFields paytype;
    paytype.code = 9901;
    // The quotes in the name go through escape in both forms of PaytypeSaveSql below.
    paytype.name = QStringLiteral("Проверка 'схемы'");
    paytype.shortName = QStringLiteral("Проверка");
    paytype.cost = 1050;
    paytype.unit = 1;
    NominalFields nominal;
    nominal.code = 9901;
    nominal.nominal = 500;
    nominal.description = QStringLiteral("пять");
    // The bounds are text: one negative, one fractional.
    nominal.lower = QStringLiteral("-1");
    nominal.upper = QStringLiteral("10.5");
    // Builders with a flag or optional argument are called both ways, such as TotalsSql with a
    // table and with an empty one, and PaytypeSaveSql with true and false.
    QStringList statements{
        BuildPaymentInsert(demoPayment(), 40, 10000, 0, escape),
        CheckNumberUpdateSql(QStringLiteral("winzelk"), 17, 1, true),
        payslist::ListSql(kShift, kWorkplace),
        payslist::TotalsSql(kShift, kWorkplace, QStringLiteral("winzelk_icc")),
        payslist::TotalsSql(kShift, kWorkplace, QString()),
        payslist::kExportStatSql,
        IccBalanceSql(QStringLiteral("winzelk_icc"), 1),
        PayScriptBindingsSql(40),
        PaytypeSaveSql(paytype, true, escape),
        PaytypeSaveSql(paytype, false, escape),
        NominalInsertSql(nominal, escape),
        NominalsQuery(QStringLiteral("40")),
        AvailableSubTypesQuery(QStringLiteral("40")),
        SubTypesQuery(QStringLiteral("40")),
        kPaytypeListQuery,
        inetstat::TempTablesSql(),
        inetstat::InsertSql(QStringLiteral("payments"), 1, 1, QDate(2025, 10, 1), QDate(2025, 12, 1)),
        inetstat::SelectSql(),
        inetstat::BackupTablesSql(QStringLiteral("winzelk")),
    };
    // The renumbering statements are appended as a list of their own.
    statements += RenumberSignificanceStatements();
    // Last: the archive of the rows before a day long past moves nothing.
    statements += ArchiveRowsSql(QStringLiteral("payments"), QStringLiteral("payments_arch"), QStringLiteral("wp_depart"), 1,
                                 QStringLiteral("wp_number"), 1, QStringLiteral("oper_dt"), QStringLiteral("2000-01-01"));
    // The delete uses the same cutoff as the archive, so it too touches no rows and the demo data
    // stays as other tests expect it.
    statements += DeleteRowsSql(QStringLiteral("payments"), QStringLiteral("wp_depart"), 1, QStringLiteral("wp_number"), 1,
                                QStringLiteral("oper_dt"), QStringLiteral("2000-01-01"));
    runAll(QStringLiteral("winzelk"), statements);
}

TEST_F(ComposedStatements, TelegramsRunOnTheTelegramDatabase)
{
    TlgRowValues row;
    row.tws = 1;
    row.os = 1;
    row.outNumber = 7;
    row.categoryId = QStringLiteral("1");
    row.dIndex = QStringLiteral("170000");
    row.toOs = QStringLiteral("0");
    row.words = 5;
    row.summa = 1200;
    row.operId = 1;
    row.operDt = QStringLiteral("20260112080000");
    row.operName = QStringLiteral("Иванова А.П.");
    row.tClient = 1;
    row.tVtlg = 1;
    // The telegram text goes through ToSqlHexText rather than escape.
    row.fileTextHex = ToSqlHexText(QStringLiteral("ТВЕРЬ 170000 ИВАНОВУ"));
    // The copy differs only in newRow and editedTlgId, so TlgRowStatement builds its form for an
    // existing telegram as well as for a new one.
    TlgRowValues replaced = row;
    replaced.newRow = false;
    replaced.editedTlgId = 1;
    // The period text is built once and handed to TlgStatTariffedSql below.
    const QString period = TlgStatPeriodSql(QDate(2026, 1, 1), QDate(2026, 1, 31), QStringLiteral("winzelk"));
    // The telegram builders run on tlgdb, not on the main database used by the payments test.
    runAll(QStringLiteral("tlgdb"),
           {
               TlgRowStatement(row),
               TlgRowStatement(replaced),
               TlgQueueStatement(1),
               TlgCancelQueueStatement(1),
               TlgMarkSentStatement(1),
               TlgRefundStatement(1),
               TlgPaymentStatement(1, 1),
               TlgListSql(TlgShift{1, QStringLiteral("20260112"), {}, {}}, TlgListFilter{QStringLiteral("winzelk"), 1, 1}),
               NextOutNumberSql(QStringLiteral("winzelk"), 1, 1),
               ReadTariffSql(1, 1),
               ReadMTariffSql(1),
               HubRowsSql(1),
               AddressLookupSql(QStringLiteral("town_ind"), QStringLiteral("town"), QStringLiteral("Тв%")),
               AddressLookupSql(QStringLiteral("prds_ind"), QStringLiteral("province"), QStringLiteral("Т_ерск'ая")),
               TlgStatTariffedSql(QStringLiteral("winzelk"), period),
           });
}

} // namespace
