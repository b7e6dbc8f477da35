#include "datasetfixture.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/utils/econverterror.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>
#include <string>

using namespace mysqlaccess;
using namespace mysqlaccess::test;
using testsupport::ScriptedMySqlClient;

namespace {

const QByteArray kBytes("\x00\x01\xff\x00z", 5);

// A column of table t as a scripted server describes it.
ColumnInfo columnOfT(const char* name, unsigned type, unsigned long length)
{
    ColumnInfo column;
    column.name = name;
    column.table = "t";
    column.type = type;
    column.length = length;
    return column;
}

// The dataset opened on the scripted server's answer to `sql`, its value lists left unread.
void openScripted(TMySQLDataset& ds, TMySQLServer& server, const char* sql)
{
    ds.SetServer(&server);
    ds.SetAllFieldValues(false);
    ds.SetSQL(QString::fromLatin1(sql));
    ds.Open();
}

class DatasetValues : public ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("set session sql_mode = ''"));
        exec(QStringLiteral("create table t (n int primary key, i int, ub bigint unsigned, d decimal(20,4), v varchar(5), "
                            "vlong varchar(3000), txt text, bl blob, vb varbinary(8), c char(4), dt date, dtt datetime, "
                            "ts timestamp null, tm time, e enum('a','b'), st set('x','y'), bt bit(8))"));
        exec(QStringLiteral("insert into t values (1, -7, 18446744073709551615, 12345678.9012, 'äbc', repeat('w', 3000), "
                            "'long text', 0x0001FF007A, 0x0001FF007A, '', '0000-00-00', '2001-12-31 23:59:59', "
                            "'2001-12-31 23:59:59', '25:00:00', 'b', 'x,y', b'10100101')"));
        exec(QStringLiteral("insert into t (n) values (2)"));
        exec(QStringLiteral("insert into t (n, v, txt, bl) values (3, '', '', '')"));
        m_ds.SetServer(&m_server);
        m_ds.SetSQL(QStringLiteral("select t.*, concat(bl) as computed from t order by n"));
        m_ds.Open();
    }

    TField* f(const char* name) { return m_ds.FieldByName(QString::fromLatin1(name)); }

    TMySQLDataset m_ds;
};

