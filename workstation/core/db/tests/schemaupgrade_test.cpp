// The start-up's index upgrade on a copy of the demo's tables made as an older
// installation has them: the indexes come, every row stays.
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/schemaupgrade.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "testsupport/demodatabasetest.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// Each test gets a fresh temporary database beside the demo's, holding copies of winzelk's
// payments and report_mc12 and tlgdb's tlg with their upgrade indexes dropped, so
// AddMissingIndexes and AddMissingColumns have work to do on real columns and real rows.
class SchemaUpgradeTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // A skipped or failed base set-up leaves s_db unfit to use, so nothing of this database is
        // made; m_old then stays empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Emplaced here and not in the constructor, so a skipped test never creates a database.
        m_old.emplace(*s_db, QStringLiteral("upgrade"));
        workstation::test::pointAtPrivateDb(m_connection, *s_db, m_old->name());
        // m_query runs on m_connection, so the connection must be open before the first DbExecSQL
        // below.
        m_connection.connect();
        // payments and report_mc12 as before the indexes, with rows; no report_km6.
        for (const QString& sql :
             {QStringLiteral("create table payments like winzelk.payments"),
              QStringLiteral("alter table payments drop index payments_shift_number, drop index payments_unsent,"
                             " drop index payments_code"),
              QStringLiteral("create table report_mc12 like winzelk.report_mc12"),
              QStringLiteral("alter table report_mc12 drop index report_mc12_day"),
              QStringLiteral("create table tlg like tlgdb.tlg"),
              QStringLiteral("alter table tlg drop index if exists tlg_datetime_send, drop index if exists tlg_stat"),
              QStringLiteral("insert into tlg (datetime_send, OPERNAME) select '2026-01-01' + interval seq hour, "
                             "concat('Оператор ', seq) from seq_1_to_300"),
              QStringLiteral("insert into payments (wp_depart, wp_number, oper_dt, smena_number, pay_cost, ext1_id, "
                             "client_name) select seq % 3, 1, '2026-01-01' + interval seq hour, seq % 7, seq * 10, "
                             "if(seq % 4 = 0, null, seq), concat('Клиент ', seq) from seq_1_to_500"),
              QStringLiteral("insert into payments select * from winzelk.payments"),
              QStringLiteral("insert into report_mc12 (depart, number, smena_date, smena_number, restend_mrv) select 1, "
                             "1, '2026-01-01' + interval seq day, seq, if(seq % 2, null, seq) from seq_1_to_40")})
            ASSERT_EQ(0, DbExecSQL(&m_query, sql, 0, 1)) << sql.toStdString() << ": " << DbLastError(&m_query).toStdString();
    }

    QStringList rows(const QString& sql)
    {
        // A failing statement is recorded as a failure of the test rather than stopping it, so
        // contents() and columnsOf() can go on and report the rest.
        EXPECT_EQ(0, DbExecSQL(&m_query, sql, 1, 1)) << DbLastError(&m_query).toStdString();
        QStringList out;
        // Each row becomes one string with its fields joined by a single space; for checksum table
        // that is the qualified table name and its checksum, e.g. "<db>.payments 123456".
        for (m_query.first(); !m_query.eof(); m_query.next()) {
            QStringList fields;
            for (int i = 0; i < m_query.fieldCount(); ++i)
                fields << m_query.value(i);
            out << fields.join(QLatin1Char(' '));
        }
        return out;
    }

    // Row count and CHECKSUM TABLE of each table of the old installation.
    QStringList contents()
    {
        // Tables go in a fixed order, payments, report_mc12, tlg, each giving its count then its
        // checksum line, so two calls compare element by element and any changed, lost or added
        // row shows as a difference.
        QStringList out;
        for (const char* table : {"payments", "report_mc12", "tlg"}) {
            const QString name = QString::fromLatin1(table);
            out << rows(QStringLiteral("select count(*) from ") + name) << rows(QStringLiteral("checksum table ") + name);
        }
        return out;
    }

    // The index's columns in order, as the server keeps them.
    QString columnsOf(const QString& table, const QString& index)
    {
        // group_concat joins the names with bare commas, which is why the expected column lists in
        // the tests have no spaces while the wanted ones do.
        return rows(QStringLiteral("select group_concat(column_name order by seq_in_index) from "
                                   "information_schema.statistics where table_schema = '%1' and table_name = '%2' "
                                   "and index_name = '%3'")
                        .arg(m_old->name(), table, index))
            .value(0);
    }

    // Declared before m_connection and m_query, so it is destroyed after them: the query goes
    // first, then the connection it points to, then the database.
    std::optional<testsupport::TempDatabase> m_old;
    DbConnection m_connection;
    // Holds a pointer to m_connection, which is built first because it is declared first.
    DbQuery m_query{&m_connection};
};

