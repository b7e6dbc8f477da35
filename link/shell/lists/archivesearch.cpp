#include "link/shell/lists/archivesearch.h"

#include "link/channel/telegramfiles.h"
#include "link/shell/engine/officetime.h"
#include "link/shell/lists/telegramlist.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

#include <limits>
#include <optional>
#include <tuple>

namespace vorlink {
namespace {

constexpr qsizetype kIndexDigitsFrom = 3; // the 4th to 6th characters of the index
constexpr qsizetype kPatternLength = 3;
const QTime kDayEnd(23, 59, 59, 999);

// A file's text a piece at a time, so that a search holds no more than a piece
// of any file: UTF-16 after its byte-order mark (unless the archive is 8-bit
// throughout), else code page 1251.
class TextPieces {
public:
    static constexpr qint64 kPieceBytes = 256 * 1024;

    TextPieces(const QString& path, bool ansi)
        : m_path(path)
        , m_ansi(ansi)
    {
    }
    bool open()
    {
        // Streamed, so of any size; but only the regular file itself.
        m_file.emplace(m_path, std::numeric_limits<qint64>::max());
        if (!m_file->ok())
            return false;
        if (!m_ansi) {
            const QByteArray mark = m_file->readAt(0, 2).bytes();
            m_littleEndian = mark == QByteArray("\xFF\xFE", 2);
            m_bigEndian = mark == QByteArray("\xFE\xFF", 2);
            if (m_littleEndian || m_bigEndian)
                std::ignore = m_file->read(2);
        }
        return true;
    }
    // The next piece; nothing at the end of the file.
    std::optional<QString> next()
    {
        QByteArray bytes = m_file->read(kPieceBytes).bytes();
        if (bytes.isEmpty())
            return std::nullopt;
        if (!m_littleEndian && !m_bigEndian)
            return platform::toUnicode(bytes, platform::CodePage::Cp1251);
        // An odd last byte of the file is dropped, as a whole read drops it.
        if (bytes.size() % 2 != 0)
            bytes.chop(1);
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto first = static_cast<unsigned char>(bytes[2 * i]);
            const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
            text[i] = QChar(char16_t(m_littleEndian ? (second << 8) | first : (first << 8) | second));
        }
        return text;
    }

private:
    QString m_path;
    std::optional<platform::FileReader> m_file;
    bool m_ansi;
    bool m_littleEndian = false;
    bool m_bigEndian = false;
};

// Finds a text in a stream of pieces, across their borders.
class PieceMatch {
public:
    explicit PieceMatch(const QString& searchedText)
        : m_searchedText(searchedText)
        , m_found(searchedText.isEmpty())
    {
    }
    void feed(QStringView piece)
    {
        if (m_found)
            return;
        m_carry += piece;
        m_found = m_carry.contains(m_searchedText);
        m_carry = m_carry.right(m_searchedText.size() - 1);
    }
    bool found() const { return m_found; }

private:
    QString m_searchedText;
    QString m_carry;
    bool m_found;
};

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
        // Links, FIFOs and devices are none of the archive's telegrams.
        for (const QString& name : platform::listFolder(folder, mask)) {
            const QFileInfo info(dir.filePath(name));
            if (!isAsciiDigit(name.front()) || isUnlistedName(name))
                continue;
            const QDateTime written = info.lastModified();
            if (written < from || written > to)
                continue;
            if (!m_query.index.isEmpty() || !m_query.text.isEmpty()) {
                const std::optional<bool> matched = matches(info.filePath());
                if (!matched) {
                    m_result.error = QStringLiteral("Cannot open file \"") + info.filePath() + u'"';
                    return false;
                }
                if (!*matched)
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
    // The index in one of the first two lines (a file of fewer lines has none),
    // the text anywhere; nothing when the file cannot be read.
    std::optional<bool> matches(const QString& path) const
    {
        TextPieces pieces(path, m_config.saveTlgAnsi);
        if (!pieces.open())
            return std::nullopt;
        PieceMatch index(m_query.index);
        PieceMatch text(m_query.text);
        // Line ends seen (CR LF is one), and whether a second line has begun.
        int lineEnds = 0;
        bool afterCarriageReturn = false;
        bool secondLine = false;
        while (const std::optional<QString> piece = pieces.next()) {
            text.feed(*piece);
            if (lineEnds < 2) {
                qsizetype scopeEnd = piece->size();
                for (qsizetype i = 0; i < piece->size() && lineEnds < 2; ++i) {
                    const QChar c = piece->at(i);
                    const bool secondHalf = afterCarriageReturn && c == u'\n';
                    afterCarriageReturn = c == u'\r';
                    if (secondHalf)
                        continue;
                    if (lineEnds == 1)
                        secondLine = true;
                    if (c == u'\r' || c == u'\n') {
                        if (++lineEnds == 2)
                            scopeEnd = i;
                    }
                }
                index.feed(QStringView(*piece).left(scopeEnd));
            }
            if (text.found() && (lineEnds >= 2 || m_query.index.isEmpty()))
                break;
        }
        const bool indexMatches = m_query.index.isEmpty() || (secondLine && index.found());
        return indexMatches && text.found();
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
    for (const auto& [folderChosen, root] : {std::pair{query.received, config.pathInp}, std::pair{query.sent, config.pathOut}}) {
        if (!folderChosen)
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
