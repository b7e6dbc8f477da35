#include "mysqlaccess/dump/showngrants.h"

#include <QRegularExpression>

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
    QString name;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('`')) {
            name += text.at(i);
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('`')) {
            name += QLatin1Char('`');
            ++i;
            continue;
        }
        at = i + 1;
        return name;
    }
    return std::nullopt;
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

} // namespace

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
        Grant grant;
        grant.privileges = privileges;
        grant.global = *database == QLatin1String("*");
        if (!grant.global)
            grant.database = *database;
        if (*table != QLatin1String("*"))
            grant.table = *table;
        m_grants.push_back(grant);
    }
}

bool ShownGrants::allows(const QString& privilege, const QString& database, const QString& table) const
{
    for (const Grant& grant : m_grants) {
        if (!grant.privileges.contains(privilege) && !grant.privileges.contains(QLatin1String("ALL PRIVILEGES")))
            continue;
        if (grant.global)
            return true;
        if (grant.table.isEmpty() && databaseMatches(grant.database, database))
            return true;
        if (!table.isEmpty() && grant.table == table && grant.database == database)
            return true;
    }
    return false;
}

} // namespace mysqlaccess
