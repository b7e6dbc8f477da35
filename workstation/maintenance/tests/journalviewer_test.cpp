#include "workstation/maintenance/journalviewer.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/journal/journalline.h"

#include "testsupport/tempdatabasetest.h"

#include <gtest/gtest.h>

using namespace workstation;

TEST(SqlNamesTest, QuotesIdentifiersAndEscapesLikeTexts)
{
    EXPECT_EQ(QString("`winzelk`"), quoteIdentifier("winzelk"));
    EXPECT_EQ(QString("`a``b`"), quoteIdentifier("a`b"));
    EXPECT_EQ(QString("50\\\\% o''k \\\\_ \\\\\\\\"), escapeLikeText("50% o'k _ \\"));
}

TEST(JournalViewSqlTest, TwoDaysShareTheFilterAndRunInUtcOrder)
{
    JournalFilter filter;
    filter.moduleIds = {1, 4};
    filter.text = "abc";
    filter.position = TextPosition::AtStart;
    EXPECT_EQ(QString(" where (module_id=1 or module_id=4) and (content like 'abc%')"), journalFilterSql(filter));
    const QString sql = journalViewSql("main", "jour", {"protocol_20260304", "protocol_20260305"}, filter);
    EXPECT_EQ(1, sql.count("\runion all\r"));
    EXPECT_EQ(2, sql.count(journalFilterSql(filter) + ")"));
    EXPECT_TRUE(sql.endsWith(") order by grinv_time, grinv_mil_seconds"));
    EXPECT_TRUE(sql.contains("from `jour`.`protocol_20260305`\r left join `main`.modules ON"));
    EXPECT_TRUE(journalViewSql("main", "jour", {}, filter).isEmpty());
}

TEST(RecordColoursTest, StoredBgrBecomesRgbAndTypeSixIsTheBackground)
{
    RecordColours colours;
    EXPECT_EQ(RecordColours::kGrey, colours.background());
    colours.add(4, 0x0000FF); // red as stored
    colours.add(6, 0xFFFF00); // cyan as stored: blue + green
    EXPECT_EQ(0xFF0000u, *colours.text(4));
    EXPECT_EQ(0x00FFFFu, colours.background());
    EXPECT_FALSE(colours.text(3).has_value());
    EXPECT_FALSE(colours.text(6).has_value());
}

namespace {

class JournalViewerTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table modules (id int, name varchar(64), run int) default charset=cp1251"));
        ASSERT_TRUE(exec("insert into modules values (1, 'Dovrant', 0), (2, 'Касса', 1), (3, 'Off', 0)"));
        ASSERT_TRUE(exec("create table protocol_record_types (id int, name varchar(64), color int)"
                         " default charset=cp1251"));
        ASSERT_TRUE(exec("insert into protocol_record_types values (3, 'Сообщение', 65280), (4, 'Ошибка', 255),"
                         " (6, 'Фон', 16777215)"));
        for (const char* day : {"protocol_20260304", "protocol_20260305"}) {
            ASSERT_TRUE(exec(QByteArray("create table ") + day
                             + " (id int not null auto_increment, grinv_time timestamp not null,"
                               " grinv_mil_seconds char(4) not null default '0', moscow_time timestamp not null,"
                               " moscow_mil_seconds char(4) not null default '0', module_id int not null,"
                               " record_type int not null, content char(255) not null, primary key (id))"
                               " default charset=cp1251"));
        }
        row("protocol_20260304", "2026-03-04 10:00:00", 1, 3, "abc first");
        row("protocol_20260304", "2026-03-04 09:00:00", 2, 4, "xabc earlier");
        row("protocol_20260304", "2026-03-04 11:00:00", 9, 3, "from nowhere");
        row("protocol_20260305", "2026-03-05 08:00:00", 1, 3, "50% o'k_done");
        row("protocol_20260305", "2026-03-05 08:00:01", 1, 3, "50x o'kXdone");
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
        m_viewer = std::make_unique<JournalViewer>(m_connection, databaseName(), databaseName());
        m_viewer->Create();
    }

    void row(const char* table, const char* utc, int module, int type, const char* content)
    {
        ASSERT_TRUE(exec(QByteArray("insert into ") + table
                         + " (grinv_time, grinv_mil_seconds, moscow_time, moscow_mil_seconds, module_id,"
                           " record_type, content) values ('"
                         + utc + "', '000', '" + utc + "', '000', " + QByteArray::number(module) + ", " + QByteArray::number(type)
                         + ", '" + QByteArray(content).replace("'", "''") + "')"));
    }

    QStringList contents()
    {
        QStringList list;
        JournalPages& view = m_viewer->View();
        for (int i = 0; i < view.recordCount(); ++i)
            list << view.valueAt(i, view.fieldIndex("content"));
        return list;
    }

    DbConnection m_connection;
    std::unique_ptr<JournalViewer> m_viewer;
};

