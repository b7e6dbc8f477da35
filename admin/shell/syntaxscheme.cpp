/*
 * Reads and writes the editors' colouring scheme as line text: a header line, then a "block" line
 * per block, each followed by "group", "style" and "words" lines per keyword group. fromText
 * parses into a local list and takes it only when the whole text parsed, so a bad text leaves the
 * scheme as it was. loadFromFile adds a size cap, UTF-8 decoding and the byte order mark flag;
 * GetReservedWords reads a scheme's reserved words.
 */
#include "admin/shell/syntaxscheme.h"

#include "mysqlaccess/names/mysqlnames.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/textencoding.h"

namespace quarim {
namespace {

const QString kSchemeHeader = QStringLiteral("# Quarim syntax scheme 1");
const QString kBlockPrefix = QStringLiteral("block ");
const QString kGroup = QStringLiteral("group ");
const QString kStyle = QStringLiteral("style ");
const QString kWords = QStringLiteral("words ");
// Read at every start from the program folder: a larger file is none of ours.
constexpr qint64 kMaxSchemeFile = qint64(4) << 20;

} // namespace

TSyntaxScheme TSyntaxScheme::defaultScheme()
{
    TSyntaxScheme scheme;
    TSyntaxBlock block{QStringLiteral("SQL"), {}};
    block.Groups.push_back({QStringLiteral("Reserved"), QStringLiteral("bold"), mysqlaccess::ServerReservedWords()});
    scheme.Blocks.push_back(block);
    return scheme;
}

QString TSyntaxScheme::toText() const
{
    // For block "SQL" with group "Reserved", style "bold" and words select,from this gives the
    // header, "block SQL", "group Reserved", "style bold" and "words select,from", one per line.
    QString out = kSchemeHeader + QLatin1Char('\n');
    for (const TSyntaxBlock& block : Blocks) {
        out += kBlockPrefix + block.Name + QLatin1Char('\n');
        for (const TKeywordGroup& group : block.Groups) {
            out += kGroup + group.Name + QLatin1Char('\n');
            out += kStyle + group.Style + QLatin1Char('\n');
            out += kWords + group.Words.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
    }
    return out;
}

bool TSyntaxScheme::fromText(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed() != kSchemeHeader)
        return false;
    std::vector<TSyntaxBlock> blocks;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        // Trimming makes CRLF line ends and indentation harmless, and turns an empty list written
        // as "style " into bare "style".
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(kBlockPrefix)) {
            blocks.push_back({line.mid(kBlockPrefix.size()), {}});
            continue;
        }
        // Any group, style or words line before the first block line means the text is no scheme.
        if (blocks.empty())
            return false;
        auto& groups = blocks.back().Groups;
        if (line.startsWith(kGroup)) {
            groups.push_back({line.mid(kGroup.size()), {}, {}});
        } else if (!groups.empty() && line.startsWith(kStyle)) {
            groups.back().Style = line.mid(kStyle.size());
        } else if (!groups.empty() && line.startsWith(kWords)) {
            groups.back().Words = line.mid(kWords.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (!groups.empty() && (line == kStyle.trimmed() || line == kWords.trimmed())) {
            continue; // empty style or word list
        } else {
            return false;
        }
    }
    Blocks = std::move(blocks);
    return true;
}

TSchemeFileLoad TSyntaxScheme::loadFromFile(const QString& fileName)
{
    const platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxSchemeFile);
    if (!read.ok() || read.missing)
        return {read.missing, read.error};
    const platform::DecodedText text = platform::decodeUtf8File(read.content);
    if (!text.ok())
        return {false, text.fault()};
    if (!fromText(text.text))
        return {false, QStringLiteral("it holds no syntax scheme")};
    // Set only after a successful parse, so a failed load keeps the old flag along with the old
    // scheme.
    ByteOrderMark = text.bom;
    return {false, {}};
}

platform::Outcome TSyntaxScheme::saveToFile(const QString& fileName) const
{
    // Like the other settings files beside it.
    return platform::replaceFile(fileName, platform::encodeText(toText(), platform::TextEncoding::Utf8, ByteOrderMark).bytes,
                                 platform::kOwnerOnlyFile);
}

QStringList GetReservedWords(const TSyntaxScheme& scheme)
{
    QStringList words;
    if (scheme.Blocks.empty())
        return words;
    for (const TKeywordGroup& group : scheme.Blocks.front().Groups) {
        // Each matching group clears the list first, so of several "reserved" groups only the last
        // counts.
        if (group.Name.toLower() != QLatin1String("reserved"))
            continue;
        words.clear();
        for (const QString& word : group.Words)
            words << word.trimmed().toLower();
    }
    // Drops words that were only blanks. Words " Select,FROM,select" give "from" and "select".
    words.removeAll(QString());
    words.sort();
    words.removeDuplicates();
    return words;
}

} // namespace quarim
