#include "link/shell/lists/archivesearch.h"

#include "link/channel/telegramfiles.h"
#include "link/shell/engine/officetime.h"
#include "link/shell/lists/telegramlist.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>

namespace vorlink {
namespace {

constexpr qsizetype kIndexDigitsFrom = 3; // the 4th to 6th characters of the index
constexpr qsizetype kPatternLength = 3;
const QTime kDayEnd(23, 59, 59, 999);

std::optional<QString> readForSearch(const QString& path, bool ansi)
{
    if (!ansi)
        return LoadTelegramText(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return platform::toUnicode(file.readAll(), platform::CodePage::Cp1251);
}

class FolderSearch {
public:
    FolderSearch(const SearchQuery& query, const _tlg_config& config, bool withMarks, SearchResult& result)
        : m_query(query)
        , m_config(config)
        , m_withMarks(withMarks)
        , m_result(result)
    {
    }

    // False when the search has to stop.
    bool search(const QString& folder, const QString& mask, const QDateTime& from, const QDateTime& to)
    {
        const QDir dir(folder);
        for (const QFileInfo& info : dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString name = info.fileName();
            if (!isAsciiDigit(name.front()) || isUnlistedName(name))
                continue;
            const QDateTime written = info.lastModified();
            if (written < from || written > to)
                continue;
            if (!m_query.index.isEmpty() || !m_query.text.isEmpty()) {
                const std::optional<QString> text = readForSearch(info.filePath(), m_config.saveTlgAnsi);
                if (!text) {
                    m_result.error = QStringLiteral("Cannot open file \"") + info.filePath() + u'"';
                    return false;
                }
                if (!matches(*text))
                    continue;
            }
            SearchHit hit{written.toString(QStringLiteral("dd.MM.yy")), written.toString(QStringLiteral("hh:mm")), name,
                          dir.path() + u'/', std::nullopt};
            if (m_withMarks)
                hit.marked = ReadFileMark(info.filePath()).value_or(false);
            m_result.hits << hit;
        }
        return true;
    }

private:
    bool matches(const QString& text) const
    {
        if (!m_query.index.isEmpty()) {
            const QStringList lines = textLines(text);
            if (lines.size() < 2 || (!lines[0].contains(m_query.index) && !lines[1].contains(m_query.index)))
                return false;
        }
        return m_query.text.isEmpty() || text.contains(m_query.text);
    }

    const SearchQuery& m_query;
    const _tlg_config& m_config;
    bool m_withMarks;
    SearchResult& m_result;
};

} // namespace

QString searchCategoryLetter(bool simple, bool urgent)
{
    if (simple == urgent)
        return QStringLiteral("?");
    return simple ? QStringLiteral("u") : QStringLiteral("q");
}

QString searchNumberPattern(const QString& index)
{
    QString pattern(kPatternLength, u'?');
    for (qsizetype i = 0; i < kPatternLength; ++i) {
        const qsizetype at = kIndexDigitsFrom + i;
        if (at < index.size() && isAsciiDigit(index[at]))
            pattern[i] = index[at];
    }
    return pattern;
}

SearchResult SearchArchive(const SearchQuery& query, const _tlg_config& config, const QDate& today, bool withMarks)
{
    SearchResult result;
    const QDate first = query.byDate ? query.from : today;
    const QDate last = query.byDate ? query.to : today;
    const QTime windowStart = query.byTime ? query.timeFrom : QTime(0, 0);
    const QTime windowEnd = query.byTime ? query.timeTo : kDayEnd;
    const QString pattern
        = searchCategoryLetter(query.simple, query.urgent) + searchNumberPattern(query.index) + QStringLiteral(".?*");
    FolderSearch search(query, config, withMarks, result);
    for (const auto& [wanted, root] : {std::pair{query.received, config.pathInp}, std::pair{query.sent, config.pathOut}}) {
        if (!wanted)
            continue;
        for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
            const QString dayText = formatDateTimeText(config.dayFormat, QDateTime(day, QTime(0, 0)));
            if (!search.search(TelegramFiles::FolderPath(root) + dayText, dayText + pattern, QDateTime(day, windowStart),
                               QDateTime(day, windowEnd)))
                return result;
        }
    }
    return result;
}

} // namespace vorlink