const QStringList kBothDays{"protocol_20260304", "protocol_20260305"};

} // namespace

TEST_F(JournalViewerTest, CreationReadsModulesRecordTypesAndDays)
{
    ASSERT_EQ(2u, m_viewer->Modules().size());
    EXPECT_EQ(1, m_viewer->Modules()[0].id);
    EXPECT_EQ(QString("Касса"), m_viewer->Modules()[1].name);
    EXPECT_EQ(kBothDays, m_viewer->Days());
    EXPECT_EQ(1, m_viewer->CurrentDay());
    EXPECT_EQ(0xFF0000u, *m_viewer->Colours().text(4));
    EXPECT_EQ(0xFFFFFFu, m_viewer->Colours().background());
    EXPECT_FALSE(m_viewer->View().active()); // no day chosen: nothing run
}

TEST_F(JournalViewerTest, ModuleFilterOverTwoDaysInUtcOrder)
{
    JournalFilter filter;
    filter.moduleIds = {1};
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, filter));
    EXPECT_EQ(QStringList({"abc first", "50% o'k_done", "50x o'kXdone"}), contents());
    EXPECT_EQ(3, m_viewer->View().recNo()); // the newest row is current
    EXPECT_EQ(QString("Dovrant"), m_viewer->View().value("module_name"));
}

TEST_F(JournalViewerTest, NoModuleCheckedShowsEveryModuleUnknownOnesWithoutName)
{
    ASSERT_TRUE(m_viewer->BuildView({"protocol_20260304"}, {}));
    EXPECT_EQ(QStringList({"xabc earlier", "abc first", "from nowhere"}), contents());
    JournalPages& view = m_viewer->View();
    EXPECT_EQ(QString("Касса"), view.valueAt(0, view.fieldIndex("module_name")));
    EXPECT_EQ(QString(), view.valueAt(2, view.fieldIndex("module_name")));
    EXPECT_EQ(QString("04.03.2026"), view.valueAt(0, view.fieldIndex("date_in_time")));
    EXPECT_EQ(QString("09:00:00.000"), view.valueAt(0, view.fieldIndex("time_in_time")));
}

TEST_F(JournalViewerTest, TextFilterPositionsAndLiteralMatching)
{
    struct Case {
        QString text;
        TextPosition position;
        QStringList expected;
    };
    const Case cases[] = {
        {"abc", TextPosition::AtStart, {"abc first"}},
        {"abc", TextPosition::Anywhere, {"xabc earlier", "abc first"}},
        {"done", TextPosition::AtEnd, {"50% o'k_done", "50x o'kXdone"}},
        {"50% o'k_", TextPosition::Anywhere, {"50% o'k_done"}},
        {"\\", TextPosition::Anywhere, {}},
    };
    for (const Case& c : cases) {
        JournalFilter filter;
        filter.text = c.text;
        filter.position = c.position;
        ASSERT_TRUE(m_viewer->BuildView(kBothDays, filter)) << c.text.toStdString();
        EXPECT_EQ(c.expected, contents()) << c.text.toStdString();
    }
}

TEST_F(JournalViewerTest, SearchWrapsOnOkStaysOnCancelAndStopsAtItsStart)
{
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    // xabc earlier, abc first, from nowhere, 50% o'k_done, 50x o'kXdone
    JournalPages& view = m_viewer->View();
    int asked = 0;
    int seen = 0;
    auto ok = [&] {
        ++asked;
        return true;
    };
    auto cancel = [&] {
        ++asked;
        return false;
    };
    auto whole = [&] { ++seen; };

    view.setRecNo(3);
    m_viewer->Search("abc", cancel, whole); // nothing after row 3: asked, cancelled
    EXPECT_EQ(1, asked);
    EXPECT_EQ(3, view.recNo());
    EXPECT_EQ(JournalViewer::kFind, m_viewer->SearchCaption());

    m_viewer->Search("abc", ok, whole); // wraps to row 1
    EXPECT_EQ(1, view.recNo());
    EXPECT_EQ(JournalViewer::kNext, m_viewer->SearchCaption());
    m_viewer->Search("abc", ok, whole);
    EXPECT_EQ(2, view.recNo());
    m_viewer->Search("abc", ok, whole); // back at row 3, where it started
    EXPECT_EQ(1, seen);
    EXPECT_EQ(2, view.recNo());
    EXPECT_EQ(JournalViewer::kFind, m_viewer->SearchCaption());
    EXPECT_EQ(2, asked);
}

