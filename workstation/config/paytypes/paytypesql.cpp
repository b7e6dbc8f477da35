/*
 * Turns typed editor fields into values that may enter a statement, and builds the payment-type,
 * nominal and sub-type statements as text. The Read functions check one typed field each and
 * return either the text to store or a refusal reason. The builders then paste numbers with
 * QString::number and quote texts through the caller's escape function. The list query and the
 * renumbering statements give PaytypeList its rows and its 1..n order.
 */
#include "workstation/config/paytypes/paytypesql.h"

#include "platform/decimalinput.h"
#include "workstation/core/money/moneytext.h"

#include <QRegularExpression>

namespace workstation {

namespace {

QString quoted(const QString& text, const EscapeText& escape)
{
    // Only the text between the quotes is escaped; the quotes themselves are added here.
    return QLatin1Char('\'') + escape(text) + QLatin1Char('\'');
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

std::optional<int> ReadWholeNumber(const QString& text)
{
    // Digits with an optional sign and blanks around them; "1.5", "x" and "5; drop" fail here.
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern does not bound the length, so toInt's ok flag catches overflow: "99999999999"
    // gives nullopt.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int WholeNumberOrZero(const QString& text)
{
    return ReadWholeNumber(text).value_or(0);
}

TypedField ReadCountField(const QString& field, const QString& text, int max)
{
    // A blank field counts as 0 rather than a refusal.
    if (text.trimmed().isEmpty())
        return {QStringLiteral("0"), {}};
    const std::optional<int> count = ReadWholeNumber(text);
    // A non-number, a negative number or one above max is refused with the range: both "256" with
    // max 255 and " -1 " give "<field>: целое число от 0 до 255".
    if (!count || *count < 0 || *count > max)
        return {{}, field + QStringLiteral(": целое число от 0 до ") + QString::number(max)};
    // Stored re-formatted, so " 5 " goes in as "5".
    return {QString::number(*count), {}};
}

TypedField ReadPriceField(const QString& field, const QString& text)
{
    if (text.trimmed().isEmpty())
        return {QStringLiteral("0"), {}};
    // ReadAmount applies the shared amount rules: "1.5" reads as 150 kopecks and "3,75" as 375,
    // per the tests.
    const AmountReading price = ReadAmount(text);
    if (!price.ok())
        return {{}, AmountProblemText(field, price.problem)};
    return {QString::number(price.kopecks), {}};
}

TypedField ReadBoundField(const QString& field, const QString& text)
{
    // Unlike counts and prices, a blank bound is refused, because it must parse as a Quantity. The
    // stored text is the normalised input: "3,75" becomes "3.75", and a large number such as
    // "99999999999" passes unchanged.
    const QString number = platform::decimalInputText(text);
    const std::optional<Quantity> bound = Quantity::fromDecimalText(number);
    if (!bound || bound->isNegative())
        return {{}, field + QStringLiteral(": не число (не меньше 0, ',' или '.')")};
    return {number, {}};
}

QString PaytypeSaveSql(const PaytypeFields& f, bool add, const EscapeText& escape)
{
    // The SET form serves both insert and update, so one list of assignments builds either; an
    // update also sets code, to the same value as its where.
    QString sql = add ? QStringLiteral("insert into paytypes ") : QStringLiteral("update paytypes ");
    sql += QStringLiteral("SET code=") + QString::number(f.code);
    sql += QStringLiteral(",name=") + quoted(f.name, escape) + QStringLiteral(",");
    sql += QStringLiteral("short_name=") + quoted(f.shortName, escape) + QStringLiteral(",");
    // The price is whole kopecks already: the server is not left to read a text.
    sql += QStringLiteral("cost=") + QString::number(f.cost) + QStringLiteral(",");
    sql += QStringLiteral("unit=") + QString::number(f.unit);
    sql += QStringLiteral(",attr_field_name=") + quoted(f.attrFieldName, escape) + QStringLiteral(",");
    sql += QStringLiteral("check_type=") + QString::number(f.checkType) + QStringLiteral(",");
    // A vendor that was not chosen is written as NULL rather than 0.
    sql += QStringLiteral("vendor_code=") + (f.vendorCode ? QString::number(*f.vendorCode) : QStringLiteral("NULL"))
        + QStringLiteral(",");
    sql += QStringLiteral("phone_length=") + QString::number(f.phoneLength) + QStringLiteral(",");
    sql += QStringLiteral("account_length=") + QString::number(f.accountLength) + QStringLiteral(",");
    sql += QStringLiteral("attr_length=") + QString::number(f.attrLength) + QStringLiteral(",");
    sql += QStringLiteral("attr_prefix=") + quoted(f.attrPrefix, escape) + QStringLiteral(",");
    sql += QStringLiteral("attr_is_number=") + flag(f.attrIsNumber) + QStringLiteral(",");
    sql += QStringLiteral("date_interval_input=") + flag(f.dateIntervalInput) + QStringLiteral(",");
    sql += QStringLiteral("print_on_check=") + flag(f.printOnCheck) + QStringLiteral(",");
    sql += QStringLiteral("send_to_DB=") + flag(f.sendToDb) + QStringLiteral(",");
    sql += QStringLiteral("nds_input=") + QString::number(f.ndsInput) + QStringLiteral(",");
    sql += QStringLiteral("receive=") + QString::number(f.receive) + QStringLiteral(",");
    sql += QStringLiteral("refund=") + QString::number(f.refund) + QStringLiteral(",");
    sql += QStringLiteral("account_input=") + QString::number(f.accountInput);
    sql += QStringLiteral(",phone_input=") + QString::number(f.phoneInput);
    sql += QStringLiteral(",attr_input=") + QString::number(f.attrInput);
    sql += QStringLiteral(",pay_sources=") + QString::number(f.paySources);
    sql += QStringLiteral(",report_number = ") + QString::number(f.reportNumber);
    sql += QStringLiteral(",skidka = ") + QString::number(f.skidka);
    // Only an update is limited to the type's own row; an insert has no where clause.
    if (!add)
        sql += QStringLiteral(" where code =") + QString::number(f.code);
    return sql;
}

QString NominalsQuery(const QString& code)
{
    // format(nominal /100,2) shows kopecks as roubles with two decimals; the +0 makes the text
    // bounds sort as numbers, so "10" comes after "9".
    return QStringLiteral("select id, nominal, format(nominal /100,2) as nominal_c,name,attr_is_number,min_attr_value,"
                          "max_attr_value from nominals  where code = ")
        + code + QStringLiteral(" order by min_attr_value+0, max_attr_value+0, nominal");
}

namespace {

QString nominalValues(const NominalFields& f, const EscapeText& escape)
{
    // Starts with a comma so the insert can follow code= directly, and the update strips it. A
    // description of nullopt is written as NULL; the bounds are trimmed and quoted.
    return QStringLiteral(",nominal=") + QString::number(f.nominal) + QStringLiteral(",name=")
        + (f.description ? quoted(*f.description, escape) : QStringLiteral("NULL")) + QStringLiteral(",attr_is_number=")
        + flag(f.attrIsNumber) + QStringLiteral(",min_attr_value=") + quoted(f.lower.trimmed(), escape)
        + QStringLiteral(",max_attr_value=") + quoted(f.upper.trimmed(), escape);
}

} // namespace

QString NominalInsertSql(const NominalFields& f, const EscapeText& escape)
{
    return QStringLiteral("insert into nominals set code=") + QString::number(f.code) + nominalValues(f, escape);
}

QString NominalUpdateSql(const NominalFields& f, int id, const EscapeText& escape)
{
    QString values = nominalValues(f, escape);
    values.remove(0, 1); // the leading comma
    return QStringLiteral("UPDATE nominals SET ") + values + QStringLiteral(" where id = ") + QString::number(id);
}

QString AvailableSubTypesQuery(const QString& code)
{
    // Pasting after a literal 0 turns code 26 into 026, which the server reads as 26. The query
    // selects types whose parent is not this type, leaving out the type itself.
    return QStringLiteral("select * from paytypes where parent_code<>0") + code + QStringLiteral(" and code<>0") + code;
}

QString SubTypesQuery(const QString& code)
{
    return QStringLiteral("select * from paytypes where parent_code=0") + code;
}

// One row per type: group by code collapses the several paysource rows that the pay_sources bit
// mask can join. Flags show as 'V' and zero lengths as empty; refund bit 1 shows as refund_v and
// bit 2 as refund_c. The order, highest significance first and then code, is the one the
// renumbering keeps.
const QString kPaytypeListQuery = QStringLiteral(
    "select code as code,paytypes.name as name,if (receive,'V',' ') as receive,paysource.name as paysource_name,"
    "checktypes.name as checktypes_name,if (phone_length,phone_length,'') as phone,if (account_length,account_length,'') "
    "as account,if (attr_length,attr_length,'') as attr,if (nds_input,'V','') as nds,if (refund & 1,'V','') as refund_v,"
    "if (refund & 2,'V','') as refund_c,paytypes.significance as significance,report_number,send_to_DB,vendor.name as "
    "vendor_name from paytypes left join checktypes on checktypes.id=paytypes.check_type left join vendor on "
    "vendor.vendor_code=paytypes.vendor_code left join paysource on (paysource.significance & paytypes.pay_sources)>0  "
    "group by paytypes.code order by paytypes.significance desc, code");

QStringList RenumberSignificanceStatements()
{
    // The AUTO_INCREMENT key hands out numbers in ascending significance with code descending, so
    // the lowest row gets 1, and among equal rows the smaller code gets the larger number and
    // stays above. A NULL significance sorts first here and so ends last. From the tests: codes 3
    // and 7 at 10, 9 at 5 and 11 at NULL become 4, 3, 2 and 1. The leading drop clears a table
    // left over from an earlier run.
    return {
        QStringLiteral("drop table if exists Temp;"),
        QStringLiteral("create temporary table Temp (code int, significance int AUTO_INCREMENT PRIMARY KEY);"),
        QStringLiteral("insert into Temp select paytypes.code, NULL from paytypes order by paytypes.significance, "
                       "paytypes.code desc;"),
        QStringLiteral("update paytypes,Temp set paytypes.significance = Temp.significance where Temp.code = "
                       "paytypes.code;"),
        QStringLiteral("drop table if exists Temp;"),
    };
}

} // namespace workstation