TEST_F(DatasetValues, ValuesReadBackExactly)
{
    EXPECT_EQ(f("i")->Value(), QVariant(-7));
    EXPECT_EQ(f("ub")->Value().toULongLong(), 18446744073709551615ull);
    EXPECT_DOUBLE_EQ(f("d")->AsFloat(), 12345678.9012);
    EXPECT_EQ(f("v")->AsString(), QStringLiteral("äbc"));
    EXPECT_EQ(f("vlong")->DataType(), ftMemo);
    EXPECT_EQ(f("vlong")->AsString(), QString(3000, QLatin1Char('w'))); // a VARCHAR memo still has its value
    EXPECT_EQ(f("txt")->AsString(), QStringLiteral("long text"));
    EXPECT_EQ(f("bl")->Value().toByteArray(), kBytes);
    EXPECT_EQ(f("vb")->AsBytes(), kBytes); // never cut at the zero byte
    EXPECT_EQ(f("vb")->AsString().toLatin1(), kBytes);
    EXPECT_EQ(f("bt")->Value().toByteArray(), QByteArray("\xa5"));
    EXPECT_EQ(f("dt")->Value().toDate(), QDate(1, 1, 1)); // each zero part becomes 1
    EXPECT_EQ(f("dtt")->AsDateTime(), QDateTime(QDate(2001, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(f("ts")->AsDateTime(), QDateTime(QDate(2001, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(f("tm")->Value().toTime(), QTime(0, 0)); // beyond a day
    EXPECT_EQ(f("e")->AsString(), QStringLiteral("b"));
    EXPECT_EQ(f("st")->AsString(), QStringLiteral("x,y"));
    EXPECT_EQ(f("computed")->AsBytes(), kBytes);
}

// A member is held when it is one of a SET's members, or an ENUM's value, exactly:
// no part of another member, no other case.
TEST_F(DatasetValues, SetAndEnumMembersMatchWholeAndExactly)
{
    const struct {
        const char* field;
        const char* member;
        bool held;
    } cases[] = {{"st", "x", true}, {"st", "y", true}, {"st", "Y", false}, {"st", "x,y", false},
                 {"st", "", false}, {"e", "b", true},  {"e", "B", false}};
    for (const auto& c : cases)
        EXPECT_EQ(m_ds.FieldTextContains(f(c.field), QString::fromLatin1(c.member)), c.held) << c.field << " " << c.member;
    m_ds.Next();
    EXPECT_FALSE(m_ds.FieldTextContains(f("st"), QString())); // NULL holds nothing
}

TEST_F(DatasetValues, NullAndEmptyStayApart)
{
    // Row 1 holds an empty CHAR; row 2 NULLs everywhere; row 3 empty texts and BLOB.
    EXPECT_FALSE(f("c")->IsNull());
    EXPECT_EQ(f("c")->Value(), QVariant(QString()));
    QByteArray raw("unchanged");
    EXPECT_TRUE(m_ds.GetRawFieldData(f("c"), &raw));
    EXPECT_TRUE(raw.isEmpty());

    m_ds.Next();
    for (const char* name : {"i", "ub", "d", "v", "txt", "bl", "vb", "c", "dt", "dtt", "ts", "tm", "e", "st", "bt"}) {
        EXPECT_TRUE(f(name)->IsNull()) << name;
        EXPECT_FALSE(m_ds.GetRawFieldData(f(name), &raw)) << name;
    }
    m_ds.Next();
    for (const char* name : {"v", "txt", "bl"}) {
        EXPECT_FALSE(f(name)->IsNull()) << name;
        EXPECT_TRUE(f(name)->AsBytes().isEmpty()) << name;
    }
    EXPECT_TRUE(f("i")->IsNull());
}

// Only a TIMESTAMP is a moment: its text in the hour the clocks go back names two, so
// the edit is refused there; a DATETIME of the same text is a plain text and is taken.
TEST_F(DatasetValues, ARepeatedHourIsRefusedForATimestampAlone)
{
    loadZone(db(), m_server, QStringLiteral("Europe/London"));
    exec(QStringLiteral("set time_zone = 'Europe/London'"));
    m_ds.Edit();
    const QString repeated = QStringLiteral("2024-10-27 01:30:00");
    EXPECT_THROW(f("ts")->SetAsString(repeated), EConvertError);
    EXPECT_EQ(f("ts")->AsBytes(), QByteArray("2001-12-31 23:59:59")); // left as it was
    f("ts")->SetAsString(QStringLiteral("2024-10-27 02:30:00"));
    EXPECT_EQ(f("ts")->AsBytes(), QByteArray("2024-10-27 02:30:00"));
    f("dtt")->SetAsString(repeated);
    EXPECT_EQ(f("dtt")->AsBytes(), repeated.toLatin1());
    m_ds.Cancel();
    // No other spelling of that time goes through: refused as two moments, or as no time.
    for (const char* form :
         {"2024/10/27 01:30:00", "2024.10.27 01.30.00", "20241027013000", "2024-10-27T01:30", " 2024-10-27 01:30:00 ",
          "24-10-27 01:30:00", "2024-10-27 01:30:00+00:00", "2024-10-27 1:30", "2024-10-27 01:30:00.000001"}) {
        m_ds.Edit();
        EXPECT_THROW(f("ts")->SetAsString(QString::fromLatin1(form)), EConvertError) << form;
        EXPECT_EQ(f("ts")->AsBytes(), QByteArray("2001-12-31 23:59:59")) << form;
        m_ds.Cancel();
    }
}

// Another window on the same connection may set another zone between an edit and
// its post: the value goes in the zone of the write.
TEST_F(DatasetValues, ARepeatedHourOfAZoneSetAfterTheEditIsNotWritten)
{
    loadZone(db(), m_server, QStringLiteral("Europe/London"));
    exec(QStringLiteral("set time_zone = '+00:00'"));
    TMySQLDataset edited;
    edited.SetServer(&m_server);
    edited.SetTableName(QStringLiteral("t"));
    edited.SetSQL(QStringLiteral("select n, ts from t order by n"));
    edited.Open();
    edited.Edit();
    edited.FieldByName(QStringLiteral("ts"))->SetAsString(QStringLiteral("2024-10-27 01:30:00")); // one moment at +00:00
    exec(QStringLiteral("set time_zone = 'Europe/London'"));
    EXPECT_THROW(edited.Post(), EConvertError);
    edited.Cancel();
    TMySQLDataset written;
    written.SetServer(&m_server);
    written.SetSQL(QStringLiteral("select count(*) from t where ts = '2024-10-27 01:30:00'"));
    written.Open();
    EXPECT_EQ(written.Fields(0)->AsInteger(), 0);
}

// Clocks have gone back by half an hour up to seven hours: a text in any such fold is
// two moments, one just past it is one.
TEST_F(DatasetValues, EveryShiftBackOfTheClocksIsARepeatedTime)
{
    const struct {
        const char* zone;
        const char* text;
        bool twoMoments;
    } cases[] = {
        {"America/Caracas", "2007-12-09 02:45:00", true}, // half an hour
        {"Europe/Moscow", "2010-10-31 02:30:00.500000", true}, {"Europe/Moscow", "2010-10-31 03:00:00", false},
        {"Antarctica/Troll", "2024-10-27 02:00:00", true},                                                         // two hours
        {"Antarctica/Casey", "2018-03-11 02:30:00", true},                                                         // three hours
        {"Antarctica/Casey", "2018-03-11 04:00:00", false},    {"Antarctica/Vostok", "1994-01-31 20:00:00", true}, // seven hours
    };
    for (const auto& c : cases) {
        loadZone(db(), m_server, QString::fromLatin1(c.zone));
        exec(QStringLiteral("set time_zone = '%1'").arg(QString::fromLatin1(c.zone)));
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(m_ds.TimestampTextsOfTwoMoments({text}).contains(text), c.twoMoments) << c.zone << " " << c.text;
    }
}

// Rows still coming on the dataset's own connection are left to come while an edit
// is checked, and the check keeps the session zone of those rows.
TEST_F(DatasetValues, ARepeatedHourIsRefusedWhileRowsAreStillComing)
{
    loadZone(db(), m_server, QStringLiteral("Europe/London"));
    exec(QStringLiteral("create table many (n int primary key, ts timestamp null)"));
    exec(QStringLiteral("insert into many select seq, null from seq_1_to_600"));
    TMySQLDataset streamed;
    streamed.SetServer(&m_server);
    streamed.SetResultType(rtIncremental);
    streamed.SetSQL(QStringLiteral("set time_zone = 'Europe/London'; select n, ts from many order by n"));
    streamed.Open();
    ASSERT_FALSE(streamed.EndOfRows());
    streamed.Edit();
    TField* ts = streamed.FieldByName(QStringLiteral("ts"));
    EXPECT_THROW(ts->SetAsString(QStringLiteral("2024-10-27 01:30:00")), EConvertError);
    EXPECT_TRUE(ts->IsNull());
    ts->SetAsString(QStringLiteral("2024-10-27 02:30:00"));
    streamed.Cancel();
    streamed.Last();
    EXPECT_EQ(streamed.RecordCount(), 600);
}

// A statement that sets its session's zone itself (through a stored function here)
// leaves the rows' session in a zone nobody could read while they came: the value
// is written in that zone, so it is checked in it before it goes.
TEST_F(DatasetValues, ARepeatedHourOfAZoneSetByTheStreamedStatementIsNotWritten)
{
    loadZone(db(), m_server, QStringLiteral("Europe/London"));
    exec(QStringLiteral("create table many (n int primary key, ts timestamp null)"));
    exec(QStringLiteral("insert into many select seq, null from seq_1_to_600"));
    exec(QStringLiteral("create function to_london() returns int begin set time_zone = 'Europe/London'; return 1; end"));
    TMySQLDataset streamed;
    streamed.SetServer(&m_server);
    streamed.SetResultType(rtIncremental);
    streamed.SetTableName(QStringLiteral("many"));
    streamed.SetSQL(QStringLiteral("set time_zone = '+00:00'; select n, ts from many where to_london() = 1 order by n"));
    streamed.Open();
    ASSERT_FALSE(streamed.EndOfRows());
    streamed.Edit();
    TField* ts = streamed.FieldByName(QStringLiteral("ts"));
    try {
        ts->SetAsString(QStringLiteral("2024-10-27 01:30:00"));
        streamed.Post();
        ADD_FAILURE() << "a text of two moments was taken";
    } catch (const EConvertError&) {
    }
    streamed.Cancel();
    TMySQLDataset written;
    written.SetServer(&m_server);
    written.SetSQL(QStringLiteral("select count(*) from many where ts is not null"));
    written.Open();
    EXPECT_EQ(written.Fields(0)->AsInteger(), 0);
}

// A check the server could not answer is no answer of "one moment".
TEST(DatasetValuesScripted, ATimestampCheckTheServerFailsIsAnError)
{
    ScriptedMySqlClient::Reply rows;
    rows.columns = {columnOfT("ts", mysqltype::kTimestamp, 19)};
    rows.rows = {{QByteArray("2024-01-01 00:00:00")}};
    ScriptedMySqlClient::Reply zone;
    zone.columns = {ColumnInfo{}};
    zone.rows = {{QByteArray("Europe/London")}};
    ScriptedMySqlClient::Reply failure;
    failure.errNo = 1146;
    failure.error = "Table 'mysql.time_zone' doesn't exist";
    struct Case {
        const char* what;
        ScriptedMySqlClient::Reply zoneReply; // the check itself is answered with no rows
    };
    for (const Case& c : {Case{"the zone refused", failure}, Case{"the check unanswered", zone}}) {
        ScriptedMySqlClient client;
        client.replies["select ts from t"] = rows;
        client.replies["select @@session.time_zone"] = c.zoneReply;
        testsupport::TestAccess access(client);
        TMySQLServer server(access);
        TMySQLDataset ds;
        openScripted(ds, server, "select ts from t");
        ds.Edit();
        EXPECT_THROW(ds.Fields(0)->SetAsString(QStringLiteral("2024-10-27 01:30:00")), EDatabaseError) << c.what;
        EXPECT_EQ(ds.Fields(0)->AsBytes(), QByteArray("2024-01-01 00:00:00")) << c.what;
    }
}

TEST_F(DatasetValues, EditingWritesTextsAndCancelPutsTheRowBack)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German)); // a comma as decimal separator
    m_ds.Edit();
    f("d")->SetValue(2.5);
    f("c")->SetAsString(QStringLiteral("abcdefghijklmnoä")); // longer than the column's 16 bytes: kept for the server to judge
    f("dtt")->SetValue(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    f("ts")->SetValue(QDateTime(QDate(2001, 12, 31), QTime(23, 59, 59)));
    f("dt")->SetValue(QDate(2024, 2, 29));
    f("i")->Clear();
    QLocale::setDefault(previous);

    EXPECT_EQ(f("d")->AsBytes(), QByteArray("2.5"));
    EXPECT_EQ(f("c")->AsBytes(), QStringLiteral("abcdefghijklmnoä").toUtf8());
    EXPECT_EQ(f("dtt")->AsBytes(), QByteArray("1999-12-31 23:59:59"));
    EXPECT_EQ(f("ts")->AsBytes(), QByteArray("20011231235959"));
    EXPECT_EQ(f("ts")->AsDateTime(), QDateTime(QDate(2001, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(f("dt")->AsBytes(), QByteArray("2024-02-29"));
    EXPECT_TRUE(f("i")->IsNull());
    EXPECT_TRUE(m_ds.FindFieldInfo(QStringLiteral("d"))->Modified);
    EXPECT_FALSE(m_ds.FindFieldInfo(QStringLiteral("n"))->Modified);
    // The stored row changed with the edit...
    EXPECT_EQ(m_ds.RowValue(0, f("d")).toDouble(), 2.5);
    EXPECT_THROW(f("i")->SetAsString(QStringLiteral("twelve")), EConvertError);
    EXPECT_THROW(f("computed")->SetValue(QByteArray("x")), EDatabaseError);

    // ...and the cancel puts it back.
    m_ds.Cancel();
    EXPECT_EQ(m_ds.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(f("d")->AsFloat(), 12345678.9012);
    EXPECT_EQ(f("i")->AsInteger(), -7);
    EXPECT_EQ(f("c")->AsString(), QString());
    EXPECT_FALSE(m_ds.FindFieldInfo(QStringLiteral("d"))->Modified);
}

TEST_F(DatasetValues, BlobStreams)
{
    EXPECT_EQ(errorOf([&] { m_ds.CreateBlobStream(f("bl"), bmWrite); }), QStringLiteral("Dataset not in edit or insert mode"));
    {
        auto stream = m_ds.CreateBlobStream(f("bl"), bmRead);
        EXPECT_EQ(stream->Size(), 5);
        char buffer[8] = {};
        EXPECT_EQ(stream->Read(buffer, 8), 5);
        EXPECT_EQ(QByteArray(buffer, 5), kBytes);
        EXPECT_EQ(stream->Read(buffer, 8), 0);
        stream->Seek(-3, soBeginning); // before the start: nothing to read
        EXPECT_EQ(stream->Read(buffer, 8), 0);
    }
    m_ds.Edit();
    EXPECT_EQ(errorOf([&] { m_ds.CreateBlobStream(f("computed"), bmWrite); }), QStringLiteral("Field is readonly"));
    {
        auto stream = m_ds.CreateBlobStream(f("bl"), bmReadWrite);
        stream->Seek(2, soBeginning);
        EXPECT_EQ(stream->Write("AB", 2), 2);
        stream->Seek(3, soEnd); // past the end: the gap is zero bytes
        EXPECT_EQ(stream->Write("C", 1), 1);
        stream->Seek(-1, soBeginning); // before the start: nothing is written
        EXPECT_EQ(stream->Write("D", 1), 0);
    }
    EXPECT_EQ(f("bl")->AsBytes(),
              QByteArray("\x00\x01"
                         "ABz\x00\x00\x00"
                         "C",
                         9));
    {
        auto stream = m_ds.CreateBlobStream(f("bl"), bmWrite); // truncates
        EXPECT_EQ(stream->Size(), 0);
    }
    EXPECT_FALSE(f("bl")->IsNull());
    EXPECT_TRUE(f("bl")->AsBytes().isEmpty());
    m_ds.Cancel();
    EXPECT_EQ(f("bl")->AsBytes(), kBytes);
}

class DatasetCounters : public ServerTest {};

TEST_F(DatasetCounters, WideAutoIncrementColumnsReadTheirValues)
{
    exec(QStringLiteral("create table big (id bigint auto_increment primary key)"));
    exec(QStringLiteral("insert into big values (5000000000)"));
    exec(QStringLiteral("create table wide (id int unsigned auto_increment primary key)"));
    exec(QStringLiteral("insert into wide values (4000000000)"));
    exec(QStringLiteral("create table small (id int auto_increment primary key)"));
    exec(QStringLiteral("insert into small values (7)"));
    struct Case {
        const char* table;
        qint64 id;
    };
    for (const Case c : {Case{"big", 5000000000}, Case{"wide", 4000000000}, Case{"small", 7}}) {
        TMySQLDataset ds;
        ds.SetServer(&m_server);
        ds.SetSQL(QStringLiteral("select id from %1").arg(QLatin1String(c.table)));
        ds.Open();
        EXPECT_EQ(ds.Fields(0)->DataType(), ftAutoInc) << c.table;
        EXPECT_EQ(ds.Fields(0)->AsLargeInt(), c.id) << c.table;
    }
}

// Every number and moment kind at both ends of its range, read as its typed value
// (the kind of the variant too), each read twice and after the cursor has moved
// away and back.
TEST_F(DatasetCounters, EveryNumberAndMomentKindReadsItsTypedValueAtItsEnds)
{
    exec(QStringLiteral("set session sql_mode = ''"));
    exec(QStringLiteral("create table k (n int primary key, ti tinyint, tu tinyint unsigned, si smallint, su smallint unsigned, "
                        "mi mediumint, mu mediumint unsigned, i int, iu int unsigned, bi bigint, bu bigint unsigned, yr year, "
                        "d decimal(30,10), sd decimal(5,2), db double, dt date, dm datetime, df datetime(6), tm time)"));
    exec(QStringLiteral("insert into k values (1, -128, 0, -32768, 0, -8388608, 0, -2147483648, 0, -9223372036854775808, 0, "
                        "1901, -99999999999999999999.9999999999, -999.99, -1.7976931348623157e308, '1000-01-01', "
                        "'1000-01-01 00:00:00', '1000-01-01 00:00:00.000001', '-838:59:59')"));
    exec(QStringLiteral("insert into k values (2, 127, 255, 32767, 65535, 8388607, 16777215, 2147483647, 4294967295, "
                        "9223372036854775807, 18446744073709551615, 2155, 99999999999999999999.9999999999, 0.05, "
                        "2.2250738585072014e-308, '9999-12-31', '9999-12-31 23:59:59', '2024-02-29 12:34:56.5', '23:59:59')"));
    const auto at = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
        return QVariant(QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::UTC));
    };
    struct Case {
        const char* name;
        QVariant low;
        QVariant high;
    };
    const Case cases[] = {
        {"ti", -128, 127},
        {"tu", 0, 255},
        {"si", -32768, 32767},
        {"su", 0, 65535},
        {"mi", -8388608, 8388607},
        {"mu", 0, 16777215},
        {"i", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
        {"iu", qulonglong(0), qulonglong(4294967295u)},
        {"bi", std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::max()},
        {"bu", qulonglong(0), std::numeric_limits<qulonglong>::max()},
        {"yr", 1901, 2155},
        {"d", -99999999999999999999.9999999999, 99999999999999999999.9999999999},
        {"sd", -999.99, 0.05},
        {"db", -1.7976931348623157e308, 2.2250738585072014e-308},
        {"dt", QDate(1000, 1, 1), QDate(9999, 12, 31)},
        {"dm", at(1000, 1, 1), at(9999, 12, 31, 23, 59, 59)},
        {"df", at(1000, 1, 1), at(2024, 2, 29, 12, 34, 56)}, // a fraction of a second is not kept
        {"tm", QTime(0, 0), QTime(23, 59, 59)},              // a time past a day reads as midnight
    };
    TMySQLDataset ds;
    ds.SetServer(&m_server);
    ds.SetSQL(QStringLiteral("select * from k order by n"));
    ds.Open();
    const auto check = [&](bool high) {
        for (const Case& c : cases) {
            const QVariant& expected = high ? c.high : c.low;
            for (int read = 0; read < 2; ++read) {
                const QVariant value = ds.FieldByName(QString::fromLatin1(c.name))->Value();
                const std::string what = std::string(c.name) + (high ? " high: " : " low: ") + value.toString().toStdString();
                EXPECT_EQ(value.metaType(), expected.metaType()) << what;
                EXPECT_EQ(value, expected) << what;
            }
        }
    };
    check(false);
    ds.Next();
    check(true);
    ds.Prior();
    check(false);
}

// Rows read whole at the open come over the binary protocol, those read as the
// cursor moves over the text protocol: the same rows read both ways give the same
// column descriptions, stored texts, NULLs and typed values, kind by kind at its
// ends, zero dates, fractions of seconds and negative times included.
class DatasetReadAtTheOpen : public ServerTest {
protected:
    qint64 statementsExecuted()
    {
        TMySQLDataset status;
        status.SetServer(&m_server);
        status.SetSQL(QStringLiteral("show session status like 'Com_stmt_execute'"));
        status.Open();
        return status.Fields(1)->AsLargeInt();
    }
    // Opens `select` both ways and compares every value of every row.
    void expectBothWaysAlike(const QString& select, bool overBinary)
    {
        const qint64 executedBefore = statementsExecuted();
        TMySQLDataset whole;
        whole.SetServer(&m_server);
        whole.SetSQL(select);
        whole.Open();
        EXPECT_EQ(statementsExecuted() - executedBefore, overBinary ? 1 : 0) << select.toStdString();
        TMySQLDataset streamed;
        streamed.SetServer(&m_server);
        streamed.SetResultType(rtIncremental);
        streamed.SetSQL(select);
        streamed.Open();
        ASSERT_EQ(whole.FieldCount(), streamed.FieldCount());
        for (int i = 0; i < whole.FieldCount(); ++i) {
            const TFieldInfo& a = *whole.FieldInfos(i);
            const TFieldInfo& b = *streamed.FieldInfos(i);
            const std::string name = a.FieldName.toStdString();
            EXPECT_EQ(a.FieldName, b.FieldName);
            EXPECT_EQ(whole.Fields(i)->DataType(), streamed.Fields(i)->DataType()) << name;
            EXPECT_EQ(a.FieldType, b.FieldType) << name;
            EXPECT_EQ(a.Length, b.Length) << name;
            EXPECT_EQ(a.Flags, b.Flags) << name;
            EXPECT_EQ(a.Decimals, b.Decimals) << name;
            EXPECT_EQ(a.CharsetNr, b.CharsetNr) << name;
        }
        int rows = 0;
        for (; !whole.Eof() && !streamed.Eof(); whole.Next(), streamed.Next(), ++rows) {
            for (int i = 0; i < whole.FieldCount(); ++i) {
                TField* a = whole.Fields(i);
                TField* b = streamed.Fields(i);
                const std::string what
                    = a->FieldName().toStdString() + " row " + std::to_string(rows + 1) + ": " + b->AsBytes().toStdString();
                EXPECT_EQ(a->IsNull(), b->IsNull()) << what;
                EXPECT_EQ(a->AsBytes(), b->AsBytes()) << what;
                EXPECT_EQ(a->AsString(), b->AsString()) << what;
                EXPECT_EQ(a->Value().metaType(), b->Value().metaType()) << what;
                EXPECT_EQ(a->Value(), b->Value()) << what;
            }
        }
        EXPECT_TRUE(whole.Eof() && streamed.Eof());
        EXPECT_EQ(whole.RecordCount(), rows);
    }
};

TEST_F(DatasetReadAtTheOpen, EveryKindReadsAsOverTheTextProtocol)
{
    exec(QStringLiteral("set session sql_mode = ''"));
    exec(QStringLiteral("create table k (n int primary key, ti tinyint, tu tinyint unsigned, si smallint, mu mediumint unsigned, "
                        "i int, iu int unsigned, bi bigint, bu bigint unsigned, yr year, d decimal(30,10), sd decimal(5,2), "
                        "dt date, dm datetime, d3 datetime(3), d6 datetime(6), ts timestamp(2) null, tm time, t6 time(6), "
                        "c char(3), v varchar(10), tx text, bl blob, vb varbinary(4), e enum('a','b'), st set('x','y'))"));
    exec(QStringLiteral("insert into k values (1, -128, 0, -32768, 0, -2147483648, 0, -9223372036854775808, 0, 1901, "
                        "-99999999999999999999.9999999999, -999.99, '1000-01-01', '1000-01-01 00:00:00', "
                        "'1000-01-01 00:00:00.001', '2024-02-29 12:34:56.000001', '1970-01-01 00:00:01.5', '-838:59:59', "
                        "'-00:00:00.000001', 'a', 'ünï', '', '', 0x00, 'a', '')"));
    exec(QStringLiteral("insert into k values (2, 127, 255, 32767, 16777215, 2147483647, 4294967295, 9223372036854775807, "
                        "18446744073709551615, 2155, 99999999999999999999.9999999999, 0.05, '9999-12-31', "
                        "'9999-12-31 23:59:59', '9999-12-31 23:59:59.999', '9999-12-31 23:59:59.999999', "
                        "'2038-01-19 03:14:07.99', '838:59:59', '838:59:59.999999', 'abc', 'ünïcödé', 'long text', "
                        "0x0001FF007A, 0x00FF00, 'b', 'x,y')"));
    exec(QStringLiteral("insert into k (n, yr, dt, dm, d3, tm) values (3, 0, '0000-00-00', '0000-00-00 00:00:00', "
                        "'2024-00-00 00:00:00', '00:00:00')"));
    exec(QStringLiteral("insert into k (n) values (4)"));
    expectBothWaysAlike(QStringLiteral("select k.*, null as nothing, n + 0 as counted, concat(v, bl) as joined, "
                                       "cast('::1' as inet6) as i6, cast('1.2.3.4' as inet4) as i4, "
                                       "cast('123e4567-e89b-12d3-a456-426614174000' as uuid) as u from k order by n"),
                        true);
}

// Where the binary protocol would not give the text protocol's own texts (a FLOAT
// or DOUBLE, a ZEROFILL number, BIT) the rows come as text; a failure among the
// rows is the same failure either way, and so is a statement the server refuses.
TEST_F(DatasetReadAtTheOpen, OtherKindsComeAsTextAndFailuresAlike)
{
    exec(QStringLiteral("create table f (n int primary key, fl float, db double, z int(5) zerofill, bt bit(8))"));
    exec(QStringLiteral("insert into f values (1, 1234567, 0.1, 42, b'10100101'), (2, -3.4e38, 1e300, 0, 0)"));
    for (const char* column : {"fl", "db", "z", "bt"})
        expectBothWaysAlike(QStringLiteral("select n, %1 from f order by n").arg(QLatin1String(column)), false);
    expectBothWaysAlike(QStringLiteral("select n from f where n = 5"), true);

    const QString failing = QStringLiteral("select n, (select 1 union select n) from f");
    TMySQLDataset whole;
    whole.SetServer(&m_server);
    whole.SetSQL(failing);
    const QString wholeError = errorOf([&] { whole.Open(); });
    TMySQLDataset streamed;
    streamed.SetServer(&m_server);
    streamed.SetResultType(rtIncremental);
    streamed.SetSQL(failing);
    const QString streamedError = errorOf([&] {
        streamed.Open();
        streamed.Last();
    });
    EXPECT_TRUE(wholeError.contains(QStringLiteral("Subquery returns more than 1 row"))) << wholeError.toStdString();
    EXPECT_EQ(wholeError, streamedError);
    const QString missing = QStringLiteral("select * from missing");
    whole.SetSQL(missing);
    streamed.SetSQL(missing);
    EXPECT_EQ(errorOf([&] { whole.Open(); }), errorOf([&] { streamed.Open(); }));
    // The connection goes on after both.
    expectBothWaysAlike(QStringLiteral("select n from f order by n"), true);
}

TEST(DatasetValuesScripted, OldTimestampsAndBlankNumbers)
{
    ScriptedMySqlClient client;
    client.serverVersion = "3.23.49";
    ScriptedMySqlClient::Reply reply;
    reply.columns = {columnOfT("ts", mysqltype::kTimestamp, 14), columnOfT("n", mysqltype::kLong, 11),
                     columnOfT("d", mysqltype::kDate, 10)};
    reply.rows = {{QByteArray("20011231235959"), QByteArray("  "), QByteArray("2001-02-30")},
                  {QByteArray("2001"), QByteArray("x"), QByteArray("2001/02/03")}};
    client.replies["select ts, n from t"] = reply;
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    TMySQLDataset ds;
    openScripted(ds, server, "select ts, n from t");
    EXPECT_EQ(ds.Fields(0)->AsDateTime(), QDateTime(QDate(2001, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_TRUE(ds.Fields(1)->IsNull());                    // a blank number reads as NULL
    EXPECT_FALSE(ds.Fields(2)->Value().toDate().isValid()); // a day that does not exist
    ds.Next();
    EXPECT_EQ(ds.Fields(0)->AsDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_THROW(ds.Fields(1)->Value(), EConvertError);
    EXPECT_EQ(ds.Fields(2)->Value().toDate(), QDate(2001, 2, 3)); // slashes read like dashes
}

// Integer texts a server (or anything posing as one) may send, around the short
// form read without the general parser: each reads as the general parser reads it,
// or is refused.
TEST(DatasetValuesScripted, IntegerTextsAroundTheShortFormReadAsTheGeneralParserReadsThem)
{
    struct Case {
        const char* text;
        std::optional<int> value; // none: refused
    };
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"0007", 7},
        {"+5", 5},
        {" 42\t", 42},
        {"123456789", 123456789},
        {"-123456789", -123456789},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"1-2", std::nullopt},
        {"1e3", std::nullopt},
        {"12345678901", std::nullopt},
    };
    ScriptedMySqlClient client;
    ScriptedMySqlClient::Reply reply;
    reply.columns = {columnOfT("n", mysqltype::kLong, 11)};
    for (const Case& c : cases)
        reply.rows.push_back({QByteArray(c.text)});
    client.replies["select n from t"] = reply;
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    TMySQLDataset ds;
    openScripted(ds, server, "select n from t");
    for (const Case& c : cases) {
        if (c.value)
            EXPECT_EQ(ds.Fields(0)->Value(), QVariant(*c.value)) << c.text;
        else
            EXPECT_THROW(ds.Fields(0)->Value(), EConvertError) << c.text;
        ds.Next();
    }
}

} // namespace