TEST_F(JournalViewerTest, RefreshPicksUpANewRow)
{
    ASSERT_TRUE(m_viewer->BuildView({"protocol_20260305"}, {}));
    EXPECT_EQ(2, m_viewer->View().recordCount());
    row("protocol_20260305", "2026-03-05 09:00:00", 2, 4, "late");
    m_viewer->Refresh({"protocol_20260305"}, {});
    EXPECT_EQ(3, m_viewer->View().recordCount());
}

namespace {

// Two days of the size a page cannot hold, stored out of UTC order (each day's ids
// run against its times), as modules that upload late leave them.
class JournalPagesTest : public testsupport::TempDatabaseTest {
protected:
    static constexpr int kDayRows = 5 * JournalPages::kPageRows + 50;

    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table modules (id int, name varchar(64), run int) default charset=cp1251"));
        ASSERT_TRUE(exec("insert into modules values (1, 'Dovrant', 0)"));
        ASSERT_TRUE(exec("create table protocol_record_types (id int, name varchar(64), color int) default charset=cp1251"));
        for (const char* day : {"protocol_20260304", "protocol_20260305"}) {
            ASSERT_TRUE(exec(QByteArray("create table ") + day
                             + " (id int not null auto_increment, grinv_time timestamp not null,"
                               " grinv_mil_seconds char(4) not null default '0', moscow_time timestamp not null,"
                               " moscow_mil_seconds char(4) not null default '0', module_id int not null,"
                               " record_type int not null, content char(255) not null, primary key (id))"
                               " engine=MyISAM default charset=cp1251"));
            // Row n of the day is stamped (kDayRows - n) seconds after 08:00: the last stored is the earliest.
            ASSERT_TRUE(exec(QByteArray("insert into ") + day
                             + " (grinv_time, moscow_time, module_id, record_type, content)"
                               " select str_to_date(substr('"
                             + day + "', 10, 8), '%Y%m%d') + interval 8 hour + interval (" + QByteArray::number(kDayRows)
                             + " - seq) second, now(), 1, 3, concat(substr('" + day + "', 16, 2), '-', lpad("
                             + QByteArray::number(kDayRows)
                             + " - seq, 4, '0'))"
                               " from seq_1_to_"
                             + QByteArray::number(kDayRows)));
            ASSERT_TRUE(exec(QByteArray("update ") + day + " set moscow_time = grinv_time"));
        }
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
        m_viewer = std::make_unique<JournalViewer>(m_connection, databaseName(), databaseName());
        m_viewer->Create();
    }

    // "dd-nnnn": the day of the month and the row's second after 08:00.
    static QString expected(int row) { return QString::asprintf("%02d-%04d", 4 + row / kDayRows, row % kDayRows); }

    DbConnection m_connection;
    std::unique_ptr<JournalViewer> m_viewer;
};

} // namespace

// Every row is read in its place, the days one after the other in UTC order, while
// no more than a few pages are ever held.
TEST_F(JournalPagesTest, EveryRowInItsPlaceWithAFewPagesHeld)
{
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    JournalPages& view = m_viewer->View();
    ASSERT_EQ(2 * kDayRows, view.recordCount());
    EXPECT_EQ(2 * kDayRows, view.recNo()); // the newest row is current
    EXPECT_EQ(1, view.keptPages());        // the grid's first picture is read already
    const int content = view.fieldIndex("content");
    // Forwards, backwards and across the days' and pages' edges.
    for (int row = 0; row < 2 * kDayRows; ++row)
        ASSERT_EQ(expected(row), view.valueAt(row, content)) << row;
    for (int row = 2 * kDayRows - 1; row >= 0; row -= 7)
        ASSERT_EQ(expected(row), view.valueAt(row, content)) << row;
    EXPECT_LE(view.keptPages(), JournalPages::kKeptPages);
    EXPECT_EQ(QString(), view.valueAt(2 * kDayRows, content));
    EXPECT_EQ(QString("05.03.2026"), view.valueAt(kDayRows, view.fieldIndex("date_in_time")));
    EXPECT_EQ(QString("08:00:00.0"), view.valueAt(kDayRows, view.fieldIndex("time_in_time")));
}

