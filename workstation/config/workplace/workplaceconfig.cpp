/*
 * Reads and writes the workplace settings for one depart/number pair over a single database
 * connection. Refresh gathers the config row, every operator and the joined workplace row into a
 * WorkplaceSnapshot. The save and operator-choice calls take that snapshot to decide whether a
 * missing workplace or config row must be inserted first, so Refresh is meant to run before them.
 * Every write goes through exec on the member query, whose last error WriteOperator reports.
 * Failures are written to the journal and usually shown in a message box.
 */
#include "workstation/config/workplace/workplaceconfig.h"
#include "workstation/core/db/officetime.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/workjournal.h"

#include <QRegularExpression>

#include <tuple>

namespace workstation {

namespace {

// Caption of the boxes shown by Refresh and SaveConfig when a read or an update fails.
const QString kErrorCaption = QStringLiteral("Ошибка!!!");
// The password stays out of the journal.
const QString kHiddenPassword = QStringLiteral("***");

// %1 and %2 are filled with depart and number by arg. oper_d is oper_dt shifted by OfficeTimeSql
// and formatted as day.month.year. The left join keeps the workplace row even when oper_id matches
// no operator; the operator fields then read empty.
const QString kWorkplaceSql
    = QStringLiteral("select workplace.depart, workplace.number,workplace.name,workplace.address,workplace.oper_id,"
                     "operators.oper_code,oper_dt,date_format(")
    + OfficeTimeSql(QStringLiteral("oper_dt"))
    + QStringLiteral(
          ",'%d.%m.%Y') as oper_d,receipt_number,admin_password,workplace.cash_oper_password,"
          "workplace.cash_oper_number,operators.name as oper_name, receipt_number, printer_type, printer_index ,font_name, "
          "font_size from workplace left join operators on operators.id = workplace.oper_id where depart =%1 and number =%2");

int intOf(const DbQuery& query, const char* field)
{
    // The field name is converted from Latin-1, so only ASCII column names belong here.
    return DbGetInt(&query, QString::fromLatin1(field));
}
QString textOf(const DbQuery& query, const char* field)
{
    return DbGetString(&query, QString::fromLatin1(field));
}

// The numbers of the three numeric combos follow a literal 0, as they always were:
// the first item gives 01, no selection 00.
QString comboNumber(int index)
{
    // The literal 0 is prepended, not padded: index 0 gives "01", index -1 gives "00", and index 9
    // gives "010".
    return QStringLiteral("0") + QString::number(index + 1);
}

QString journalTexts(const WorkplaceEntries& e, const QString& gap)
{
    // Only the config texts and the workplace fields go in; the cash operator password is always
    // written as "***". The gap separates the workplace fields.
    return QStringLiteral("Config:    Organization='") + e.config.organization + QStringLiteral("'")
        + QStringLiteral("    Unit= '") + e.config.unit + QStringLiteral("'") + QStringLiteral("    Subunit= '")
        + e.config.subunit + QStringLiteral("'Workplace:") + gap + QStringLiteral("name='") + e.name + QStringLiteral("'") + gap
        + QStringLiteral("address='") + e.address + QStringLiteral("'") + gap + QStringLiteral("cash_oper_password='")
        + kHiddenPassword + QStringLiteral("'") + gap + QStringLiteral("cash_oper_number=") + e.cashOperNumberText + gap
        + QStringLiteral("printer_type=") + QString::number(e.printerTypeIndex);
}

} // namespace

std::optional<int> WholeNumberEmptyAsZero(const QString& text)
{
    // Surrounding whitespace is ignored, so " 12 " reads 12 and "   " reads 0.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // One sign is allowed: "+5" reads 5 and "-3" reads -3, while "1.5" or "12a" are refused.
    static const QRegularExpression whole(QStringLiteral("^[-+]?[0-9]+$"));
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern only admits digits, so a refusal here means overflow: "99999999999" does not fit
    // an int and gives nullopt.
    const int value = trimmed.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

WorkplaceConfig::WorkplaceConfig(platform::UiService& ui, DbConnection& connection, WorkJournal& journal, int depart, int number)
    : m_ui(ui)
    , m_connection(connection)
    , m_journal(journal)
    , m_depart(depart)
    , m_number(number)
    , m_query(&connection)
{
}

QString WorkplaceConfig::quoted(const QString& text) const
{
    // Escaping is left to the connection, so every text value in the statements goes through here.
    return QStringLiteral("'") + m_connection.escapeString(text) + QStringLiteral("'");
}

bool WorkplaceConfig::exec(const QString& sql)
{
    // A zero result from DbExecSQL is taken as success.
    return DbExecSQL(&m_query, sql, 0, 1) == 0;
}

WorkplaceSnapshot WorkplaceConfig::Refresh()
{
    WorkplaceSnapshot read;
    // A separate query from m_query is reused for all three reads, so the reads do not touch the
    // error state that exec uses.
    DbQuery query(&m_connection);
    try {
        query.setSql(QStringLiteral("select * from config"));
        query.open();
        // Only the first config row is read; an empty table leaves config unset, and SaveConfig
        // then inserts one.
        if (!query.isEmpty()) {
            query.first();
            read.config = ConfigTexts{textOf(query, "Organization"), textOf(query, "Unit"), textOf(query, "Subunit"),
                                      textOf(query, "mphone_prefix")};
        }
        query.setSql(QStringLiteral("select * from operators"));
        query.open();
        // Operators are kept in the order the server returns them, with code and section as text.
        for (query.first(); !query.eof(); query.next())
            read.operators.push_back(
                {intOf(query, "id"), textOf(query, "oper_code"), textOf(query, "name"), textOf(query, "cash_section")});
        query.setSql(kWorkplaceSql.arg(m_depart).arg(m_number));
        query.open();
        // No matching row leaves workplace unset; StoreOperator and SaveConfig then insert the row
        // before updating it.
        if (!query.isEmpty()) {
            query.first();
            WorkplaceRow row;
            row.depart = intOf(query, "depart");
            row.number = intOf(query, "number");
            row.name = textOf(query, "name");
            row.address = textOf(query, "address");
            row.operId = intOf(query, "oper_id");
            row.operCode = textOf(query, "oper_code");
            row.operName = textOf(query, "oper_name");
            row.operD = textOf(query, "oper_d");
            row.receiptNumber = intOf(query, "receipt_number");
            row.cashOperPassword = textOf(query, "cash_oper_password");
            row.cashOperNumber = intOf(query, "cash_oper_number");
            row.printerType = intOf(query, "printer_type");
            row.printerIndex = intOf(query, "printer_index");
            row.fontName = textOf(query, "font_name");
            row.fontSize = intOf(query, "font_size");
            read.workplace = row;
        }
    } catch (const DbError&) {
        // A throw partway through keeps whatever was already filled in, for example the operators
        // pushed before the failing read.
        read.failed = true;
        m_ui.messageBox(kErrorCaption, QStringLiteral("Не могу произвести выборку из БД"), platform::MsgIcon::Error);
    }
    return read;
}

QString WorkplaceConfig::WorkplaceUpdateSql(const WorkplaceEntries& e) const
{
    // Every save resets receipt_number to 0. The three combo indices pass through comboNumber,
    // while fontSize is written as given. The where clause limits the update to this depart/number
    // pair.
    return QStringLiteral("update workplace SET  name=") + quoted(e.name) + QStringLiteral(",") + QStringLiteral(" address=")
        + quoted(e.address) + QStringLiteral(",") + QStringLiteral(" oper_id= ") + QString::number(e.operId) + QStringLiteral(",")
        + QStringLiteral(" receipt_number=0,") + QStringLiteral(" cash_oper_password=") + quoted(e.cashOperPassword)
        + QStringLiteral(",") + QStringLiteral(" cash_oper_number=") + comboNumber(e.cashOperNumberIndex) + QStringLiteral(",")
        + QStringLiteral(" printer_type=") + comboNumber(e.printerTypeIndex) + QStringLiteral(", printer_index=")
        + comboNumber(e.printerIndex) + QStringLiteral(", font_name = ") + quoted(e.fontName) + QStringLiteral(", font_size = ")
        + QString::number(e.fontSize) + QStringLiteral(" where depart = ") + QString::number(m_depart)
        + QStringLiteral(" and number = ") + QString::number(m_number);
}

QString WorkplaceConfig::ConfigUpdateSql(const ConfigTexts& c) const
{
    // There is no where clause, so every row of config receives the same texts.
    return QStringLiteral("update config SET Organization=") + quoted(c.organization) + QStringLiteral(",")
        + QStringLiteral("Unit=") + quoted(c.unit) + QStringLiteral(",") + QStringLiteral("Subunit=") + quoted(c.subunit)
        + QStringLiteral(",mphone_prefix = ") + quoted(c.mphonePrefix);
}

QString WorkplaceConfig::OperatorReplaceSql(int id, const QString& name, int operCode, int cashSection) const
{
    // Code and section are written as quoted text of already validated numbers. The name goes
    // through quoted.
    return QStringLiteral("replace operators set id =") + QString::number(id) + QStringLiteral(",name=") + quoted(name)
        + QStringLiteral(",oper_code='") + QString::number(operCode) + QStringLiteral("',cash_section='")
        + QString::number(cashSection) + QStringLiteral("' ");
}

void WorkplaceConfig::insertWorkplaceRow()
{
    // Its result is not looked at: the update that follows tells.
    std::ignore = exec(
        QStringLiteral("insert into workplace (depart,number,receipt_number) values ('%1','%2',0)").arg(m_depart).arg(m_number));
}

// Order matters: the workplace row must exist before its update, and a config row before the
// config update.
bool WorkplaceConfig::SaveConfig(const WorkplaceEntries& entries, const WorkplaceSnapshot& read)
{
    if (!read.workplace)
        insertWorkplaceRow();
    // Each later step is written as exec(...) && ok, so every statement still runs after an
    // earlier one has failed; written the other way round, the && would skip it.
    bool ok = exec(WorkplaceUpdateSql(entries));
    if (!read.config)
        ok = exec(QStringLiteral("insert into config (NDS,time_offset) values (18,7)")) && ok;
    ok = exec(ConfigUpdateSql(entries.config)) && ok;
    // The place appears in the journal as depart/number, for example "3/1".
    const QString place = QString::number(m_depart) + QStringLiteral("/") + QString::number(m_number);
    if (!ok) {
        m_journal.Record(kRecordError,
                         QStringLiteral("Ошибка обновления конфигурации на значения для ТПП ") + place + QStringLiteral(":")
                             + journalTexts(entries, QStringLiteral("    ")));
        m_ui.messageBox(kErrorCaption, QStringLiteral("Не могу произвести обновление конфигурации"), platform::MsgIcon::Error);
        return false;
    }
    m_journal.Record(kRecordMessage,
                     QStringLiteral("Обновление конфигурации ТТП ") + place + journalTexts(entries, QStringLiteral("      "))
                         + QStringLiteral("  "));
    return true;
}

platform::Outcome WorkplaceConfig::WriteOperator(int id, const QString& name, const QString& operCode, const QString& cashSection)
{
    // The code is checked before the section, so when both fields are wrong only the code's reason
    // is returned.
    const std::optional<int> code = WholeNumberEmptyAsZero(operCode);
    const std::optional<int> section = WholeNumberEmptyAsZero(cashSection);
    // A number field that holds no number writes nothing and says so like a failure.
    std::optional<QString> reason;
    if (!code)
        reason = QStringLiteral("личный номер - не целое число");
    else if (!section)
        reason = QStringLiteral("секция ККМ - не целое число");
    else if (!exec(OperatorReplaceSql(id, name, *code, *section)))
        reason = DbLastError(&m_query);
    if (reason) {
        // The details name id, name and code but not the section, even when the section was the
        // bad field.
        const QString details = QStringLiteral("\n  id   = ") + QString::number(id) + QStringLiteral("\n  name ='") + name
            + QStringLiteral("'\n  oper_code='") + operCode + QStringLiteral("'");
        m_journal.Record(kRecordError, QStringLiteral("Ошибка правки оператора") + details);
        m_ui.messageBox(QString(), QStringLiteral("Ошибка сохранения оператора") + details, platform::MsgIcon::None);
        return platform::Outcome::failed(*reason);
    }
    // A default Outcome is success; the caller's dialog can close.
    return {};
}

WorkplaceConfig::Deletion WorkplaceConfig::DeleteOperator(const OperatorRow& row)
{
    const QString question
        = QStringLiteral("Удалить оператора ") + row.name + QStringLiteral(", инд. номер ") + row.operCode + QStringLiteral(" ?");
    // The question comes before the id check, so with no operator chosen the user confirms and is
    // then told none was chosen.
    if (m_ui.messageBox(QString(), question, platform::MsgIcon::Question, platform::MsgOk | platform::MsgCancel, platform::MsgOk)
        != platform::MsgOk)
        return Deletion::Cancelled;
    if (row.id == 0) {
        m_ui.messageBox(QString(), QStringLiteral("Не выбран оператор для удаления"), platform::MsgIcon::None);
        return Deletion::NoneChosen;
    }
    const QString id = QString::number(row.id);
    // A failed delete is only journalled; unlike the other failures it shows no box.
    if (!exec(QStringLiteral("delete from operators where id = ") + id)) {
        m_journal.Record(kRecordError, QStringLiteral("Ошибка удаления оператора    id   = ") + id);
        return Deletion::Failed;
    }
    m_journal.Record(kRecordMessage,
                     QStringLiteral("Удален оператор   id   = ") + id + QStringLiteral("  name ='") + row.name
                         + QStringLiteral("'  oper_code='") + row.operCode + QStringLiteral("'"));
    return Deletion::Deleted;
}

bool WorkplaceConfig::StoreOperator(int operId, const WorkplaceSnapshot& read)
{
    // As in SaveConfig, the insert's own result is ignored and the update's result decides.
    if (!read.workplace)
        insertWorkplaceRow();
    // oper_dt takes the server's now(), not the workstation clock.
    return exec(QStringLiteral("update workplace SET oper_id=") + QString::number(operId) + QStringLiteral(",")
                + QStringLiteral("oper_dt=now()") + QStringLiteral(" where depart =") + QString::number(m_depart)
                + QStringLiteral(" and number =") + QString::number(m_number));
}

} // namespace workstation