// Both arguments of WantedIndexes name the old database, so tlg's indexes are looked for there
// too.
TEST_F(SchemaUpgradeTest, AnOldInstallationGetsTheIndexesAndKeepsEveryRow)
{
    const QStringList before = contents();
    const SchemaUpgradeResult first = AddMissingIndexes(m_connection, WantedIndexes(m_old->name(), m_old->name()));
    // The table that is not there is left alone.
    ASSERT_EQ(first.added.size(), 6) << first.added.join(u'\n').toStdString();
    EXPECT_TRUE(first.failed.isEmpty()) << first.failed.join(u'\n').toStdString();
    // Only the text up to "за " is compared; whatever follows it is left unchecked.
    EXPECT_TRUE(first.added.at(0).startsWith(QStringLiteral("Схема базы: добавлен индекс payments_shift_number "
                                                            "(wp_depart, wp_number, smena_number, oper_dt) таблицы ")
                                             + m_old->name() + QStringLiteral(".payments за ")))
        << first.added.at(0).toStdString();
    EXPECT_EQ(columnsOf(QStringLiteral("payments"), QStringLiteral("payments_shift_number")),
              QStringLiteral("wp_depart,wp_number,smena_number,oper_dt"));
    EXPECT_EQ(columnsOf(QStringLiteral("payments"), QStringLiteral("payments_unsent")),
              QStringLiteral("wp_depart,wp_number,ext1_id"));
    EXPECT_EQ(columnsOf(QStringLiteral("payments"), QStringLiteral("payments_code")),
              QStringLiteral("wp_depart,wp_number,pay_code,oper_dt"));
    EXPECT_EQ(columnsOf(QStringLiteral("report_mc12"), QStringLiteral("report_mc12_day")),
              QStringLiteral("depart,number,smena_date"));
    EXPECT_EQ(columnsOf(QStringLiteral("tlg"), QStringLiteral("tlg_datetime_send")), QStringLiteral("datetime_send"));
    EXPECT_EQ(columnsOf(QStringLiteral("tlg"), QStringLiteral("tlg_stat")),
              QStringLiteral("datetime_send,direct,refund,T_VTLG,CATEGORY,T_CLIENT,MREGION,trans_type,SUMMA,WORDS,payment_id"));
    // Adding the indexes must leave every count and checksum as it was before.
    EXPECT_EQ(contents(), before);

    // The next start finds nothing to do.
    const SchemaUpgradeResult second = AddMissingIndexes(m_connection, WantedIndexes(m_old->name(), m_old->name()));
    // Run again on the same tables, every wanted index is found, so nothing is added and nothing
    // fails.
    EXPECT_TRUE(second.added.isEmpty() && second.failed.isEmpty());
}

