/*
 * Reads and resolves the field scripts of a pay type. ModuleFieldScripts turns each
 * `paytype_script` row into a field name and a script number, and FieldScriptFor picks the script
 * for a control by its name. The base PayFieldScripts reads nothing. LookUpClientType tries a
 * client-type text against the listed names as up to three prefixes, and IsStartFor maps a pay
 * code to its ISSTART text.
 */
#include "workstation/payments/payfieldscripts.h"

#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/ports/modulecommandport.h"

namespace workstation {

std::optional<std::vector<PayScriptBinding>> PayFieldScripts::LoadBindings(DbConnection& connection, int payTypeCode)
{
    (void)connection;
    (void)payTypeCode;
    // Nothing is read, so callers get the same result as a failed query and no script runs.
    return std::nullopt;
}

QString PayScriptBindingsSql(int payTypeCode)
{
    return QStringLiteral("SELECT * FROM paytype_script WHERE paytype_code = ") + QString::number(payTypeCode);
}

std::optional<std::vector<PayScriptBinding>> ModuleFieldScripts::LoadBindings(DbConnection& connection, int payTypeCode)
{
    DbQuery query(&connection);
    query.setSql(PayScriptBindingsSql(payTypeCode));
    try {
        query.open();
    } catch (const DbError&) {
        // A query that throws yields nullopt rather than an empty list, so callers can tell a
        // failed read from a pay type with no bindings.
        return std::nullopt;
    }
    const int fieldColumn = query.fieldIndex(QStringLiteral("field_name"));
    const int scriptColumn = query.fieldIndex(QStringLiteral("script_number"));
    std::vector<PayScriptBinding> bindings;
    // Rows keep the query's order, so FieldScriptFor's first match is the first row returned. A
    // script number that does not parse becomes 0 through toInt.
    for (int row = 0; row < query.recordCount(); ++row)
        bindings.push_back({query.valueAt(row, fieldColumn), query.valueAt(row, scriptColumn).toInt()});
    return bindings;
}

std::optional<int> FieldScriptFor(const std::vector<PayScriptBinding>& bindings, const QString& controlName)
{
    // Both sides are trimmed and upper-cased, so " amount " matches a binding named "AMOUNT".
    const QString controlKey = controlName.trimmed().toUpper();
    for (const PayScriptBinding& binding : bindings) {
        if (binding.fieldName.trimmed().toUpper() == controlKey)
            return binding.scriptNumber;
    }
    return std::nullopt;
}

QString IsStartFor(int payCode)
{
    return payCode >= 205 && payCode <= 207 ? QStringLiteral("0") : QStringLiteral("1");
}

ClientTypeLookup LookUpClientType(const QStringList& names, const QString& text)
{
    ClientTypeLookup lookup;
    QStringList tries{text};
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        tries << text.left(blank) << text.mid(blank + 1).trimmed();
        tries.removeAll(QString());
    }
    for (const QString& attempt : tries) {
        lookup.debugLines << QStringLiteral("Мы ищем в датасете тип клиента: ") + attempt;
        for (qsizetype row = 0; row < names.size(); ++row) {
            if (names[row].startsWith(attempt, Qt::CaseInsensitive)) {
                lookup.row = int(row);
                break;
            }
        }
        lookup.debugLines << (lookup.row ? QStringLiteral("Нашли в датасете тип клиента: ")
                                         : QStringLiteral("Не нашли в датасете тип клиента: "))
                + attempt;
        // The optional holds a value even for row 0, so a match in the first row also ends the
        // search. With "Юр лицо" the tries are the whole text, then "Юр", then "лицо".
        if (lookup.row)
            return lookup;
    }
    lookup.fallback = true;
    return lookup;
}

} // namespace workstation
