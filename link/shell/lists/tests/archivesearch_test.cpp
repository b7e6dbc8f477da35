/*
 * Runs the archive search against a small archive that the fixture writes, with chosen
 * modification times, into its temporary folder. Each test calls SearchArchive and compares the
 * hit names or whole rows. The cases cover name patterns built from category and index, date and
 * time windows, index and text filters, and piece-wise reading of large 8-bit and UTF-16 files.
 * They also cover links and other non-regular files, an 8-bit-only archive, and a file that cannot
 * be opened, which is read as the user nobody when the tests run as root.
 */
#include "link/shell/lists/archivesearch.h"

#include "platform/codepage.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFile>

#include <sys/fsuid.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vorlink {
namespace {

// The fixture's today: files under the 0312 folders get this day, and those under 0311 get the day
// before.
const QDate kDay(2026, 3, 12);

class ArchiveSearchTest : public ::testing::Test {
protected:
    ArchiveSearchTest()
    {
        // SearchArchive appends the day folder's name to TelegramFiles::FolderPath of these roots.
        m_config.pathInp = QStringLiteral("inp\\");
        m_config.pathOut = QStringLiteral("out\\");
        // Off, so a file that begins with a byte-order mark is read as UTF-16;
        // RowsAndAnAnsiArchive turns it on.
        m_config.saveTlgAnsi = false;
        // Received: 0312u141.001 at 10:00, 0312q142.002 at 23:59:59.5 (UTF-16), in progress files.
        put("inp/0312/0312u141.001", "ЗЦЗЦ 141141\r\nТЕКСТ А\r\n", QTime(10, 0));
        // 23:59:59.5 lies inside the default window, which ends at 23:59:59.999, but outside any
        // window that ends at a whole second before midnight.
        put("inp/0312/0312q142.002", "", QTime(23, 59, 59, 500), QStringLiteral("ЗЦЗЦ 350142\r\nслово\r\n"));
        // These carry the same text as 0312u141.001, so a result that lacks them shows that
        // isUnlistedName drops them.
        put("inp/0312/0312u143.rcv", "ЗЦЗЦ 141143\r\nТЕКСТ А\r\n", QTime(10, 0));
        put("inp/0312/0312u143.003.tlg", "ЗЦЗЦ 141143\r\nТЕКСТ А\r\n", QTime(10, 0));
        // A single line with no line end: its text can match, but with no second line no index
        // ever matches it.
        put("inp/0311/0311u141.004", "one line ТЕКСТ А", QTime(9, 0));
        // 141144 sits on the third line, outside the index's scope.
        put("inp/0311/0311u144.005", "a\r\nb\r\n141144 ТЕКСТ А", QTime(9, 0));
        put("out/0312/0312u777.brk", "141777\r\nТЕКСТ А\r\n", QTime(11, 0));
    }

    // Stores cp1251Text (given as UTF-8) in code page 1251. When utf16 is set, it stores FF FE and
    // then utf16's code units in the host's byte order instead. It then stamps the modification
    // time.
    void put(const char* relative, const char* cp1251Text, const QTime& time, const QString& utf16 = {})
    {
        const QString path = m_dir.filePath(QString::fromLatin1(relative));
        QDir().mkpath(QFileInfo(path).path());
        QByteArray bytes = platform::fromUnicode(QString::fromUtf8(cp1251Text), platform::CodePage::Cp1251);
        if (!utf16.isEmpty())
            bytes = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The day is the last two digits of the path's second section, and the month is always
        // March 2026: "inp/0311/…" gives 11 March.
        const QDate day(2026, 3, QString::fromLatin1(relative).section(u'/', 1, 1).right(2).toInt());
        ASSERT_TRUE(file.setFileTime(QDateTime(day, time), QFileDevice::FileModificationTime));
    }

    // The names of the hits in the order SearchArchive returns them, read without marks.
    QStringList names(const SearchQuery& query, const QDate& today = kDay)
    {
        QStringList result;
        const SearchResult found = SearchArchive(query, m_config, today, false);
        for (const SearchHit& hit : found.hits)
            result << hit.fileName;
        return result;
    }