// An index the table has under another name, with the wanted columns first,
// serves as it is; one of its columns in another order, of fewer of them, or of a
// prefix of one of them does not.
TEST_F(SchemaUpgradeTest, AnEqualIndexUnderAnotherNameGetsNoTwin)
{
    // served is true where the index already there makes the wanted one unnecessary: the same
    // columns in the same order, or those columns first and more after them.
    const struct {
        const char* index;
        bool served;
    } cases[] = {
        {"add index old_day (depart, number, smena_date)", true},
        {"add index wider (depart, number, smena_date, smena_number)", true},
        {"add index turned (number, depart, smena_date)", false},
        {"add index shorter (depart, number)", false},
        {"add column note varchar(40), add index prefixed (depart, number, note(10))", false},
    };
    const WantedIndex dayIndex{m_old->name(), QStringLiteral("report_mc12"), QStringLiteral("report_mc12_day"),
                               QStringLiteral("depart, number, smena_date")};
    // Only the last case adds a note column, so this wanted index is used only there, and dayIndex
    // is used in every other case.
    const WantedIndex note{m_old->name(), QStringLiteral("report_mc12"), QStringLiteral("report_mc12_note"),
                           QStringLiteral("depart, number, note")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Replacing the table each round removes the index and the note column of the case before
        // it, so each case starts from the same table.
        ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("create or replace table report_mc12 like winzelk.report_mc12"), 0, 1));
        ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("alter table report_mc12 drop index report_mc12_day"), 0, 1));
        ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("alter table report_mc12 ") + QLatin1String(c.index), 0, 1))
            << DbLastError(&m_query).toStdString();
        // The prefix case is told apart by its text, since only it has a column cut to ten
        // characters.
        const bool prefixed = QByteArray(c.index).contains("note(10)");
        const SchemaUpgradeResult result = AddMissingIndexes(m_connection, {prefixed ? note : dayIndex});
        EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(u'\n').toStdString();
        // A served case adds nothing; an unserved one adds exactly the one wanted index under its
        // wanted name.
        EXPECT_EQ(result.added.size(), c.served ? 0 : 1) << result.added.join(u'\n').toStdString();
    }
}

// The wanted name already on an index of other columns: that index stays as its
// owner made it, and the start says the wanted one is missing.
TEST_F(SchemaUpgradeTest, AnIndexNameTakenByOtherColumnsIsSaid)
{
    const QStringList before = contents();
    // The wanted name is put on an index of pay_code alone, so the name is taken while the columns
    // differ.
    ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("alter table payments add index payments_code (pay_code)"), 0, 1))
        << DbLastError(&m_query).toStdString();
    const SchemaUpgradeResult result
        = AddMissingIndexes(m_connection,
                            {{m_old->name(), QStringLiteral("payments"), QStringLiteral("payments_code"),
                              QStringLiteral("wp_depart, wp_number, pay_code, oper_dt")}});
    EXPECT_TRUE(result.added.isEmpty()) << result.added.join(u'\n').toStdString();
    ASSERT_EQ(result.failed.size(), 1);
    // The failure quotes the columns of the index that holds the name, so the reader sees why the
    // wanted one was not made.
    EXPECT_EQ(result.failed.at(0),
              QStringLiteral("Схема базы: не добавлен индекс payments_code (wp_depart, wp_number, pay_code, oper_dt) таблицы ")
                  + m_old->name() + QStringLiteral(".payments: это имя носит индекс (pay_code)"));
    // The existing index keeps its single column; it is neither dropped nor widened.
    EXPECT_EQ(columnsOf(QStringLiteral("payments"), QStringLiteral("payments_code")), QStringLiteral("pay_code"));
    EXPECT_EQ(contents(), before);
}

TEST_F(SchemaUpgradeTest, ANewDatabaseHasEveryIndexTheUpgradeAdds)
{
    // winzelk is the demo as freshly made, so any index the upgrade would add to it is one missing
    // from the new schema.
    const SchemaUpgradeResult result = AddMissingIndexes(m_connection, WantedIndexes(QStringLiteral("winzelk")));
    EXPECT_TRUE(result.added.isEmpty()) << result.added.join(u'\n').toStdString();
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(u'\n').toStdString();
}

