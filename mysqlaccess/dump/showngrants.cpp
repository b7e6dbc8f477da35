#include "mysqlaccess/dump/showngrants.h"

#include "mysqlaccess/names/grantline.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace mysqlaccess {

namespace {

// A database grant's name is a pattern: "%" and "_" stand for any characters and
// one, "\_" and "\%" for themselves.
bool databaseMatches(const QString& pattern, const QString& database)
{
    QString expression;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < pattern.size())
            expression += QRegularExpression::escape(QString(pattern.at(++i)));
        else if (c == QLatin1Char('%'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression), QRegularExpression::DotMatchesEverythingOption)
        .match(database)
        .hasMatch();
}

// The longest database name the server ranks patterns against.
constexpr quint64 kDatabaseNameLength = 64;
// The server counts each wildcard kind up to this many.
constexpr quint64 kWildcardCountCap = 31;

} // namespace

quint64 ShownGrants::specificity(const QString& pattern)
{
    // The server's own measure of how many names a pattern matches, on its bytes:
    // the literal bytes, the "_", the runs of "%", and the literal bytes before the
    // first wildcard breaking ties (fewer first).
    const QByteArray bytes = pattern.toUtf8();
    quint64 literalBytes = 0, singleWildcards = 0, percentRuns = 0, literalPrefix = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '%' || c == '_') {
            if (percentRuns == 0 && singleWildcards == 0)
                literalPrefix = literalBytes;
            if (c == '_') {
                ++singleWildcards;
                continue;
            }
            ++percentRuns;
            while (i + 1 < bytes.size() && bytes.at(i + 1) == '%')
                ++i;
            continue;
        }
        if (c == '\\' && i + 1 < bytes.size())
            ++i;
        ++literalBytes;
    }
    percentRuns = std::min(percentRuns, kWildcardCountCap);
    singleWildcards = std::min(singleWildcards, kWildcardCountCap);
    // What the runs of "%" may still stand for in a name of the longest length.
    const quint64 percentLength = percentRuns == 0 || literalBytes + singleWildcards >= kDatabaseNameLength
        ? 0
        : kDatabaseNameLength - literalBytes - singleWildcards;
    // The rank is one number of these digits, so its parts never carry into each other.
    constexpr quint64 lengthBase = kDatabaseNameLength + 1;
    constexpr quint64 countBase = kWildcardCountCap + 1;
    if (percentLength > singleWildcards)
        return (((percentLength * 2 + 1) * lengthBase + percentRuns) * countBase + singleWildcards) * lengthBase + literalPrefix;
    return (((singleWildcards * 2) * lengthBase + percentLength) * countBase + percentRuns) * lengthBase + literalPrefix;
}

ShownGrants::ShownGrants(const QStringList& lines)
{
    for (const QString& line : lines) {
        // A role granted, PROXY and a stored program's grant say nothing of what is read here.
        const std::optional<GrantLine> read = ParseGrantLine(line);
        if (!read)
            continue;
        Grant grant;
        // A column's privilege is not the table's.
        for (const QString& privilege : read->privileges)
            if (!privilege.contains(u'('))
                grant.privileges << privilege.toUpper();
        if (grant.privileges.isEmpty())
            continue;
        grant.grantee = read->grantee;
        grant.global = read->level[0] == QLatin1String("*");
        if (!grant.global)
            grant.database = read->level[0];
        if (read->level[1] != QLatin1String("*"))
            grant.table = read->level[1];
        m_grants.push_back(grant);
    }
}

namespace {

bool holds(const QStringList& privileges, const QString& privilege)
{
    return privileges.contains(privilege) || privileges.contains(QLatin1String("ALL PRIVILEGES"));
}

} // namespace

bool ShownGrants::databaseRowAllows(Grantee grantee, const QString& privilege, const QString& database) const
{
    // The rows of one name are one row to the server (a role's and the roles'
    // granted to it merge); of the names that match, only the most specific counts.
    std::optional<quint64> best;
    QHash<QString, QStringList> rows;
    for (const Grant& grant : m_grants) {
        if (grant.grantee != grantee || grant.global || !grant.table.isEmpty() || !databaseMatches(grant.database, database))
            continue;
        const quint64 rank = specificity(grant.database);
        if (best && rank > *best)
            continue;
        if (!best || rank < *best)
            rows.clear();
        best = rank;
        rows[grant.database] << grant.privileges;
    }
    return !rows.isEmpty()
        && std::all_of(rows.cbegin(), rows.cend(), [&](const QStringList& privileges) { return holds(privileges, privilege); });
}

bool ShownGrants::allows(const QString& privilege, const QString& database, const QString& table) const
{
    for (const Grant& grant : m_grants) {
        if (!holds(grant.privileges, privilege))
            continue;
        if (grant.global)
            return true;
        if (!table.isEmpty() && grant.table == table && grant.database == database)
            return true;
    }
    static constexpr Grantee kGrantees[] = {Grantee::User, Grantee::Roles, Grantee::Public};
    return std::any_of(std::cbegin(kGrantees), std::cend(kGrantees),
                       [&](Grantee grantee) { return databaseRowAllows(grantee, privilege, database); });
}

} // namespace mysqlaccess