    testsupport::TempCurrentFolder m_dir;
    _tlg_config m_config;
};

TEST_F(ArchiveSearchTest, Patterns)
{
    EXPECT_EQ(searchCategoryLetter(true, true), QStringLiteral("?"));
    EXPECT_EQ(searchCategoryLetter(false, false), QStringLiteral("?"));
    EXPECT_EQ(searchCategoryLetter(true, false), QStringLiteral("u"));
    EXPECT_EQ(searchCategoryLetter(false, true), QStringLiteral("q"));
    // A position stays '?' where the index is too short or holds a non-digit: "141x4" has 'x' as
    // its 4th character and '4' as its 5th, which gives "?4?".
    const std::pair<const char*, const char*> patterns[]
        = {{"", "???"}, {"141142", "142"}, {"1411", "1??"}, {"141x4", "?4?"}, {"14114", "14?"}};
    for (const auto& [index, pattern] : patterns)
        EXPECT_EQ(searchNumberPattern(QString::fromLatin1(index)), QString::fromLatin1(pattern)) << index;
}

TEST_F(ArchiveSearchTest, Filters)
{
    // Searches the received tree for one day, in every category, with no index, time or text; each
    // case changes one or two fields of a copy.
    SearchQuery base;
    base.from = kDay;
    base.to = kDay;
    const auto with = [&base](auto change) {
        SearchQuery query = base;
        change(query);
        return query;
    };
    struct Case {
        const char* name;
        SearchQuery query;
        QStringList expected;
    } cases[] = {
        {"the day, in-progress files never", base, {"0312q142.002", "0312u141.001"}},
        {"no category is every category",
         with([](SearchQuery& q) { q.simple = q.urgent = false; }),
         {"0312q142.002", "0312u141.001"}},
        {"urgent only", with([](SearchQuery& q) { q.simple = false; }), {"0312q142.002"}},
        {"index narrows the number", with([](SearchQuery& q) { q.index = QStringLiteral("350142"); }), {"0312q142.002"}},
        {"index in the first two lines only",
         with([](SearchQuery& q) {
             // The index "141" is too short to narrow the number. 0311u141.004 has it in no line
             // and 0311u144.005 only on its third line, so only 0312u141.001, with 141141 in its
             // first line, is kept.
             q.from = kDay.addDays(-1);
             q.index = QStringLiteral("141");
         }),
         {"0312u141.001"}},
        {"text, case counts", with([](SearchQuery& q) { q.text = QStringLiteral("Слово"); }), {}},
        {"text in a UTF-16 file", with([](SearchQuery& q) { q.text = QStringLiteral("слово"); }), {"0312q142.002"}},
        {"a one-line file by text",
         with([](SearchQuery& q) {
             // With an empty index no second line is needed, so the one-line file is found by its
             // text alone.
             q.from = q.to = kDay.addDays(-1);
             q.text = QStringLiteral("ТЕКСТ А");
         }),
         {"0311u141.004", "0311u144.005"}},
        {"time window",
         with([](SearchQuery& q) {
             // Keeps the file written at 10:00 and drops 0312q142.002, which was written just
             // before midnight.
             q.byTime = true;
             q.timeFrom = QTime(9, 30);
             q.timeTo = QTime(10, 30);
         }),
         {"0312u141.001"}},
        {"both trees, received first",
         with([](SearchQuery& q) { q.sent = true; }),
         {"0312q142.002", "0312u141.001", "0312u777.brk"}},
        {"sent only",
         with([](SearchQuery& q) {
             q.received = false;
             q.sent = true;
         }),
         {"0312u777.brk"}},
        {"empty range", with([](SearchQuery& q) { q.from = kDay.addDays(1); }), {}},
    };
    // In "empty range", from falls after to, so the day loop never runs and nothing is found.
    for (const Case& c : cases)
        EXPECT_EQ(names(c.query), c.expected) << c.name;
}

// The search reads only regular files: a link into the system is not searched (its
// text would tell what the file holds), a FIFO does not hold the search.
TEST_F(ArchiveSearchTest, OnlyRegularFilesAreSearched)
{
    // Hostile links point to this file, and it holds the searched word, so any hit or error would
    // show that a non-regular file was read.
    ASSERT_TRUE(testsupport::writeFile(m_dir.filePath(QStringLiteral("secret")), "141999\r\nSECRET\r\n"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Huge || kind == testsupport::HostileFile::Empty)
            continue;
        // For a kind numbered 3 the name is 0312u903.001: a digit first, the day's prefix and an
        // extension, so only the file's kind can keep it out.
        const QString name = QStringLiteral("inp/0312/0312u9%1.001").arg(int(kind), 2, 10, QChar(u'0'));
        ASSERT_TRUE(testsupport::makeHostileFile(m_dir.filePath(name), kind, m_dir.filePath(QStringLiteral("secret"))));
    }
    SearchQuery query;
    query.from = query.to = kDay;
    query.text = QStringLiteral("SECRET");
    const SearchResult found = SearchArchive(query, m_config, kDay, false);
    // No error: the hostile files are passed over, not opened and failed on.
    EXPECT_TRUE(found.error.isEmpty()) << found.error.toStdString();
    EXPECT_TRUE(found.hits.isEmpty());
    // The regular UTF-16 file beside them is still found, so none of the hostile files held up or
    // stopped the search.
    query.text = QStringLiteral("слово");
    EXPECT_EQ(names(query), QStringList{QStringLiteral("0312q142.002")});
}

// Files far larger than a telegram are read a piece at a time: what is looked
// for is found across the pieces' borders, in 8-bit and UTF-16 files alike, and
// the index still only in the first two lines.
TEST_F(ArchiveSearchTest, LargeFilesAreSearchedInPieces)
{
    // Past the first piece, then the text across the border at character 524288
    // (two pieces of 8-bit text, four of UTF-16).
    const QString filler = QString(300 * 1024, u'х');
    // The first line (13 characters), the filler (307200), a line end (2) and 217067 'ж' put
    // "ИСКОМОЕ СЛОВО" at character 524282. Its 13 characters therefore cross 524288, which is two
    // 262144-byte pieces of one-byte text or four pieces of UTF-16 once the mark is skipped.
    const QString large = QStringLiteral("ЗЦЗЦ 141151\r\n") + filler + QStringLiteral("\r\n") + QString(212 * 1024 - 21, u'ж')
        + QStringLiteral("ИСКОМОЕ СЛОВО\r\n");
    // put stores this text in code page 1251, one byte per character.
    put("inp/0312/0312u151.011", large.toUtf8().constData(), QTime(10, 0));
    put("inp/0312/0312u152.012", "", QTime(10, 0), large);
    // The index and the text both stand on the third line, after 614400 bytes of filler.
    put("inp/0312/0312u153.013", "", QTime(10, 0), filler + QStringLiteral("\r\nстрока\r\n141153 ИСКОМОЕ СЛОВО"));
    SearchQuery query;
    query.from = query.to = kDay;
    query.text = QStringLiteral("ИСКОМОЕ СЛОВО");
    EXPECT_EQ(names(query), (QStringList{"0312u151.011", "0312u152.012", "0312u153.013"}));
    query.index = QStringLiteral("1411");
    EXPECT_EQ(names(query), (QStringList{"0312u151.011", "0312u152.012"}));
    query.text = QStringLiteral("НЕТ ТАКОГО");
    EXPECT_EQ(names(query), QStringList());
}

TEST_F(ArchiveSearchTest, WithoutDatesTodayWholeDayToItsLastMillisecond)
{
    SearchQuery query;
    query.byDate = false;
    // Without byDate these dates are ignored: the whole of today's folder is searched, so even the
    // file written at 23:59:59.5 is found.
    query.from = query.to = QDate(2000, 1, 1);
    EXPECT_EQ(names(query), (QStringList{"0312q142.002", "0312u141.001"}));
    EXPECT_EQ(names(query, kDay.addDays(-1)), (QStringList{"0311u141.004", "0311u144.005"}));
}

TEST_F(ArchiveSearchTest, RowsAndAnAnsiArchive)
{
    // With this on, no byte-order mark is looked for, so the UTF-16 file is read as code page
    // 1251.
    m_config.saveTlgAnsi = true;
    SearchQuery query;
    query.from = query.to = kDay;
    query.text = QStringLiteral("ТЕКСТ А");
    const SearchResult found = SearchArchive(query, m_config, kDay, false);
    ASSERT_EQ(found.hits.size(), 1);
    // The date and time come from the last write, the folder carries a trailing '/', and marked
    // stays unset when marks are not asked for.
    EXPECT_EQ(found.hits[0],
              (SearchHit{QStringLiteral("12.03.26"), QStringLiteral("10:00"), QStringLiteral("0312u141.001"),
                         QDir::currentPath() + QStringLiteral("/inp/0312/"), std::nullopt}));
}

// Root reads every file: while it lives, this thread reads files as nobody, which
// takes root's right to pass file permissions away with it (Linux file system ids).
class ReadingAsNobody {
public:
    ReadingAsNobody()
        : m_root(::geteuid() == 0)
    {
        // Only as root: an ordinary user already cannot read a file whose mode allows only owner
        // writing.
        if (m_root) {
            ::setfsgid(kNobody);
            ::setfsuid(kNobody);
        }
    }
    ~ReadingAsNobody()
    {
        if (m_root) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    // The object cannot be copied, so the ids are set back once, by the one object that changed
    // them.
    ReadingAsNobody(const ReadingAsNobody&) = delete;
    ReadingAsNobody& operator=(const ReadingAsNobody&) = delete;

private:
    static constexpr unsigned kNobody = 65534; // user and group
    const bool m_root;
};

TEST_F(ArchiveSearchTest, UnreadableFileStopsTheSearchKeepingEarlierRows)
{
    // Open to others but the one file, so that only that file stops the search.
    ASSERT_TRUE(
        QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // With only owner write set, nobody cannot read the file, so opening it fails.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("inp/0312/0312u141.001")), QFileDevice::WriteOwner);
    SearchQuery query;
    query.from = query.to = kDay;
    query.text = QStringLiteral("слово");
    // The lambda ends the object's life right after the search, so the thread has root's ids again
    // before the checks.
    const SearchResult found = [&] {
        const ReadingAsNobody nobody;
        return SearchArchive(query, m_config, kDay, false);
    }();
    // 0312q142.002 is listed first and matches. The search then stops at 0312u141.001, so that one
    // row is kept and the error names the failed file.
    EXPECT_EQ(found.hits.size(), 1);
    EXPECT_TRUE(found.error.contains(QStringLiteral("0312u141.001")));
}

} // namespace
} // namespace vorlink
