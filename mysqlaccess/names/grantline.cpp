#include "mysqlaccess/names/grantline.h"

#include "mysqlaccess/names/mysqlnames.h"

namespace mysqlaccess {

namespace {

const QLatin1String kHead("GRANT ");
const QLatin1String kOn(" ON ");
const QLatin1String kTo(" TO ");
const QLatin1String kPublic("PUBLIC");

// One name of a level: backquoted, '*', or bare up to the dot or a blank; `at`
// moves past it. None when no name stands there.
std::optional<QString> levelName(const QString& line, qsizetype& at)
{
    if (at >= line.size())
        return std::nullopt;
    if (line[at] == u'*') {
        ++at;
        return QStringLiteral("*");
    }
    if (line[at] == u'`') {
        const qsizetype end = QuotedNameEnd(line, at);
        if (end < 0)
            return std::nullopt;
        QString name = UnquotedName(line, at, end);
        at = end;
        return name;
    }
    const qsizetype start = at;
    while (at < line.size() && line[at] != u'.' && line[at] != u' ')
        ++at;
    return at == start ? std::nullopt : std::optional<QString>(line.mid(start, at - start));
}

// Past a grantee's name (backquoted, single-quoted or bare) at `at`; -1 when the
// line ends inside its quotes.
qsizetype granteeNameEnd(const QString& line, qsizetype at)
{
    if (at < line.size() && line[at] == u'`')
        return QuotedNameEnd(line, at);
    if (at < line.size() && line[at] == u'\'') {
        for (++at; at < line.size(); ++at) {
            if (line[at] == u'\\') {
                ++at;
            } else if (line[at] == u'\'') {
                if (at + 1 < line.size() && line[at + 1] == u'\'')
                    ++at;
                else
                    return at + 1;
            }
        }
        return -1;
    }
    while (at < line.size() && line[at] != u'@' && line[at] != u' ')
        ++at;
    return at;
}

} // namespace

std::optional<GrantLine> ParseGrantLine(const QString& line)
{
    if (!line.startsWith(kHead))
        return std::nullopt;
    GrantLine grant;
    // The privileges up to " ON ", split at commas; both only outside the
    // backquotes and parentheses of column lists, whose names may hold either.
    QString item;
    int depth = 0;
    bool quoted = false;
    qsizetype at = kHead.size();
    for (; at < line.size(); ++at) {
        const QChar c = line[at];
        if (c == u'`')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        if (!quoted && depth == 0) {
            if (QStringView(line).mid(at).startsWith(kOn))
                break;
            if (c == u',') {
                grant.privileges << item.trimmed();
                item.clear();
                continue;
            }
        }
        item += c;
    }
    if (at >= line.size())
        return std::nullopt;
    grant.privileges << item.trimmed();
    at += kOn.size();
    const std::optional<QString> first = levelName(line, at);
    if (!first || at >= line.size() || line[at] != u'.')
        return std::nullopt;
    ++at;
    const std::optional<QString> second = levelName(line, at);
    if (!second || !QStringView(line).mid(at).startsWith(kTo))
        return std::nullopt;
    grant.level = {*first, *second};
    at += kTo.size();
    if (QStringView(line).mid(at).startsWith(kPublic)
        && (at + kPublic.size() == line.size() || line[at + kPublic.size()] == u' ')) {
        grant.grantee = GrantLine::Grantee::Public;
        return grant;
    }
    const qsizetype end = granteeNameEnd(line, at);
    if (end <= at)
        return std::nullopt;
    grant.grantee = end < line.size() && line[end] == u'@' ? GrantLine::Grantee::User : GrantLine::Grantee::Roles;
    return grant;
}

} // namespace mysqlaccess
