#include "mysqlaccess/dump/showngrants.h"

#include "mysqlaccess/names/mysqlnames.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace mysqlaccess {

namespace {

// A name in backticks (doubled inside) or a "*" at `at`; `at` moves past it.
std::optional<QString> takeName(const QString& text, qsizetype& at)
{
    if (at < text.size() && text.at(at) == QLatin1Char('*')) {
        ++at;
        return QStringLiteral("*");
    }
    if (at >= text.size() || text.at(at) != QLatin1Char('`'))
        return std::nullopt;
    const qsizetype end = QuotedNameEnd(text, at);
    if (end < 0)
        return std::nullopt;
    QString name = UnquotedName(text, at, end);
    at = end;
    return name;
}

// The privileges before " ON ", each without a column list (a column's privilege
// is not the table's); the end of the list in `at`.
QStringList takePrivileges(const QString& line, qsizetype& at)
{
    QStringList privileges;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = at; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('`'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('('))
            ++depth;
        if (depth == 0 && !quoted && c != QLatin1Char(')'))
            current += c;
        if (!quoted && c == QLatin1Char(')') && depth > 0) {
            --depth;
            current += QStringLiteral("()"); // marks a column privilege
        }
        if (depth == 0 && !quoted && line.mid(i + 1, 4) == QLatin1String(" ON ")) {
            at = i + 5;
            for (const QString& privilege : current.split(QLatin1Char(',')))
                if (!privilege.contains(QLatin1String("()")))
                    privileges << privilege.trimmed().toUpper();
            return privileges;
        }
    }
    at = -1;
    return {};
}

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

// Who a line's grants go to: a user (`name`@`host`), PUBLIC, or a role (`name`).
std::optional<ShownGrants::Grantee> takeGrantee(const QString& line, qsizetype at)
{
    static const QLatin1String kTo(" TO ");
    static const QLatin1String kPublic("PUBLIC");
    if (line.mid(at, kTo.size()) != kTo)
        return std::nullopt;
    at += kTo.size();
    if (line.mid(at, kPublic.size()) == kPublic && (at + kPublic.size() == line.size() || line.at(at + kPublic.size()) == u' '))
        return ShownGrants::Grantee::Public;
    if (!takeName(line, at))
        return std::nullopt;
    return at < line.size() && line.at(at) == u'@' ? ShownGrants::Grantee::User : ShownGrants::Grantee::Roles;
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
    static const QLatin1String kGrant("GRANT ");
    for (const QString& line : lines) {
        if (!line.startsWith(kGrant))
            continue;
        qsizetype at = kGrant.size();
        const QStringList privileges = takePrivileges(line, at);
        if (at < 0 || privileges.isEmpty())
            continue; // a role granted, or column privileges alone
        // Privileges on one stored program or a proxy say nothing of what is read here.
        if (line.at(at) != QLatin1Char('`') && line.at(at) != QLatin1Char('*'))
            continue;
        const std::optional<QString> database = takeName(line, at);
        if (!database || at >= line.size() || line.at(at) != QLatin1Char('.'))
            continue;
        ++at;
        const std::optional<QString> table = takeName(line, at);
        if (!table)
            continue;
        const std::optional<Grantee> grantee = takeGrantee(line, at);
        if (!grantee)
            continue;
        Grant grant;
        grant.grantee = *grantee;
        grant.privileges = privileges;
        grant.global = *database == QLatin1String("*");
        if (!grant.global)
            grant.database = *database;
        if (*table != QLatin1String("*"))
            grant.table = *table;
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
