/*
 * Composes the quoted identifiers, escaped texts, hex literals and day ranges that the workstation
 * splices into SQL statements.
 */
#include "workstation/core/db/sqlliterals.h"

#include "common/hexliteral/hexliteral.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "platform/codepage.h"

namespace workstation {

QString quoteIdentifier(const QString& name)
{
    return mysqlaccess::BacktickedName(name);
}

QString escapeSqlText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return escaped;
}

QString escapeLikeText(const QString& text)
{
    QString pattern = text;
    // Backslashes are doubled first so that the ones added before % and _ are not doubled again.
    // escapeSqlText then doubles every backslash once more for the literal. So "a_b" becomes
    // a\\_b, which the server reads as a\_b, and LIKE then matches only a literal underscore.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    pattern.replace(QLatin1Char('%'), QLatin1String("\\%"));
    pattern.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return escapeSqlText(pattern);
}

QString ToSqlHex(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("''");
    return QString::fromLatin1(common::hexLiteral(bytes));
}

QString ToSqlHexText(const QString& text)
{
    // The text is first encoded to code page 1251 bytes, so the hex digits describe those bytes
    // and not the UTF-16 text.
    return ToSqlHex(platform::fromUnicode(text, platform::CodePage::Cp1251));
}

QString SqlCp1251Literal(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("''");
    // The _cp1251 introducer makes the server read the hex bytes as text in that character set
    // rather than as a binary string.
    return QStringLiteral("_cp1251 ") + ToSqlHexText(text);
}

std::optional<QString> SqlIdentifier(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    return quoteIdentifier(name);
}

namespace {

QString sqlDay(const QDate& day)
{
    return QLatin1Char('\'') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

} // namespace

QString SqlDayRange(const QString& column, const QDate& day)
{
    if (!day.isValid())
        return QStringLiteral("false");
    // The range is half-open. The next day comes from addDays, which carries over month and year
    // ends, and the "<" bound leaves out the next day's midnight.
    return QLatin1Char('(') + column + QStringLiteral(" >= ") + sqlDay(day) + QStringLiteral(" and ") + column
        + QStringLiteral(" < ") + sqlDay(day.addDays(1)) + QLatin1Char(')');
}

QString SqlFromDay(const QString& column, const QDate& day)
{
    return day.isValid() ? column + QStringLiteral(" >= ") + sqlDay(day) : QStringLiteral("false");
}

QString SqlBeforeDay(const QString& column, const QDate& day)
{
    return day.isValid() ? column + QStringLiteral(" < ") + sqlDay(day) : QStringLiteral("false");
}

} // namespace workstation
