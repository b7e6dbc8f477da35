/*
 * Decides whether a source column's declared type differs from the type created for it, and words
 * a note when it does. DeclaredSourceType rebuilds the declaration from the column's type name and
 * its ODBC data type, precision and scale. TypeChangeNote splits that text and the created type
 * into base name, parameters and trailing words with partsOf. There, canonicalBase maps synonyms
 * to one name, and sameType compares the parts. An empty note means the types are taken as the
 * same.
 */
#include "importplugin/typechange.h"

#include "importplugin/odbc/odbc.h"

#include <QStringList>

namespace ilquent {

namespace {

// A type text taken apart: "decimal(10,2) unsigned" is decimal, "10,2" and "unsigned".
struct TypeParts {
    QString base;
    // Spaces are removed from the parameters, so "10, 2" and "10,2" compare equal.
    QString params;
    QString rest;
    // True whenever parentheses were found, even empty ones, which lets sameType tell "time" from
    // "time()".
    bool hasParams = false;
};

// Maps synonyms to one name, so "numeric(10,2)" and "decimal(10,2)" compare as the same type.
QString canonicalBase(const QString& base)
{
    if (base == QLatin1String("integer"))
        return QStringLiteral("int");
    if (base == QLatin1String("numeric"))
        return QStringLiteral("decimal");
    if (base == QLatin1String("real"))
        return QStringLiteral("double");
    if (base == QLatin1String("character") || base == QLatin1String("bpchar"))
        return QStringLiteral("char");
    // PostgreSQL's own names of the same types.
    if (base == QLatin1String("int2"))
        return QStringLiteral("smallint");
    if (base == QLatin1String("int4"))
        return QStringLiteral("int");
    if (base == QLatin1String("int8"))
        return QStringLiteral("bigint");
    if (base == QLatin1String("float8"))
        return QStringLiteral("double");
    if (base == QLatin1String("float4"))
        return QStringLiteral("float");
    return base;
}

TypeParts partsOf(const QString& type)
{
    TypeParts parts;
    const QString text = type.trimmed().toLower();
    const qsizetype open = text.indexOf(QLatin1Char('('));
    // The closing parenthesis is searched for after the opening one. Without both, the text is
    // split into words instead.
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (open >= 0 && close > open) {
        parts.base = text.left(open).simplified();
        parts.params = text.mid(open + 1, close - open - 1).remove(QLatin1Char(' '));
        parts.rest = text.mid(close + 1).simplified();
        parts.hasParams = true;
    } else {
        // Without parentheses the first word is the base and the rest are trailing words. Empty
        // text gives an empty base.
        const QStringList words = text.simplified().split(QLatin1Char(' '));
        // "double precision" is one name.
        const bool twoWords = words.size() > 1 && words[1] == QLatin1String("precision");
        parts.base = twoWords ? words[0] : words.value(0);
        parts.rest = words.mid(twoWords ? 2 : 1).join(QLatin1Char(' '));
    }
    parts.base = canonicalBase(parts.base);
    return parts;
}

bool isIntegerBase(const QString& base)
{
    for (const char* name : {"tinyint", "smallint", "mediumint", "int", "bigint"})
        if (base == QLatin1String(name))
            return true;
    return false;
}

bool isTemporalBase(const QString& base)
{
    return base == QLatin1String("time") || base == QLatin1String("datetime") || base == QLatin1String("timestamp");
}

// The base name and the trailing words such as "unsigned" must match exactly before the parameters
// are looked at.
bool sameType(const TypeParts& source, const TypeParts& created)
{
    if (source.base != created.base || source.rest != created.rest)
        return false;
    // Integer parameters are ignored, so int(11) and int count as the same type.
    if (isIntegerBase(source.base))
        return true;
    // A source that states no digits of a second has its rows tell them.
    if (isTemporalBase(source.base) && !source.hasParams)
        return true;
    // Anything else compares its parameters as text.
    return source.params == created.params;
}

} // namespace

// Lower-cases the type name and returns it as it is when it is empty or already has parentheses.
// Otherwise a size is appended only to the sized names. For example, varchar with SQL_VARCHAR and
// precision 40 gives "varchar(40)".
QString DeclaredSourceType(const TocColumn& source)
{
    QString type = source.TypeName.trimmed().toLower();
    if (type.isEmpty() || type.contains(QLatin1Char('(')))
        return type;
    // Only where the size is what the type's own declaration states: a bit's, an
    // enum's or a set's size is no part of how it was declared.
    static const QStringList kSized
        = {QStringLiteral("char"),      QStringLiteral("varchar"),   QStringLiteral("nchar"),   QStringLiteral("nvarchar"),
           QStringLiteral("binary"),    QStringLiteral("varbinary"), QStringLiteral("decimal"), QStringLiteral("numeric"),
           QStringLiteral("character"), QStringLiteral("bpchar")};
    // A float or double reported as a decimal was declared with its digits: float(10,2).
    static const QStringList kScaledFloating = {QStringLiteral("float"), QStringLiteral("double"), QStringLiteral("real")};
    const bool scaledFloating
        = (source.DataType == SQL_NUMERIC || source.DataType == SQL_DECIMAL) && kScaledFloating.contains(type);
    // Unsized names such as int or text come back unchanged.
    if (!kSized.contains(type) && !scaledFloating)
        return type;
    switch (source.DataType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
        // A precision of 0 adds no size, and the bare name is returned.
        if (source.Precision > 0)
            type += QStringLiteral("(%1)").arg(source.Precision);
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        if (source.Precision > 0)
            type += QStringLiteral("(%1,%2)").arg(source.Precision).arg(source.Scale);
        break;
    default:
        break;
    }
    return type;
}

QString TypeChangeNote(const TocColumn& source, const QString& createdType)
{
    const QString declared = DeclaredSourceType(source);
    // No note is made when there is no declared type or when the parts match.
    if (declared.isEmpty() || sameType(partsOf(declared), partsOf(createdType)))
        return {};
    // For example, "varchar(40) is created as longtext".
    return QStringLiteral("%1 is created as %2").arg(declared, createdType);
}

} // namespace ilquent
