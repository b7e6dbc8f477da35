/*
 * Stores a closed shift's MC-12 results from a parsed report tree into the database, and runs the
 * step that follows the Z report. Save reads the shift's key and closing figures from the `head`
 * element. Inside one transaction it finds and locks the shift's `report_mc12` row, updates it,
 * and inserts one `report_mc12pay` row per child of `pays` before committing. Every failing
 * statement after the transaction starts goes through fail, which rolls back, logs, records to the
 * work journal when one is given, and shows a message box. Mc12ShiftResults::Run loads the shift's
 * figures first, then joins a payments loader to this saver through CReportEntity.
 */
#include "workstation/cash/report/mc12databasesaver.h"

#include "platform/codepage.h"
#include "platform/uiservice.h"
#include "workstation/cash/report/reportloaders.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/workjournal.h"

namespace workstation {

namespace {

// The shift's own row, found by its key; the newest when several match. Locked
// until the commit, with whether its results are stored already, so that two
// closings of one shift, however they come, store its documents once.
const QString kRowIdSql = QStringLiteral(
    "SELECT mc12_id, restend_mrv IS NULL AND restend_agents IS NULL AND NOT EXISTS (SELECT 1 FROM "
    "winzelk.report_mc12pay p WHERE p.reg_id = report_mc12.mc12_id) AS unsaved FROM winzelk.report_mc12 WHERE        "
    "smena_number='%1' and        cash_id='%2' and       depart ='%3' and       number ='%4' ORDER BY mc12_id DESC "
    "LIMIT 1 FOR UPDATE");
// %9 is the numeric id read back by kRowIdSql, so only the locked row changes; %1 to %8 receive
// texts that Save has already escaped.
const QString kUpdateSql = QStringLiteral(
    "UPDATE        winzelk.report_mc12 SET           mc12_number='%1',        oper_name='%2',          restend_mrv = '%3',  "
    "      restend_agents ='%4',        refund_mrv ='%5',        refund_agents='%6',        revenue_mrv='%7',        "
    "revenue_agents='%8' WHERE        mc12_id=%9");
// This is a printf pattern, not a QString::arg one. Save fills it with QString::asprintf: the id
// as %d, the two amounts as doubles through %f, and the three texts as UTF-8 bytes.
const char kInsertSql[]
    = "INSERT INTO winzelk.report_mc12pay (        reg_id,        vid,        pay_count,        summa,        "
      "client,        nds ) VALUES (  '%d', '%s', '%s', '%f', '%s', '%f'  ) ";
const QString kBoxCaption = QStringLiteral("Ошибка!");
const QString kBoxText = QStringLiteral("Итоги смены МС-12 не записаны: ");

// The tree's values are Windows-1251 bytes; every text passes through here before the server
// escapes it.
QString fromWindows1251(const QByteArray& bytes)
{
    return platform::toUnicode(bytes, platform::CodePage::Cp1251);
}

} // namespace

CReportSaverToDatabase_MC12::CReportSaverToDatabase_MC12(platform::UiService& ui, DbConnection* connection, ILogger* logger,
                                                         WorkJournal* journal)
    : CReportSaverToDatabase(connection, logger)
    , m_ui(ui)
    , m_journal(journal)
{
}

// Ends a failed Save. The rollback runs on a query of its own, so a failure of the rollback itself
// can be appended to the operator's text after the first server error.
void CReportSaverToDatabase_MC12::fail(const QString& logText, QString serverText)
{
    Log(logText);
    DbQuery rollback(m_connection);
    QString text = kBoxText + logText;
    if (!serverText.isEmpty())
        text += QStringLiteral("\n") + serverText;
    // The server drops an open transaction with the connection; the operator is told all the same.
    if (DbExecSQL(&rollback, QStringLiteral("ROLLBACK"), 0, 1) != 0)
        text += QStringLiteral("\nОткат не выполнен: ") + DbLastError(&rollback);
    if (m_journal)
        m_journal->Record(kRecordError, text);
    m_ui.messageBox(kBoxCaption, text, platform::MsgIcon::Error, platform::MsgOk);
}

// When the tree lacks `mc12` or `head`, or there is no connection, Save only returns (with a log
// line in the first two cases) and starts no transaction.
void CReportSaverToDatabase_MC12::Save(CElement* tree)
{
    Log(QStringLiteral("CReportSaverToDatabase_MC12::Save"));
    CElement* document = tree ? tree->FindElement("mc12") : nullptr;
    if (!document) {
        Log(QStringLiteral("Не удалось найти mc12"));
        return;
    }
    const CElement* head = document->FindElement("head");
    if (!head) {
        Log(QStringLiteral("Не удалось найти head"));
        return;
    }
    if (!m_connection)
        return;
    // Every text of the tree reaches the statements through the server's escaping.
    const auto text = [&](const CElement* element, const char* name) {
        return m_connection->escapeString(fromWindows1251(GetValue(element, name)));
    };
    const QString smenaNumber = text(head, "smena_number");
    const QString cashId = text(head, "cash_id");
    // One backslash between the two numbers, stored as such.
    const QString mc12Number = m_connection->escapeString(fromWindows1251(GetValue(head, "cash_id")) + QLatin1Char('\\')
                                                          + fromWindows1251(GetValue(head, "smena_number")));

    DbQuery query(m_connection);
    // From here on, every early return and the final commit go through fail, so a failure never
    // leaves the transaction open on the connection.
    if (DbExecSQL(&query, QStringLiteral("START TRANSACTION"), 0, 1) != 0) {
        fail(QStringLiteral("Ошибка обновления остатков инкассации"), DbLastError(&query));
        return;
    }
    const QString idLine = QStringLiteral("Ошибка получения идентификатора МС-12");
    if (DbExecSQL(&query, kRowIdSql.arg(smenaNumber, cashId, text(head, "depart"), text(head, "number")), 1, 1) != 0) {
        fail(idLine, DbLastError(&query));
        return;
    }
    // No row has this key, so nothing is written and the transaction is rolled back.
    if (query.isEmpty()) {
        fail(idLine, QStringLiteral("Строка смены не найдена"));
        return;
    }
    query.first();
    // `unsaved` is 1 only while the row has no closing figures and no pay rows refer to it. A
    // second closing of the same shift waits on the row lock until the first commits, then reads 0
    // here and stores nothing.
    if (DbGetInt(&query, QStringLiteral("unsaved")) != 1) {
        fail(QStringLiteral("Смена уже закрыта: ее итоги записаны раньше"), QString());
        return;
    }
    // The id is set before the update, so Mc12Id returns it even when a later statement fails.
    m_mc12Id = DbGetInt(&query, QStringLiteral("mc12_id"));

    const QString update = kUpdateSql.arg(mc12Number, text(head, "oper"), text(head, "restend_mrv"), text(head, "restend_agents"),
                                          text(head, "refund_mrv"), text(head, "refund_agents"), text(head, "revenue_mrv"),
                                          text(head, "revenue_agents"), QString::number(m_mc12Id));
    if (DbExecSQL(&query, update, 0, 1) != 0) {
        fail(QStringLiteral("Ошибка обновления остатков инкассации"), DbLastError(&query));
        return;
    }

    // A missing `pays` element is only logged; the head's figures are still committed, with no pay
    // rows.
    if (const CElement* pays = document->FindElement("pays")) {
        for (int i = 0; i < pays->Children().Count(); ++i) {
            const CElement* row = pays->Children().Item(i);
            const QString insert = QString::asprintf(
                kInsertSql, m_mc12Id, text(row, "paytypes_code").toUtf8().constData(), text(row, "count").toUtf8().constData(),
                GetFloatValue(row, "sum_cost"), text(row, "client_code").toUtf8().constData(), GetFloatValue(row, "sum_nds"));
            if (DbExecSQL(&query, insert, 0, 1) != 0) {
                fail(QStringLiteral("Ошибка вставки отчета МС-12pay"), DbLastError(&query));
                return;
            }
        }
    } else {
        Log(QStringLiteral("Не удалось найти pays"));
    }
    if (DbExecSQL(&query, QStringLiteral("COMMIT"), 0, 1) != 0)
        fail(QStringLiteral("Ошибка вставки отчета МС-12pay"), DbLastError(&query));
}

// Loads the shift's MC-12 figures when the shift has a figures object, then loads the report from
// payments over the shift's connection and saves it. The saver lives only for this call.
void Mc12ShiftResults::Run(CWorksmena& shift)
{
    if (CWorksmenaManagerDatabase* figures = shift.Figures())
        figures->LoadDataMC12();
    DbConnection* connection = shift.Smena().m_theConn;
    CReportLoaderFromPayments_MC12 loader(connection, &shift, shift.Logger());
    CReportSaverToDatabase_MC12 saver(m_ui, connection, shift.Logger(), &m_journal);
    CReportEntity(&loader, &saver).Run();
}

} // namespace workstation
