/*
 * Checks the demo database scripts against a private MySQL server. The scripts load once per run,
 * twice over: first into an empty server, then on top of themselves, under a strict sql_mode. Each
 * test then opens its own lenient Session to look at the result. The tests check the demo rows
 * (present, and not doubled), the cp1251 storage of every table, the output of get_gmt(), the
 * columns each table must have, and that archive tables keep their source's column order.
 * SchemaTest's static members share the one load between the tests, and TearDownTestSuite drops
 * the databases.
 */
#include "platform/codepage.h"
#include "testsupport/demoschema.h"
#include "testsupport/privatedb.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <QDateTime>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {

using testsupport::PrivateDb;

// The scripts load under a strict session so that nothing relies on a lenient server.
const QStringList kStrictSession{QStringLiteral("--init-command=SET SESSION sql_mode='STRICT_ALL_TABLES,NO_ZERO_DATE,"
                                                "NO_ZERO_IN_DATE,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'")};

// Deleter that lets the unique_ptr close the handle when a Session ends, also when the connect
// failed, since mysql_init's handle still has to be closed.
struct MysqlCloser {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
// Frees a stored result when it leaves scope, so the early returns below free it too.
struct ResultFreer {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

// One connection as the workstation opens them: lenient session mode, so only a
// missing table or column (not a value conversion) makes a statement fail.
class Session {
public:
    // A null database connects with no default schema; the column test uses this because it names
    // every table with its schema. A failed connect leaves its text in connectError, and each test
    // asserts that text is empty before it queries.
    Session(const PrivateDb& db, const char* database)
        : m_handle(mysql_init(nullptr))
    {
        const QByteArray host = db.host.toUtf8(), user = db.user.toUtf8(), password = db.password.toUtf8();
        if (!mysql_real_connect(m_handle.get(), host.constData(), user.constData(), password.constData(), database, db.port,
                                nullptr, 0))
            m_connectError = mysql_error(m_handle.get());
        else {
            // The server converts the cp1251 columns to UTF-8 for this client, which is what
            // QString::fromUtf8 in rows() expects.
            mysql_set_character_set(m_handle.get(), "utf8mb4");
            // An empty sql_mode replaces whatever default the server has. This statement's own
            // result is not checked.
            run("SET SESSION sql_mode=''");
        }
    }

    const std::string& connectError() const { return m_connectError; }

    // Empty on success, else the server's message.
    std::string run(const QByteArray& sql)
    {
        if (mysql_real_query(m_handle.get(), sql.constData(), sql.size()) != 0)
            return mysql_error(m_handle.get());
        // A statement with no result set, such as SET or an INSERT, gives a null result with a
        // zero field count, which is success. A null result where columns were expected is an
        // error.
        std::unique_ptr<MYSQL_RES, ResultFreer> result(mysql_store_result(m_handle.get()));
        if (!result && mysql_field_count(m_handle.get()) != 0)
            return mysql_error(m_handle.get());
        return {};
    }

    // Rows as texts (NULL as the empty text); fails the test on error.
    std::vector<QStringList> rows(const QByteArray& sql)
    {
        std::vector<QStringList> out;
        if (mysql_real_query(m_handle.get(), sql.constData(), sql.size()) != 0) {
            // Records the failure with the statement's text but lets the test go on; the caller
            // gets no rows.
            ADD_FAILURE() << mysql_error(m_handle.get()) << "\n" << sql.constData();
            return out;
        }
        std::unique_ptr<MYSQL_RES, ResultFreer> result(mysql_store_result(m_handle.get()));
        // A statement with no result set gives no rows.
        if (!result)
            return out;
        const unsigned columns = mysql_num_fields(result.get());
        while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
            const unsigned long* lengths = mysql_fetch_lengths(result.get());
            QStringList values;
            for (unsigned i = 0; i < columns; ++i)
                values << (row[i] ? QString::fromUtf8(row[i], int(lengths[i])) : QString());
            out.push_back(values);
        }
        return out;
    }

    // The first column of the first row, or an empty text when there is no row or no column, as
    // for count(*) or a single name.
    QString value(const QByteArray& sql)
    {
        const auto r = rows(sql);
        return r.empty() || r.front().isEmpty() ? QString() : r.front().front();
    }

private:
    std::unique_ptr<MYSQL, MysqlCloser> m_handle;
    std::string m_connectError;
};

// The fixed-name databases are created once per run (dropped first, so the scripts
// meet an empty server) and dropped again at the end.
class SchemaTest : public ::testing::Test {
protected:
    // Collected over both passes and every script. Only the first test reports them; the others
    // load nothing themselves.
    static QStringList s_loadErrors;
    static bool s_loaded;