// A refresh counts only what came since the last read and shows it in its UTC
// place; what was read stays as read, and rows stored after the last read stay
// out of the view until the refresh.
TEST_F(JournalPagesTest, ARefreshReadsOnlyTheRowsAddedSinceTheLastRead)
{
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    JournalPages& view = m_viewer->View();
    const int content = view.fieldIndex("content");
    ASSERT_EQ(expected(0), view.valueAt(0, content));
    // Changed in place after it was read, and a late row of the first day stamped
    // before all of that day's.
    ASSERT_TRUE(exec("update protocol_20260304 set content = 'changed' where content = '04-0000'"));
    ASSERT_TRUE(exec("insert into protocol_20260304 (grinv_time, moscow_time, module_id, record_type, content)"
                     " values ('2026-03-04 07:00:00', now(), 1, 3, 'late')"));
    EXPECT_EQ(QString(), view.valueAt(2 * kDayRows, content)); // not yet in the view
    EXPECT_EQ(expected(kDayRows - 1), view.valueAt(kDayRows - 1, content));
    m_viewer->Refresh(kBothDays, {});
    ASSERT_EQ(2 * kDayRows + 1, view.recordCount());
    EXPECT_EQ(QString("late"), view.valueAt(0, content));
    EXPECT_EQ(QString("changed"), view.valueAt(1, content)); // the first day is read again: it got a row
    EXPECT_EQ(expected(kDayRows), view.valueAt(kDayRows + 1, content));
    EXPECT_EQ(expected(2 * kDayRows - 1), view.valueAt(2 * kDayRows, content));
    // A day that got nothing is not read again.
    ASSERT_TRUE(exec("update protocol_20260305 set content = 'changed too' where content = '05-1049'"));
    m_viewer->Refresh(kBothDays, {});
    EXPECT_EQ(expected(2 * kDayRows - 1), view.valueAt(2 * kDayRows, content));
}

// The search reads every row on the server, those never shown included, with the
// view's filter, exactly and case and all.
TEST_F(JournalPagesTest, SearchCoversRowsNeverShown)
{
    ASSERT_TRUE(exec("update protocol_20260304 set content = 'Needle in the hay' where content = '04-0003'"));
    ASSERT_TRUE(exec("update protocol_20260305 set content = 'needle Иголка' where content = '05-0400'"));
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    JournalPages& view = m_viewer->View();
    const int content = view.fieldIndex("content");
    int asked = 0;
    const auto ok = [&] {
        ++asked;
        return true;
    };
    m_viewer->Search("Needle", ok, [] {});
    EXPECT_EQ(1, asked); // from the last row: round to the first
    EXPECT_EQ(4, view.recNo());
    EXPECT_EQ(QString("Needle in the hay"), view.valueAt(3, content));
    m_viewer->Search("Иголка", ok, [] {});
    EXPECT_EQ(kDayRows + 401, view.recNo());
    int seen = 0;
    m_viewer->Search("needle Иголка", ok, [&] { ++seen; });
    EXPECT_EQ(1, seen); // came round to where it started
    EXPECT_EQ(kDayRows + 401, view.recNo());
    EXPECT_EQ(0, view.findContent(0, 2 * kDayRows, "NEEDLE"));
    EXPECT_EQ(0, view.findContent(0, 2 * kDayRows, QString(u'\u4e2d')));
    EXPECT_LE(view.keptPages(), JournalPages::kKeptPages);
}

// A text filter holding a character the journal's code page lacks matches no
// record, and a NUL is a character like any other: neither turns into a '?'
// that matches the records holding one, nor cuts the text short.
TEST_F(JournalViewerTest, TextFilterOfCharactersTheCodePageLacks)
{
    row("protocol_20260305", "2026-03-05 09:00:00", 2, 4, "Ошибка кассы? a");
    struct Case {
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {QString(u'\u4e2d'), {}},
        {QStringLiteral("кассы") + QChar(u'\u20bd'), {}},
        {QStringLiteral("кассы"), {"Ошибка кассы? a"}},
        {QStringLiteral("?") + QChar(u'\0') + QStringLiteral("a"), {}},
    };
    for (const Case& c : cases) {
        JournalFilter filter;
        filter.text = c.text;
        ASSERT_TRUE(m_viewer->BuildView(kBothDays, filter)) << c.text.toStdString();
        EXPECT_EQ(c.expected, contents()) << c.text.toStdString();
    }
}

