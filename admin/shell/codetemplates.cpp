#include "admin/shell/codetemplates.h"

#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/textencoding.h"

#include <QStringList>

#include <utility>

namespace quarim {
namespace {

// Read whole at every start from the program folder. Templates may hold whole
// scripts, so tens of megabytes are a user's own (and cost a fraction of a second);
// a runaway or hostile file of hundreds is refused, and left as it is.
constexpr qint64 kMaxTemplatesFile = qint64(64) << 20;

// A name or description is one line of the heading, split at its first '|': its
// own bars, backslashes and line breaks are written escaped.
QString headingPart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'|')
            out += u'\\';
        out += c == u'\n' ? QStringLiteral("\\n") : c == u'\r' ? QStringLiteral("\\r") : QString(c);
    }
    return out;
}

// The heading's name and description, each trimmed of the blanks around it; a
// backslash before any other character stands for itself, as older files wrote it.
std::pair<QString, QString> headingParts(QStringView heading)
{
    QString parts[2];
    int part = 0;
    for (qsizetype i = 0; i < heading.size(); ++i) {
        const QChar c = heading[i];
        const QChar next = i + 1 < heading.size() ? heading[i + 1] : QChar();
        if (c == u'\\' && (next == u'\\' || next == u'|' || next == u'n' || next == u'r')) {
            parts[part] += next == u'n' ? u'\n' : next == u'r' ? u'\r' : next;
            ++i;
        } else if (c == u'|' && part == 0) {
            part = 1;
        } else {
            parts[part] += c;
        }
    }
    return {parts[0].trimmed(), parts[1].trimmed()};
}

} // namespace

QString TCodeTemplates::toText() const
{
    QString out;
    for (const TCodeTemplate& item : Items) {
        out += QLatin1Char('[') + headingPart(item.Name) + QStringLiteral(" | ") + headingPart(item.Description)
            + QStringLiteral("]\n");
        for (const QString& line : item.Code.split(QLatin1Char('\n'))) {
            // A code line that looks like a heading or starts with the escape keeps it.
            if (line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char('\\')))
                out += QLatin1Char('\\');
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

void TCodeTemplates::fromText(const QString& text)
{
    std::vector<TCodeTemplate> items;
    QStringList code;
    const auto finish = [&] {
        if (!items.empty())
            items.back().Code = code.join(QLatin1Char('\n'));
        code.clear();
    };
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            finish();
            auto [name, description] = headingParts(QStringView(line).mid(1, line.size() - 2));
            items.push_back({std::move(name), std::move(description), {}});
            continue;
        }
        if (items.empty())
            continue;
        code << (line.startsWith(QLatin1Char('\\')) ? line.mid(1) : line);
    }
    finish();
    Items = std::move(items);
}

platform::Outcome TCodeTemplates::loadFromFile(const QString& fileName)
{
    const platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxTemplatesFile);
    if (!read.ok())
        return platform::Outcome::failed(read.error);
    if (read.missing)
        return {};
    const platform::DecodedText text = platform::decodeUtf8File(read.content);
    if (!text.ok())
        return platform::Outcome::failed(text.fault());
    fromText(text.text);
    ByteOrderMark = text.bom;
    return {};
}

platform::Outcome TCodeTemplates::saveToFile(const QString& fileName) const
{
    // Typed SQL: the owner's alone.
    return platform::replaceFile(fileName, platform::encodeText(toText(), platform::TextEncoding::Utf8, ByteOrderMark).bytes,
                                 platform::kOwnerOnlyFile);
}

} // namespace quarim
