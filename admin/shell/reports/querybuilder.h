#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quarim {

class TdaMySQLSession;

enum class TdaJoinType { dajtNone, dajtInner, dajtOuter, dajtLeftOuter, dajtRightOuter };

// A column of a table of the query, by the table's alias.
struct TdaFieldRef {
    QString TableAlias;
    QString FieldName;
};

struct TdaJoinCondition {
    TdaFieldRef Left;
    QString Operator = QStringLiteral("=");
    TdaFieldRef Right;
};

// A table of the query; every table after the first is joined to those before it.
struct TdaTable {
    QString TableName;
    QString Alias; // empty: the table name
    TdaJoinType JoinType = TdaJoinType::dajtInner;
    std::vector<TdaJoinCondition> Conditions;

    QString EffectiveAlias() const { return Alias.isEmpty() ? TableName : Alias; }
};

struct TdaSelectedField {
    TdaFieldRef Field;
    QString SQLAlias;
};

// field operator value; the value is written as a quoted text unless it is a number.
struct TdaCriterion {
    TdaFieldRef Field;
    QString Operator = QStringLiteral("=");
    QString Value;
};

struct TdaOrderField {
    TdaFieldRef Field;
    bool Descending = false;
};

// The report designer's query: tables with their joins, selected fields, criteria
// and order, written as MySQL text by the session's vocabulary and server version.
class TdaSQL {
public:
    // Joins move into WHERE below this version (3.23.16).
    static constexpr quint32 kFirstJoinSyntax = 32316;
    // Names with other characters than letters, digits and "_" are quoted from 3.23.6 on.
    static constexpr quint32 kFirstQuotedNames = 32306;

    std::vector<TdaTable> Tables;
    std::vector<TdaSelectedField> SelectFields; // none: every field
    std::vector<TdaCriterion> Criteria;
    std::vector<TdaOrderField> OrderFields;

    // The query's lines; empty without tables.
    QStringList GetSQLText(const TdaMySQLSession& session) const;
    QStringList GetSQLText(const TdaMySQLSession& session, quint32 serverVersion) const;

    static QString QuoteName(const QString& name, const TdaMySQLSession& session, quint32 serverVersion);
    static QString JoinKeyword(TdaJoinType type);
};

} // namespace quarim