// A refresh that finds a row added to an earlier day than the current record's
// keeps the current record the one the operator was on.
TEST_F(JournalViewerTest, ARefreshKeepsTheCurrentRecordWhenAnEarlierDayGrows)
{
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    JournalPages& view = m_viewer->View();
    view.setRecNo(4);
    ASSERT_EQ(QString("50% o'k_done"), view.value("content"));
    row("protocol_20260304", "2026-03-04 12:00:00", 1, 3, "late upload");
    m_viewer->Refresh(kBothDays, {});
    ASSERT_EQ(6, view.recordCount());
    EXPECT_EQ(QString("50% o'k_done"), view.value("content")) << view.recNo();
}

// Rows taken away while the journal is viewed: after the next refresh the view
// holds what the tables hold, with no empty rows and nothing new left out.
TEST_F(JournalViewerTest, ARefreshAfterRowsWereTakenAway)
{
    struct Case {
        const char* name;
        const char* change;
        QStringList expected;
    };
    const Case cases[] = {
        {"deleted", "delete from protocol_20260305 where content like '50x%'", {"50% o'k_done", "new"}},
        {"truncated", "truncate table protocol_20260305", {"new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(exec("delete from protocol_20260305"));
        row("protocol_20260305", "2026-03-05 08:00:00", 1, 3, "50% o'k_done");
        row("protocol_20260305", "2026-03-05 08:00:01", 1, 3, "50x o'kXdone");
        ASSERT_TRUE(m_viewer->BuildView({"protocol_20260305"}, {}));
        ASSERT_TRUE(exec(c.change));
        row("protocol_20260305", "2026-03-05 09:00:00", 1, 3, "new");
        m_viewer->Refresh({"protocol_20260305"}, {});
        EXPECT_EQ(c.expected, contents());
    }
}

// The day emptied and filled again up to its highest id before the next refresh:
// the count and the highest id alone would call that a day unchanged.
TEST_F(JournalViewerTest, ARefreshAfterADayWasEmptiedAndFilledUpToItsHighestId)
{
    ASSERT_TRUE(exec("truncate table protocol_20260305"));
    row("protocol_20260305", "2026-03-05 08:00:00", 1, 3, "a");
    row("protocol_20260305", "2026-03-05 08:00:01", 1, 3, "b");
    ASSERT_TRUE(m_viewer->BuildView({"protocol_20260305"}, {}));
    ASSERT_TRUE(exec("truncate table protocol_20260305"));
    for (const char* content : {"x", "y"})
        row("protocol_20260305", "2026-03-05 09:00:00", 1, 3, content);
    m_viewer->Refresh({"protocol_20260305"}, {});
    EXPECT_EQ(QStringList({"x", "y"}), contents());
}

// A day table dropped while the view shows it: the other day's new rows still come.
TEST_F(JournalViewerTest, ARefreshAfterADayTableWasDropped)
{
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    ASSERT_TRUE(exec("drop table protocol_20260304"));
    row("protocol_20260305", "2026-03-05 09:00:00", 1, 3, "new");
    m_viewer->Refresh(kBothDays, {});
    EXPECT_EQ(QStringList({"50% o'k_done", "50x o'kXdone", "new"}), contents());
}

// The search finds a text of quotes, backslashes, LIKE's wildcards and Cyrillic
// exactly where it stands, and a text the code page lacks nowhere.
TEST_F(JournalViewerTest, SearchFindsOddTextsLiterally)
{
    // The statement's literal doubles the backslashes: the row holds "C:\\dir\\".
    row("protocol_20260305", "2026-03-05 09:00:00", 2, 4, "path C:\\\\dir\\\\ \"q\" Касса");
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    JournalPages& view = m_viewer->View();
    struct Case {
        QString text;
        int row;
    };
    const Case cases[] = {
        {"% o'k_", 4},
        {"x o'kX", 5},
        {"C:\\dir\\", 6},
        {"\"q\"", 6},
        {"Касса", 6},
        {"_", 4},
        {"%", 4},
        {"\\", 6},
        {"касса", 0},
        {QString(u'\u4e2d'), 0},
        {QStringLiteral("a") + QChar(u'\0'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.row, view.findContent(0, view.recordCount(), c.text)) << c.text.toStdString();
}

// A page that cannot be read is asked for once, not at every paint of the grid,
// until the next refresh tries again.
TEST_F(JournalPagesTest, AFailedPageIsNotReadAgainUntilTheNextRefresh)
{
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    JournalPages& view = m_viewer->View();
    const int content = view.fieldIndex("content");
    int failures = 0;
    QObject::connect(&view, &JournalPages::readFailed, &view, [&failures] { ++failures; });
    ASSERT_TRUE(exec("rename table protocol_20260304 to away"));
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(QString(), view.valueAt(0, content));
    EXPECT_EQ(1, failures);
    EXPECT_TRUE(view.lastError().contains("protocol_20260304")) << view.lastError().toStdString();
    ASSERT_TRUE(exec("rename table away to protocol_20260304"));
    ASSERT_TRUE(view.refresh());
    EXPECT_EQ(expected(0), view.valueAt(0, content));
    EXPECT_EQ(1, failures);
}

namespace {

// A day of a size where a sort of the whole day shows, made before the viewer's
// index existed, its stamps in runs of equal seconds and milliseconds (ties the id
// settles) and stored out of UTC order.
class JournalOrderIndexTest : public testsupport::TempDatabaseTest {
protected:
    static constexpr int kRows = 50000;
    const QString kDay = QStringLiteral("protocol_20260306");

    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table modules (id int, name varchar(64), run int) default charset=cp1251"));
        ASSERT_TRUE(exec("insert into modules values (1, 'Dovrant', 0)"));
        ASSERT_TRUE(exec("create table protocol_record_types (id int, name varchar(64), color int) default charset=cp1251"));
        ASSERT_TRUE(exec("create table protocol_20260306 (id int not null auto_increment, grinv_time timestamp not null,"
                         " grinv_mil_seconds char(4) not null default '0', moscow_time timestamp not null,"
                         " moscow_mil_seconds char(4) not null default '0', module_id int not null,"
                         " record_type int not null, content char(255) not null, primary key (id))"
                         " engine=MyISAM default charset=cp1251"));
        ASSERT_TRUE(exec("insert into protocol_20260306 (grinv_time, grinv_mil_seconds, moscow_time, module_id,"
                         " record_type, content) select '2026-03-06 08:00:00' + interval ((seq * 7919) % 5000) second,"
                         " (seq * 31) % 3, now(), 1 + seq % 2, 3, concat('r', seq) from seq_1_to_"
                         + QByteArray::number(kRows)));
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
        m_viewer = std::make_unique<JournalViewer>(m_connection, databaseName(), databaseName());
        m_viewer->Create();
    }

    QStringList column(const QString& sql)
    {
        QStringList list;
        for (const auto& row : m_connection.execute(sql).rows)
            list << row.at(0).value_or(QString());
        return list;
    }

    std::pair<qint64, qint64> counters()
    {
        qint64 read = 0;
        qint64 sorted = 0;
        for (const auto& row : m_connection
                                   .execute(QStringLiteral("show session status where variable_name like "
                                                           "'Handler_read%' or variable_name = 'Sort_rows'"))
                                   .rows)
            (row.at(0) == QString("Sort_rows") ? sorted : read) += row.at(1).value_or(QString()).toLongLong();
        return {read, sorted};
    }

    // The rows the handlers stepped over and sorted for one statement, less what
    // reading the counters costs.
    std::pair<qint64, qint64> readAndSorted(const QString& sql)
    {
        const auto delta = [this](const QString& statement) {
            const auto before = counters();
            m_connection.execute(statement);
            const auto after = counters();
            return std::pair{after.first - before.first, after.second - before.second};
        };
        const auto idle = delta(QStringLiteral("select 1"));
        const auto used = delta(sql);
        return {used.first - idle.first, used.second - idle.second};
    }

    DbConnection m_connection;
    std::unique_ptr<JournalViewer> m_viewer;
};

} // namespace

// Opening gives an old day the index; then every page comes in the same order, the
// same rows, as a sort of the whole day, ties in order of id, and reads and sorts
// only its own rows from whichever end of the day is nearer.
TEST_F(JournalOrderIndexTest, PagesComeFromTheIndexInTheSortsOrder)
{
    const QString statistics = QStringLiteral("select column_name from information_schema.statistics where table_schema = '")
        + databaseName() + QStringLiteral("' and table_name = '%1' and index_name = 'grinv_order' order by seq_in_index");
    const QStringList columns{"grinv_time", "grinv_mil_seconds", "id"};
    for (const JournalFilter& filter : {JournalFilter{}, JournalFilter{{2}, {}, TextPosition::Anywhere}}) {
        SCOPED_TRACE(filter.moduleIds.size());
        ASSERT_TRUE(m_viewer->BuildView({kDay}, filter));
        EXPECT_EQ(columns, column(statistics.arg(kDay)));
        const QString where = filter.moduleIds.isEmpty() ? QString() : QStringLiteral(" where module_id = 2");
        const QStringList sorted = column(QStringLiteral("select id from ") + kDay + where
                                          + QStringLiteral(" order by grinv_time, grinv_mil_seconds, id"));
        JournalPages& view = m_viewer->View();
        ASSERT_EQ(sorted.size(), view.recordCount());
        const int id = view.fieldIndex("id");
        QStringList shown;
        for (int row = 0; row < view.recordCount(); ++row)
            shown << view.valueAt(row, id);
        ASSERT_EQ(sorted, shown);
    }

    const int rows = JournalPages::kPageRows;
    const qint64 maxId = kRows;
    const auto page = [&](int offset) {
        return journalPageSql(databaseName(), databaseName(), kDay, maxId, {}, journalEndSeek(offset, rows, kRows));
    };
    // The newest page, the first, and one in the middle; the day's index has 50,000
    // entries, a sort of it would sort them all. A page's own rows are read a few
    // times over: their index entries, their rows, the page's sort.
    const int own = 6 * rows;
    for (const auto& [offset, bound] : {std::pair{kRows - rows, own}, {0, own}, {kRows / 2, kRows / 2 + own}}) {
        SCOPED_TRACE(offset);
        const auto [read, sortedRows] = readAndSorted(page(offset));
        EXPECT_LE(read, bound);
        EXPECT_LE(sortedRows, rows);
        for (const auto& line : m_connection.execute(QStringLiteral("explain ") + page(offset)).rows) {
            if (line.at(2) == kDay && line.at(3) == QString("index")) {
                EXPECT_EQ(QString("grinv_order"), line.at(5).value_or(QString()));
            }
            if (line.at(2) == kDay) {
                EXPECT_FALSE(line.at(9).value_or(QString()).contains("filesort"));
            }
        }
    }
    // Counting the day on opening takes the table's own count, not a pass over its key.
    EXPECT_LE(readAndSorted(journalDayCountsSql(databaseName(), {kDay}, {}, {})).first, 10);

    // A day table the journal makes now has the index from the start.
    ASSERT_TRUE(exec(journalCreateTableSql("protocol_20260307").toUtf8()));
    EXPECT_EQ(columns, column(statistics.arg("protocol_20260307")));
}

// Scrolling on from a page held, either way, seeks from its edge row's key: the
// page steps over no rows, with the ties of equal stamps and a module filter too;
// the rows are the sort's (every row read in turn above compares them all).
TEST_F(JournalOrderIndexTest, APageNextToOneHeldStepsOverNoRows)
{
    for (const JournalFilter& filter : {JournalFilter{}, JournalFilter{{2}, {}, TextPosition::Anywhere}}) {
        SCOPED_TRACE(filter.moduleIds.size());
        ASSERT_TRUE(m_viewer->BuildView({kDay}, filter));
        JournalPages& view = m_viewer->View();
        const int id = view.fieldIndex("id");
        const QString where = filter.moduleIds.isEmpty() ? QString() : QStringLiteral(" where module_id = 2");
        const QStringList sorted = column(QStringLiteral("select id from ") + kDay + where
                                          + QStringLiteral(" order by grinv_time, grinv_mil_seconds, id"));
        const int rows = JournalPages::kPageRows;
        const int middle = (view.recordCount() / 2 / rows) * rows;
        ASSERT_EQ(sorted.at(middle), view.valueAt(middle, id)); // a jump: from the nearer end
        // Half the rows of the filtered day are the other module's: the index walks them too.
        const qint64 bound = (filter.moduleIds.isEmpty() ? 6 : 12) * rows;
        for (const int row : {middle + rows, middle + 2 * rows, middle - rows, middle - 2 * rows}) {
            SCOPED_TRACE(row);
            const auto before = counters();
            ASSERT_EQ(sorted.at(row), view.valueAt(row, id));
            EXPECT_EQ(sorted.at(row + rows - 1), view.valueAt(row + rows - 1, id));
            EXPECT_LE(counters().first - before.first, bound);
        }
    }
}

// The search walks the index in steps from the row it starts after: it finds a
// row several steps on, past runs of equal stamps; with a budget it stops where
// the budget ends, having read a few times the rows it walked (the temporary
// tables of a step) and not the day, and goes on from there.
TEST_F(JournalOrderIndexTest, TheSearchWalksFromItsStartInBoundedSteps)
{
    ASSERT_TRUE(m_viewer->BuildView({kDay}, {}));
    JournalPages& view = m_viewer->View();
    const QStringList sorted
        = column(QStringLiteral("select id from ") + kDay + QStringLiteral(" order by grinv_time, grinv_mil_seconds, id"));
    const int start = 7000;
    const int target = start + JournalPages::kSearchStepRows + 123; // the second step's
    ASSERT_TRUE(
        exec(QByteArray("update ") + kDay.toUtf8() + " set content = 'the needle' where id = " + sorted.at(target).toUtf8()));
    view.setRecNo(start);
    ASSERT_FALSE(view.value("id").isEmpty()); // the start's page is held, as the grid holds it
    EXPECT_EQ(target + 1, view.findContent(start, kRows, "needle"));

    const int budget = 2000;
    const auto before = counters();
    const JournalPages::Found bounded = view.findContentFrom(start, kRows, "needle", budget);
    EXPECT_EQ(0, bounded.row);
    EXPECT_EQ(start + budget, bounded.reached);
    EXPECT_LE(counters().first - before.first, 10 * budget);
    EXPECT_EQ(target + 1, view.findContentFrom(bounded.reached, kRows, "needle", kRows).row);
    EXPECT_EQ((JournalPages::Found{0, kRows}), view.findContentFrom(target + 1, kRows, "needle", kRows));
}

// A refresh that finds rows added to the current record's day keeps that record
// current by counting only the new rows before it; rows taken away count its
// place anew from the nearer end of the day.
TEST_F(JournalOrderIndexTest, TheCurrentRecordsPlaceIsCountedOnTheNearSide)
{
    ASSERT_TRUE(m_viewer->BuildView({kDay}, {}));
    JournalPages& view = m_viewer->View();
    view.setRecNo(kRows - 1000);
    const QString current = view.value("id");
    ASSERT_TRUE(exec(QByteArray("insert into ") + kDay.toUtf8()
                     + " (grinv_time, moscow_time, module_id, record_type, content) values"
                       " ('2026-03-06 07:00:00', now(), 1, 3, 'early'), ('2026-03-06 23:00:00', now(), 1, 3, 'late')"));
    auto before = counters();
    ASSERT_TRUE(view.refresh());
    EXPECT_LE(counters().first - before.first, 4 * JournalPages::kPageRows);
    EXPECT_EQ(current, view.value("id"));
    EXPECT_EQ(kRows - 1000 + 1, view.recNo());

    ASSERT_TRUE(exec(QByteArray("delete from ") + kDay.toUtf8() + " where content = 'early'"));
    before = counters();
    ASSERT_TRUE(view.refresh());
    EXPECT_LE(counters().first - before.first, 1000 + 4 * JournalPages::kPageRows);
    EXPECT_EQ(current, view.value("id"));
    EXPECT_EQ(kRows - 1000, view.recNo());
}

// After every so many rows without a find the operator is asked whether to go on,
// told how far the search came: stopping puts the current row back, going on
// finds the row on the next day.
TEST_F(JournalViewerTest, ALongSearchAsksWhetherToGoOn)
{
    ASSERT_TRUE(m_viewer->BuildView(kBothDays, {}));
    // xabc earlier, abc first, from nowhere, 50% o'k_done, 50x o'kXdone
    JournalPages& view = m_viewer->View();
    m_viewer->SetSearchRowsPerAsk(1);
    std::vector<int> reached;
    const auto stop = [&](int row, int count) {
        reached.push_back(row);
        EXPECT_EQ(5, count);
        return false;
    };
    view.setRecNo(1);
    m_viewer->Search(
        "x o'k", [] { return true; }, [] {}, stop);
    EXPECT_EQ(std::vector<int>{2}, reached);
    EXPECT_EQ(1, view.recNo());
    EXPECT_EQ(JournalViewer::kFind, m_viewer->SearchCaption());

    reached.clear();
    const auto goOn = [&](int row, int) {
        reached.push_back(row);
        return true;
    };
    m_viewer->Search(
        "x o'k", [] { return true; }, [] {}, goOn);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), reached);
    EXPECT_EQ(5, view.recNo());
    EXPECT_EQ(JournalViewer::kNext, m_viewer->SearchCaption());
}