    // Every test calls this, and only the first call loads. The tests therefore share one load in
    // whatever order they run.
    static void ensureLoaded(const PrivateDb& db)
    {
        if (s_loaded)
            return;
        // Set before anything runs, so a load that fails part way is not retried and
        // TearDownTestSuite still drops what was created.
        s_loaded = true;
        testsupport::dropDemoDatabases(db);
        const QStringList scripts = testsupport::demoSchemaScripts();
        // Fewer than five scripts is recorded as an error, but loading still goes on with the
        // scripts that were found.
        if (scripts.size() < 5)
            s_loadErrors << QStringLiteral("expected the four database scripts and the demo data, found %1")
                                .arg(scripts.join(QLatin1Char(' ')));
        // The second pass proves the scripts can be rerun over their own result: with five scripts
        // that is ten loads, each error tagged with its pass and file name.
        for (int pass = 1; pass <= 2; ++pass)
            for (const QString& script : scripts)
                if (const QString error = testsupport::loadSchemaScript(db, script, kStrictSession); !error.isEmpty())
                    s_loadErrors << QStringLiteral("pass %1, %2: %3").arg(pass).arg(QFileInfo(script).fileName(), error);
    }

public:
    static void TearDownTestSuite()
    {
        // Drops only when this run did the load and the environment still names a server.
        if (auto db = PrivateDb::fromEnvironment(); db && s_loaded)
            testsupport::dropDemoDatabases(*db);
    }
};
QStringList SchemaTest::s_loadErrors;
bool SchemaTest::s_loaded = false;

TEST_F(SchemaTest, ScriptsLoadIntoAnEmptyServerAndAgainOnTopOfThemselves)
{
    REQUIRE_PRIVATE_DB(db);
    ensureLoaded(db);
    // EXPECT rather than ASSERT, so the demo rows are still checked after load errors and both
    // kinds of failure show.
    EXPECT_TRUE(s_loadErrors.isEmpty()) << s_loadErrors.join(QLatin1Char('\n')).toStdString();

    // The tables without a key must not gain a second copy of their demo row.
    Session s(db, "winzelk");
    ASSERT_EQ(s.connectError(), "");
    // A count of 1 after two passes shows the second pass did not insert the row again.
    EXPECT_EQ(s.value("select count(*) from config"), "1");
    EXPECT_EQ(s.value("select count(*) from pay_sql"), "1");
    // Start-up needs a workplace with an operator, and the link program among the modules.
    EXPECT_EQ(s.value("select operators.name from workplace join operators on operators.id = workplace.oper_id"
                      " where depart = 1 and number = 1"),
              QStringLiteral("Иванова А.П."));
    EXPECT_EQ(s.value("select file_name from modules where id = 7 and run = 1"), "vorlink_com");
    EXPECT_EQ(s.value("select count(*) from tlgdb.tlg_workplace where wp_depart = 1 and wp_number = 1"
                      " and tlg_pay_type_code > 0"),
              "1");
}

TEST_F(SchemaTest, TextsAreStoredInCodePage1251)
{
    REQUIRE_PRIVATE_DB(db);
    ensureLoaded(db);
    Session s(db, "information_schema");
    ASSERT_EQ(s.connectError(), "");
    // Lists every table in the four databases whose collation is not cp1251; each one found is
    // reported as its own failure.
    const auto foreign = s.rows("select concat(TABLE_SCHEMA, '.', TABLE_NAME, ' ', TABLE_COLLATION) from TABLES"
                                " where TABLE_SCHEMA in ('winzelk', 'tlgdb', 'winzelk_log', 'winzelk_icc')"
                                " and TABLE_COLLATION not like 'cp1251%'");
    for (const QStringList& row : foreign)
        ADD_FAILURE() << "not in code page 1251: " << row.front().toStdString();

    // Compares the stored bytes, not just the collation label: the name encoded in cp1251 as
    // upper-case hex, the way MySQL's hex() writes it.
    const QByteArray expected = platform::fromUnicode(u"Иванова А.П.", platform::CodePage::Cp1251).toHex().toUpper();
    EXPECT_EQ(s.value("select hex(name) from winzelk.operators where id = 1"), QString::fromLatin1(expected));
}

TEST_F(SchemaTest, ServerTimeFunctionGivesUtcThenLocalTime)
{
    REQUIRE_PRIVATE_DB(db);
    ensureLoaded(db);
    Session s(db, "winzelk_log");
    ASSERT_EQ(s.connectError(), "");
    // Both values come from one statement, so the server's UTC offset is measured at the same
    // moment as get_gmt().
    const auto row = s.rows("select get_gmt() as in_date, timestampdiff(second, utc_timestamp(), now())");
    ASSERT_EQ(row.size(), 1u);
    const QString text = row.front().at(0);
    // Two timestamps of 17 characters each in yyyyMMddHHmmsszzz (4+2+2+2+2+2+3), one after the
    // other.
    ASSERT_EQ(text.size(), 34) << text.toStdString();
    const QString format = QStringLiteral("yyyyMMddHHmmsszzz");
    // The first 17 characters are the UTC time, and the rest is the server's local time.
    const QDateTime utc = QDateTime::fromString(text.left(17), format);
    const QDateTime local = QDateTime::fromString(text.mid(17), format);
    ASSERT_TRUE(utc.isValid() && local.isValid()) << text.toStdString();
    // Both are parsed the same way, so their difference in seconds is the server's offset; for
    // example, 10800 when local time is three hours ahead.
    EXPECT_EQ(utc.secsTo(local), row.front().at(1).toLongLong());
}

// Every table with the columns the workstation's statements name.
struct TableColumns {
    const char* table;
    const char* columns;
};

// Each table is qualified with its database, so one session with no default schema can reach all
// four databases.
const TableColumns kTables[] = {
    {"winzelk.modules", "id, name, bar_name, file_name, run"},
    {"winzelk.commands", "code, name, data"},
    {"winzelk.scripts", "number, script, comment"},
    {"winzelk.workplace",
     "depart, number, name, address, oper_id, oper_dt, receipt_number, admin_password,"
     " cash_oper_password, cash_admin_password, cash_oper_number, printer_type, printer_index,"
     " font_name, font_size, smena_number"},
    {"winzelk.operators", "id, name, oper_code, cash_section"},
    {"winzelk.config", "NDS, time_offset, Organization, Unit, Subunit, mphone_prefix"},
    {"winzelk.payments",
     "id, wp_depart, wp_number, oper_id, oper_name, oper_dt, smena_number, cash_id, cash_section,"
     " cash_factory_num, cash_registr_num, pay_code, pay_source, pay_source_number, cash_dt,"
     " cash_get, pay_dt, pay_cost, pay_nnds, pay_attribute, pay_refund, id_parent_refund,"
     " id_child_refund, nominal_id, client_type, client_name, client_phone, client_account,"
     " client_session_id, client_wp_number, ext1_id"},
    {"winzelk.paytypes",
     "code, name, short_name, parent_code, significance, cost, unit, receive, refund, nds_input,"
     " phone_input, account_input, attr_input, pay_sources, phone_length, account_length,"
     " attr_length, attr_field_name, attr_prefix, attr_is_number, date_interval_input,"
     " print_on_check, send_to_DB, check_type, vendor_code, report_number, skidka, script,"
     " element_on_payin_form"},
    {"winzelk.paytype_script", "id, paytype_code, field_name, script_number"},
    {"winzelk.pay_sql", "sql_text"},
    {"winzelk.clienttypes", "id, name, short_name, significance, use_in_tlg"},
    {"winzelk.paysource", "id, name, short_doc_name, significance"},
    {"winzelk.refundtypes", "id, name, shortname, significance"},
    {"winzelk.units", "id, name, short_name"},
    {"winzelk.checktypes", "id, name"},
    {"winzelk.vendor", "id, vendor_code, name, is_agent"},
    {"winzelk.nominals", "id, code, nominal, name, attr_is_number, min_attr_value, max_attr_value"},
    {"winzelk.cashlist", "id_cash, factory_number, registr_number, name, status, WP_DEPART, WP_NUMBER"},
    {"winzelk.report_mc12",
     "mc12_id, mc12_date, mc12_number, cash_id, depart, number, smena_date, smena_number,"
     " oper_id, oper_name, EXT_ID, restbgn_mrv, restbgn_agents, revenue_mrv, revenue_agents,"
     " encash_mrv, encash_agents, refund_mrv, refund_agents, restend_mrv, restend_agents, numbered_by_kkm, z_in_doubt"},
    {"winzelk.report_mc12pay", "reg_id, vid, pay_count, summa, nds, client"},
    {"winzelk.report_km6",
     "oper, cash_registr, cash_factory, cash_id, smena_date, smena_number, time_begin, time_end,"
     " depart, number, counter_sum_begin, counter_sum_end"},
    {"winzelk.detail_list", "code, short_name, show_expand_nominal"},
    {"winzelk.tmp_quasor", "nominal, used_count"},
    {"tlgdb.tlg",
     "id, tws, os, direct, status, refund, OUT_NUMBER, DAY_NUMBER, DATETIME, datetime_send, WORDS, SUMMA,"
     " T_CLIENT, T_VTLG, CATEGORY, trans_type, D_INDEX, TO_OS, COUNTRY, MREGION, OPER_ID, OPER_DT,"
     " OPERNAME, text, payment_id, TEXT_POS, TEXT_LEN, SO_POS, SO_LEN, TITLE_POS, TITLE_LEN, CASH_POS,"
     " CASH_LEN, ADDRES_POS, ADDRES_LEN, TOWN_POS, TOWN_LEN, OS_POS, OS_LEN, PROV_POS, PROV_LEN,"
     " DISTR_POS, DISTR_LEN, RES_POS, RES_LEN, SIGN_POS, SIGN_LEN, file_day"},
    {"tlgdb.tlg_workplace",
     "wp_depart, wp_number, headline_stencil, mtlg_head_stencil, tlg_file_stencil,"
     " perevod_file_stencil, mtlg_file_stencil, tlg_copy_stencil, from_town, from_index,"
     " crs_index, tlg_pay_type_code, tlg_pay_type_code_m, m_index"},
    {"tlgdb.tarif",
     "id, grade, menu, action, formula_type, tws_name, v111, v112, v113, v373, SV_NAME, SV_KOD,"
     " SVC_NAME, SVW_NAME, DX_NAME, DX_KOD, CASH_MENU, M_LEFT, M_TOP, PICTURE, P_LEFT, P_TOP, UNIT,"
     " U_LEFT, U_TOP, FORMULA"},
    {"tlgdb.mtarif", "id, grade, menu, action, formula_type, tws_name, v111, v112, v121, v122, v131, v132, v141, v142"},
    {"tlgdb.grade", "id, name, sort, trans_type, deliver, category"},
    {"tlgdb.mgrade", "id, name, menu"},
    {"tlgdb.tlg_type",
     "id, name, cash, sv_name, sv_kod, svc_name, svw_name, dx_name, dx_kod, active,"
     " devide_by_transtype_in_stat"},
    {"tlgdb.category", "id, name, short_name, significance, need_admin_mode, is_mtlg, commentary"},
    {"tlgdb.region", "id, name"},
    {"tlgdb.mregion", "id, name"},
    {"tlgdb.country", "id, name, region"},
    {"tlgdb.hub_ind", "hub_index, town, country"},
    {"tlgdb.prds_ind", "id, province, district, ind1, ind2"},
    {"tlgdb.town_ind", "id, town, province, district, ind1, ind2"},
    {"winzelk_log.protocol_record_types", "id, name, color"},
    {"winzelk_icc.ic_session", "id, active, other"},
    {"winzelk_icc.ic_wp_commands", "ip_data, cmd_update"},
    {"winzelk_icc.ic_wp_conditions", "ip_data, balance, id_user"},
    {"winzelk_icc.ip_data", "id, group_ip"},
};

TEST_F(SchemaTest, EveryTableHasTheColumnsTheWorkstationNames)
{
    REQUIRE_PRIVATE_DB(db);
    ensureLoaded(db);
    // No default database, because every name in kTables carries its schema.
    Session s(db, nullptr);
    ASSERT_EQ(s.connectError(), "");
    for (const TableColumns& t : kTables)
        EXPECT_EQ(s.run(QByteArray("select ") + t.columns + " from " + t.table + " limit 1"), "") << t.table;

    // The archives receive "INSERT INTO x_arch SELECT * FROM x": same columns, same order.
    Session info(db, "information_schema");
    // Each table's column names, joined in ordinal order, must equal those of its _arch table, for
    // example payments and payments_arch.
    for (const char* table : {"payments", "report_mc12", "report_km6"}) {
        const QByteArray columns = "select group_concat(COLUMN_NAME order by ORDINAL_POSITION) from COLUMNS"
                                   " where TABLE_SCHEMA = 'winzelk' and TABLE_NAME = '";
        EXPECT_EQ(info.value(columns + table + "'"), info.value(columns + table + "_arch'")) << table;
    }
}

} // namespace
