/*
 * Writes the report designer's query model as MySQL text, one clause per line. GetSQLText walks
 * the tables, selected fields, criteria and order fields, and passes every name through QuoteName
 * and every join through JoinKeyword. The server version picks two rules. Below kFirstQuotedNames
 * only reserved words are backticked. Below kFirstJoinSyntax inner joins become comma-listed
 * tables whose conditions move into WHERE. The one-argument GetSQLText takes the version from the
 * session.
 */
#include "admin/shell/reports/querybuilder.h"

#include "admin/shell/reports/mysqlsession.h"
#include "mysqlaccess/names/mysqlnames.h"

namespace quarim {

namespace {

// True only for text that parses as a double and has no blanks around it, so " 10" or "10 " is
// written as a quoted text, not bare.
bool isNumber(const QString& text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok && !text.trimmed().isEmpty() && text == text.trimmed();
}

// Builds a single-quoted literal: each backslash and quote gets a leading backslash and a NUL
// character becomes \0, so "O'Hara" comes out as 'O\'Hara'.
QString textLiteral(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            escaped += QLatin1Char('\\');
        if (c == QChar(0)) {
            escaped += QStringLiteral("\\0");
            continue;
        }
        escaped += c;
    }
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

QString TdaSQL::QuoteName(const QString& name, const TdaMySQLSession& session, quint32 serverVersion)
{
    if (name.trimmed().isEmpty())
        return name;
    // Before quoting is supported, only reserved words get backticks: "order lines" stays bare
    // while "order" becomes `order`.
    if (serverVersion < kFirstQuotedNames)
        return session.IsReservedWord(name) ? mysqlaccess::BacktickedName(name) : name;
    return mysqlaccess::QuotedName(name, TdaMySQLSession::ReservedWords());
}

QString TdaSQL::JoinKeyword(TdaJoinType type)
{
    switch (type) {
    case TdaJoinType::dajtInner:
        return QStringLiteral("INNER JOIN");
    case TdaJoinType::dajtOuter:
        return QStringLiteral("FULL OUTER JOIN");
    case TdaJoinType::dajtLeftOuter:
        return QStringLiteral("LEFT OUTER JOIN");
    case TdaJoinType::dajtRightOuter:
        return QStringLiteral("RIGHT OUTER JOIN");
    case TdaJoinType::dajtNone:
        break;
    }
    // dajtNone and any value outside the switch give CROSS JOIN; the first table's join type is
    // never asked for.
    return QStringLiteral("CROSS JOIN");
}

QStringList TdaSQL::GetSQLText(const TdaMySQLSession& session) const
{
    return GetSQLText(session, session.ServerVersion());
}

QStringList TdaSQL::GetSQLText(const TdaMySQLSession& session, quint32 serverVersion) const
{
    if (Tables.empty())
        return {};
    const auto quote = [&](const QString& name) { return QuoteName(name, session, serverVersion); };
    const auto ref
        = [&](const TdaFieldRef& field) { return quote(field.TableAlias) + QLatin1Char('.') + quote(field.FieldName); };
    const auto table = [&](const TdaTable& t) {
        QString text = quote(t.TableName);
        // The alias is written only when it differs from the table name, so a table aliased by its
        // own name appears once.
        if (!t.Alias.isEmpty() && t.Alias != t.TableName)
            text += QLatin1Char(' ') + quote(t.Alias);
        return text;
    };
    const auto conditions = [&](const TdaTable& t) {
        QStringList parts;
        for (const TdaJoinCondition& c : t.Conditions)
            parts << QLatin1Char('(') + ref(c.Left) + QLatin1Char(' ') + c.Operator + QLatin1Char(' ') + ref(c.Right)
                    + QLatin1Char(')');
        // Each condition is put in parentheses and they are ANDed, e.g. "(o.id = l.`order`) AND
        // (o.`n``r` >= l.n)".
        return parts.join(QStringLiteral(" AND "));
    };

    QStringList lines;
    QStringList fields;
    for (const TdaSelectedField& f : SelectFields) {
        QString text = ref(f.Field);
        // An alias equal to the field name is dropped, so o.id aliased "id" stays "o.id".
        if (!f.SQLAlias.isEmpty() && f.SQLAlias != f.Field.FieldName)
            text += QStringLiteral(" AS ") + quote(f.SQLAlias); // an alias is a name like any other
        fields << text;
    }
    lines << QStringLiteral("SELECT ") + (fields.isEmpty() ? QStringLiteral("*") : fields.join(QStringLiteral(", ")));

    const bool oldJoins = serverVersion < kFirstJoinSyntax;
    QString from = QStringLiteral("FROM ") + table(Tables.front());
    QStringList innerGroups;
    for (std::size_t i = 1; i < Tables.size(); ++i) {
        const TdaTable& t = Tables[i];
        // On old servers an inner join is written as ", table " and its conditions are kept as one
        // group for WHERE. The trailing blank leaves two blanks before a following join keyword;
        // trimmed() below removes it when the table comes last. Other joins, and every join on
        // newer servers, get their keyword and an ON clause.
        if (oldJoins && t.JoinType == TdaJoinType::dajtInner) {
            from += QStringLiteral(" , ") + table(t) + QLatin1Char(' ');
            if (!t.Conditions.empty())
                innerGroups << conditions(t);
            continue;
        }
        from += QLatin1Char(' ') + JoinKeyword(t.JoinType) + QLatin1Char(' ') + table(t);
        if (!t.Conditions.empty())
            from += QStringLiteral(" ON ") + conditions(t);
    }
    lines << from.trimmed();

    QStringList where;
    for (const TdaCriterion& c : Criteria)
        where << ref(c.Field) + QLatin1Char(' ') + c.Operator + QLatin1Char(' ')
                + (isNumber(c.Value) ? c.Value : textLiteral(c.Value));
    QString whereText;
    if (!where.isEmpty())
        whereText = QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND "));
    if (!innerGroups.isEmpty()) {
        const QString joined = innerGroups.join(QStringLiteral(" AND "));
        // With criteria, the groups are appended as one parenthesized AND term, e.g. "... AND
        // ((o.cust = customers.id))"; without criteria they open the WHERE clause alone.
        whereText = whereText.isEmpty() ? QStringLiteral("WHERE ") + joined
                                        : whereText + QStringLiteral(" AND (") + joined + QLatin1Char(')');
    }
    if (!whereText.isEmpty())
        lines << whereText;

    QStringList order;
    for (const TdaOrderField& o : OrderFields)
        order << ref(o.Field) + (o.Descending ? QStringLiteral(" DESC") : QString());
    if (!order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "));
    return lines;
}

} // namespace quarim