TEST_F(SchemaUpgradeTest, AnIndexThatCannotBeMadeIsSaidAndTheOthersStillCome)
{
    const QStringList before = contents();
    // The bad index is listed first, so this also shows that a failure does not stop the indexes
    // after it.
    const SchemaUpgradeResult result = AddMissingIndexes(
        m_connection,
        {{m_old->name(), QStringLiteral("payments"), QStringLiteral("payments_bad"), QStringLiteral("no_such")},
         {m_old->name(), QStringLiteral("payments"), QStringLiteral("payments_unsent"),
          QStringLiteral("wp_depart, wp_number, ext1_id")}});
    ASSERT_EQ(result.failed.size(), 1);
    EXPECT_TRUE(result.failed.at(0).startsWith(QStringLiteral("Схема базы: не добавлен индекс payments_bad")))
        << result.failed.at(0).toStdString();
    EXPECT_TRUE(result.failed.at(0).contains(QStringLiteral("no_such"))) << result.failed.at(0).toStdString();
    EXPECT_EQ(result.added.size(), 1);
    // A failed statement changes no row either.
    EXPECT_EQ(contents(), before);
}

// A shift table and its archive from before the shift's numbering was kept: both
// get the column, every row stays (its numbering not known), and the archive still
// takes the rows column for column.
TEST_F(SchemaUpgradeTest, AnOldShiftTableAndItsArchiveGetTheNumberingColumn)
{
    // The archive is copied after the columns are dropped, so it lacks them too and both tables
    // look as they did before the shift's numbering was kept.
    for (const QString& sql : {QStringLiteral("alter table report_mc12 drop column numbered_by_kkm, drop column z_in_doubt"),
                               QStringLiteral("create table report_mc12_arch like report_mc12")})
        ASSERT_EQ(0, DbExecSQL(&m_query, sql, 0, 1)) << DbLastError(&m_query).toStdString();
    // Only columns present before the upgrade are selected, so the rows read before and after can
    // be compared.
    const QString shifts = QStringLiteral("select mc12_id, depart, number, smena_date, smena_number, restend_mrv from "
                                          "report_mc12 order by mc12_id");
    const QStringList before = rows(shifts);
    const SchemaUpgradeResult first = AddMissingColumns(m_connection, WantedColumns(m_old->name()));
    EXPECT_TRUE(first.failed.isEmpty()) << first.failed.join(u'\n').toStdString();
    // Each column is added to the archive before the main table, one column after the other, and
    // the list is compared in that exact order.
    EXPECT_EQ(first.added,
              QStringList({QStringLiteral("Схема базы: добавлен столбец numbered_by_kkm таблицы ") + m_old->name()
                               + QStringLiteral(".report_mc12_arch"),
                           QStringLiteral("Схема базы: добавлен столбец numbered_by_kkm таблицы ") + m_old->name()
                               + QStringLiteral(".report_mc12"),
                           QStringLiteral("Схема базы: добавлен столбец z_in_doubt таблицы ") + m_old->name()
                               + QStringLiteral(".report_mc12_arch"),
                           QStringLiteral("Схема базы: добавлен столбец z_in_doubt таблицы ") + m_old->name()
                               + QStringLiteral(".report_mc12")}));
    EXPECT_EQ(rows(shifts), before);
    EXPECT_EQ(
        rows(QStringLiteral("select count(*) from report_mc12 where numbered_by_kkm is not null or z_in_doubt is not null")),
        QStringList{QStringLiteral("0")});
    // insert ... select * only works if both tables now have the same columns in the same order,
    // which is what keeps the archive taking shift rows.
    EXPECT_EQ(0, DbExecSQL(&m_query, QStringLiteral("insert into report_mc12_arch select * from report_mc12"), 0, 1))
        << DbLastError(&m_query).toStdString();

    const SchemaUpgradeResult second = AddMissingColumns(m_connection, WantedColumns(m_old->name()));
    EXPECT_TRUE(second.added.isEmpty() && second.failed.isEmpty());
    // The fresh demo database already has every wanted column, so nothing is added there either.
    const SchemaUpgradeResult fresh = AddMissingColumns(m_connection, WantedColumns(QStringLiteral("winzelk")));
    EXPECT_TRUE(fresh.added.isEmpty() && fresh.failed.isEmpty()) << fresh.added.join(u'\n').toStdString();
}

} // namespace
