#include "workstation/maintenance/journalviewer.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/db/tests/privatedbconnection.h"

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
        DbQuery& view = m_viewer->View();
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
    DbQuery& view = m_viewer->View();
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
    DbQuery& view = m_viewer->View();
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
