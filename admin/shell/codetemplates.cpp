#include "admin/shell/codetemplates.h"

#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/textencoding.h"

#include <QStringList>

namespace quarim {
namespace {

// Read whole at every start from the program folder. Templates may hold whole
// scripts, so tens of megabytes are a user's own (and cost a fraction of a second);
// a runaway or hostile file of hundreds is refused, and left as it is.
constexpr qint64 kMaxTemplatesFile = qint64(64) << 20;

} // namespace

QString TCodeTemplates::toText() const
{
    QString out;
    for (const TCodeTemplate& item : Items) {
        out += QLatin1Char('[') + item.Name + QStringLiteral(" | ") + item.Description + QStringLiteral("]\n");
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
            const QString heading = line.mid(1, line.size() - 2);
            const qsizetype bar = heading.indexOf(QLatin1Char('|'));
            items.push_back(
                {(bar < 0 ? heading : heading.left(bar)).trimmed(), bar < 0 ? QString() : heading.mid(bar + 1).trimmed(), {}});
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
