#include "platform/codepage.h"
#include "testsupport/demoschema.h"
#include "testsupport/privatedb.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <QDateTime>
#include <QFileInfo>

#include <map>
#include <memory>
#include <vector>

namespace {

using testsupport::PrivateDb;

// The scripts load under a strict session so that nothing relies on a lenient server.
const QStringList kStrictSession{QStringLiteral("--init-command=SET SESSION sql_mode='STRICT_ALL_TABLES,NO_ZERO_DATE,"
                                                "NO_ZERO_IN_DATE,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'")};

struct MysqlCloser {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
struct ResultFreer {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

// One connection as the workstation opens them: lenient session mode, so only a
// missing table or column (not a value conversion) makes a statement fail.
class Session {
public:
    Session(const PrivateDb& db, const char* database)
        : m_handle(mysql_init(nullptr))
    {
        const QByteArray host = db.host.toUtf8(), user = db.user.toUtf8(), password = db.password.toUtf8();
        if (!mysql_real_connect(m_handle.get(), host.constData(), user.constData(), password.constData(), database, db.port,
                                nullptr, 0))
            m_connectError = mysql_error(m_handle.get());
        else {
            mysql_set_character_set(m_handle.get(), "utf8mb4");
            run("SET SESSION sql_mode=''");
        }
    }

    const std::string& connectError() const { return m_connectError; }

    // Empty on success, else the server's message.
    std::string run(const QByteArray& sql)
    {
        if (mysql_real_query(m_handle.get(), sql.constData(), sql.size()) != 0)
            return mysql_error(m_handle.get());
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
            ADD_FAILURE() << mysql_error(m_handle.get()) << "\n" << sql.constData();
            return out;
        }
        std::unique_ptr<MYSQL_RES, ResultFreer> result(mysql_store_result(m_handle.get()));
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
    static QStringList s_loadErrors;
    static bool s_loaded;

    static void ensureLoaded(const PrivateDb& db)
    {
        if (s_loaded)
            return;
        s_loaded = true;
        testsupport::dropDemoDatabases(db);
        const QStringList scripts = testsupport::demoSchemaScripts();
        if (scripts.size() < 5)
            s_loadErrors << QStringLiteral("expected the four database scripts and the demo data, found %1")
                                .arg(scripts.join(QLatin1Char(' ')));
        for (int pass = 1; pass <= 2; ++pass)
            for (const QString& script : scripts)
                if (const QString error = testsupport::loadSchemaScript(db, script, kStrictSession); !error.isEmpty())
                    s_loadErrors << QStringLiteral("pass %1, %2: %3").arg(pass).arg(QFileInfo(script).fileName(), error);
    }

public:
    static void TearDownTestSuite()
    {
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
    EXPECT_TRUE(s_loadErrors.isEmpty()) << s_loadErrors.join(QLatin1Char('\n')).toStdString();

    // The tables without a key must not gain a second copy of their demo row.
    Session s(db, "winzelk");
    ASSERT_EQ(s.connectError(), "");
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
    const auto foreign = s.rows("select concat(TABLE_SCHEMA, '.', TABLE_NAME, ' ', TABLE_COLLATION) from TABLES"
                                " where TABLE_SCHEMA in ('winzelk', 'tlgdb', 'winzelk_log', 'winzelk_icc')"
                                " and TABLE_COLLATION not like 'cp1251%'");
    for (const QStringList& row : foreign)
        ADD_FAILURE() << "not in code page 1251: " << row.front().toStdString();

    const QByteArray expected = platform::fromUnicode(u"Иванова А.П.", platform::CodePage::Cp1251).toHex().toUpper();
    EXPECT_EQ(s.value("select hex(name) from winzelk.operators where id = 1"), QString::fromLatin1(expected));
}

TEST_F(SchemaTest, ServerTimeFunctionGivesUtcThenLocalTime)
{
    REQUIRE_PRIVATE_DB(db);
    ensureLoaded(db);
    Session s(db, "winzelk_log");
    ASSERT_EQ(s.connectError(), "");
    const auto row = s.rows("select get_gmt() as in_date, timestampdiff(second, utc_timestamp(), now())");
    ASSERT_EQ(row.size(), 1u);
    const QString text = row.front().at(0);
    ASSERT_EQ(text.size(), 34) << text.toStdString();
    const QString format = QStringLiteral("yyyyMMddHHmmsszzz");
    const QDateTime utc = QDateTime::fromString(text.left(17), format);
    const QDateTime local = QDateTime::fromString(text.mid(17), format);
    ASSERT_TRUE(utc.isValid() && local.isValid()) << text.toStdString();
    EXPECT_EQ(utc.secsTo(local), row.front().at(1).toLongLong());
}

// Every table with the columns the workstation's statements name.
struct TableColumns {
    const char* table;
    const char* columns;
};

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
     " encash_mrv, encash_agents, refund_mrv, refund_agents, restend_mrv, restend_agents"},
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
     " DISTR_POS, DISTR_LEN, RES_POS, RES_LEN, SIGN_POS, SIGN_LEN"},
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
    Session s(db, nullptr);
    ASSERT_EQ(s.connectError(), "");
    for (const TableColumns& t : kTables)
        EXPECT_EQ(s.run(QByteArray("select ") + t.columns + " from " + t.table + " limit 1"), "") << t.table;

    // The archives receive "INSERT INTO x_arch SELECT * FROM x": same columns, same order.
    Session info(db, "information_schema");
    for (const char* table : {"payments", "report_mc12", "report_km6"}) {
        const QByteArray columns = "select group_concat(COLUMN_NAME order by ORDINAL_POSITION) from COLUMNS"
                                   " where TABLE_SCHEMA = 'winzelk' and TABLE_NAME = '";
        EXPECT_EQ(info.value(columns + table + "'"), info.value(columns + table + "_arch'")) << table;
    }
}

// Statements as the workstation composes them, with sample values filled in, run in
// this order on one connection per database (later ones use the rows and temporary
// tables of earlier ones). A column or table the schema lacks fails here.
struct Statement {
    const char* database;
    const char* sql;
};

const Statement kStatements[] = {
    // start-up, main window, workplace and shift state
    {"winzelk", "select substring(version(),1,INSTR(version(),'.')-1) as version"},
    {"winzelk",
     "select\n t1.code,\n t1.name,\n t1.short_name,\n t1.cost,\n t1.unit,\n t2.name as unit_name,\n"
     " t1.receive,\n t1.phone_length,\n t1.phone_input,\n t1.account_length,\n t1.attr_field_name,\n"
     " t1.nds_input,\n t1.print_on_check,\n t1.send_to_DB,\n t1.check_type,\n t1.pay_sources,\n"
     " t1.refund&2 as partial_refund,\n t1.refund&1 as full_refund,\n t1.attr_length,\n t1.attr_input,\n"
     " t1.attr_is_number,\n t1.date_interval_input,\n t1.script,\n t1.vendor_code,\n"
     " t1.element_on_payin_form\nfrom\n paytypes as t1\n left join units as t2 on t1.unit=t2.id\nwhere\n"
     " t1.receive != 0\n#order by t1.name\norder by t1.significance desc, t1.code"},
    {"winzelk", "select id, bar_name, file_name from modules where run=1 order by id"},
    {"winzelk", "select * from commands"},
    {"winzelk", "select number,script,comment from scripts"},
    {"winzelk",
     "select t1.oper_id,t2.oper_code, t2.name as oper_name, date_format(t1.oper_dt, '%Y%m%d%H%i%s') as"
     " oper_dt, date_format(t1.oper_dt, '%Y%m%d') as oper_d, date_format(oper_dt,'%d.%m.%Y') as"
     " oper_d_format, t2.name, t1.cash_oper_password, t1.cash_oper_number, t1.cash_admin_password,"
     " t1.admin_password, t1.printer_type, t1.printer_index, t2.cash_section as cash_section,"
     " t1.font_name as font_name, t1.font_size as font_size, t1.smena_number as smena_number  from"
     " workplace as t1  left join operators as t2 on t1.oper_id = t2.id where t1.depart = 1 and"
     " t1.number = 1"},
    {"winzelk", "SELECT mphone_prefix FROM config"},
    {"winzelk", "update workplace set admin_password='aaaaaaaaaaaaaaaa' where depart=1 and number=1"},
    {"winzelk",
     "SELECT id_cash FROM winzelk.cashlist WHERE factory_number='106411' and status=0 and WP_DEPART=1"
     " and WP_NUMBER=1"},
    {"winzelk",
     "UPDATE winzelk.payments SET cash_id=1 WHERE wp_depart=1 and wp_number=1 and"
     " oper_dt>=DATE_SUB(CURDATE(),INTERVAL 30 DAY)"},
    // shift open and close
    {"winzelk",
     "INSERT INTO winzelk.report_mc12(mc12_date,cash_id, depart, number, smena_date, restbgn_mrv,"
     " restbgn_agents, EXT_ID, smena_number, oper_id, oper_name) VALUES(NOW(),1, 1, 1, '20260112',"
     " 0.000000 , 0.000000, 0, 1, 1, 'Иванова А.П.') "},
    {"winzelk",
     "INSERT INTO winzelk.report_km6(oper,cash_registr,cash_factory,cash_id,smena_date,smena_number,"
     "time_begin,time_end,depart,number,counter_sum_begin,counter_sum_end) VALUES('Иванова А.П.',"
     "1234501,106411,1,'20260112',1, NOW(),NOW(),1, 1, 0.000000,0.000000) "},
    {"winzelk",
     "SELECT * FROM winzelk.report_mc12 WHERE cash_id=1 and depart=1 and number=1 and restend_mrv is"
     " null and restend_agents is null"},
    // a payment, its refund and the Internet-centre updates
    {"winzelk", "START TRANSACTION"},
    {"winzelk",
     "insert into payments set  wp_depart =1,wp_number =1,oper_id   =1,ext1_id   =0,oper_name ='Иванова"
     " А.П.',oper_dt ='20260112080000',client_name ='',client_type ='1',cash_id = ' 1',client_phone"
     " ='9131234567',client_account = NULL,pay_code =40,pay_source=1,client_session_id = 0,"
     "client_wp_number=0,pay_dt=now() ,pay_cost =10000,pay_nnds =0,pay_attribute=NULL,cash_section=1,"
     "pay_refund=0,id_parent_refund=0,pay_source_number= -1,nominal_id= 1,cash_factory_num=106411,"
     "cash_registr_num=1234501,smena_number=1"},
    {"winzelk", "select last_insert_id() as last_id"},
    {"winzelk", "update winzelk_icc.ic_session set other = other + 10000 where id = 1"},
    {"winzelk", "update winzelk_icc.ic_wp_commands set cmd_update = 1 where ip_data = 1"},
    {"winzelk", "COMMIT;"},
    {"winzelk",
     "insert into payments set  wp_depart =1,wp_number =1,oper_id   =1,oper_name ='Иванова А.П.',oper_dt"
     " ='20260112080000',client_name ='',client_type ='1',cash_id = ' 1',client_phone =NULL,"
     "client_account =NULL,pay_code =40,pay_source=1,client_session_id =0,client_wp_number = 0,"
     "pay_dt=now() ,pay_cost =-10000,pay_nnds =0,pay_attribute=NULL,cash_section=1,pay_refund=1,"
     "id_parent_refund='1',pay_source_number= 0, cash_dt=now(),cash_factory_num=106411,"
     "cash_registr_num=1234501,smena_number=1"},
    {"winzelk", "update payments set id_child_refund = 2 where id = 1"},
    {"winzelk",
     "UPDATE winzelk.payments  SET cash_get = 2,  pay_source_number = 17, cash_dt = now() WHERE "
     " pay_source_number<0 AND pay_source = 1 AND id = 1"},
    {"winzelk",
     "select * from winzelk_icc.ic_wp_conditions left join winzelk_icc.ip_data ON ip_data.id ="
     " winzelk_icc.ic_wp_conditions.ip_data  where balance > '0' and ip_data.group_ip =1"},
    // payment entry, price calculation, barcode input
    {"winzelk", "SELECT * FROM paytype_script WHERE paytype_code = 40"},
    {"winzelk", "select nominal,name from nominals where code = 40"},
    {"winzelk", "select id, name, short_name, significance from clienttypes where (significance & 7)"},
    {"winzelk", "select NDS from config"},
    {"winzelk",
     "select paytypes.* ,units.short_name as unit_name from paytypes left join units on units.id ="
     " paytypes.unit where code = 40 or parent_code = 40 order by parent_code, code"},
    {"winzelk", "select * from nominals  where code = 20 order by min_attr_value+0, max_attr_value+0, nominal"},
    {"winzelk", "select id, name, significance from paysource where (significance & 5)"},
    {"winzelk", "select id from clienttypes where name='Население'"},
    {"winzelk", "update paytypes set check_type=1 where code=40"},
    // payments list and its totals
    {"winzelk", "SELECT sql_text from pay_sql"},
    {"winzelk", "SELECT COUNT(*) AS count FROM payments WHERE ext1_id IS NULL AND pay_source_number > 0"},
    {"winzelk",
     " select t1.id, t1.pay_code, t1.id_child_refund, t2.name, t2.short_name, t1.oper_name,"
     " if(LENGTH(t1.client_phone)>=7,   concat(mid(t1.client_phone,1,4),'-',"
     " mid(t1.client_phone,5,LENGTH(t1.client_phone)-4)),   concat(mid(t1.client_phone,1,2),'-',"
     " mid(t1.client_phone,3,2),'-', mid(t1.client_phone,5,2)) ) as phone, t1.client_phone,"
     " t1.client_account,  trim(t1.client_name) as fio, concat_ws(' ',t2.attr_prefix, t1.pay_attribute)"
     " as attrib, t1.pay_cost as cost, t1.pay_cost/100 as see_cost, t1.pay_nnds, t1.pay_nnds/100 as"
     " see_nnds, t4.name as name_source, case when t1.pay_source_number < 0 then NULL else"
     " concat(t4.short_doc_name,' ', t1.pay_source_number) end   as doc_name, t1.pay_source,"
     " t1.pay_dt+interval t6.time_offset hour as pay_dt, t1.pay_refund, t5.name as ref_name,"
     " t1.client_type, t3.short_name as client_name, t1.pay_source_number, t1.pay_attribute,"
     " t2.check_type, t2.print_on_check, t2.attr_field_name, t1.client_session_id as seans,"
     " t1.client_wp_number, t1.nominal_id,if(PAY_SOURCE_NUMBER IS NOT NULL AND PAY_SOURCE_NUMBER !=-1 AND PAY_CODE !=0"
     " AND (PAY_REFUND=0 OR PAY_REFUND=2), if(t1.ext1_id IS NOT NULL, 'Отправлен', 'В очереди'),'') as"
     " ext_status, t1.cash_get from payments as t1 left join paytypes as t2 on t1.pay_code=t2.code"
     " left join clienttypes as t3 on t1.client_type=t3.id left join paysource as t4 on"
     " t1.pay_source=t4.id left join refundtypes as t5 on t1.pay_refund=t5.id, config as t6 where"
     " t1.wp_depart = 1 and t1.wp_number = 1 order by pay_dt"},
    {"winzelk",
     " select  sum(if((pay_code = 0)and(pay_cost>0)and(ic_session.active>0), 1, 0)) as avanses, "
     " sum(if((pay_code = 0)and(ic_session.active>0), pay_cost + pay_nnds, 0)) as avanses_sum, "
     " sum(if(pay_refund != 0 and pay_code != 0 and pay_source>2, abs(pay_cost + pay_nnds), 0)) as"
     " refund_sum_beznal,  sum(if((pay_code = 0)or(pay_code != 0 and pay_refund = 0 and"
     " client_session_id=0), pay_cost + pay_nnds, 0)) as in_cash_sum from payments left join"
     " winzelk_icc.ic_session on ic_session.id = payments.client_session_id where smena_number = 1 and "
     " wp_depart = 1 and  wp_number = 1 and  date_format(oper_dt, '%Y%m%d') = '20260112'"},
    {"winzelk",
     " select DISTINCT smena_number    from payments where wp_depart =1 and wp_number =1 and"
     " date_format(oper_dt,'%Y%m%d') = '20260112' order by smena_number"},
    {"winzelk",
     " select DISTINCT oper_id, operators.name as oper_name   from tlgdb.tlg left join winzelk.operators"
     " on operators.id = tlg.oper_id where os =1 and tws =1 and date_format(oper_dt,'%Y%m%d') ="
     " '20260112'"},
    // shift figures, MC-12, KM-6, shift close, encashment
    {"winzelk",
     "SELECT if (vendor.is_agent=0, 'Mrv', 'Agents') as vendor, sum(temp_payments.pay_cost /100 ) as"
     " summa_cost, sum(temp_payments.pay_nnds /100 ) as summa_nnds, sum(temp_payments.pay_nnds /100"
     " )+sum(temp_payments.pay_cost /100 ) as summa FROM payments as temp_payments left join paytypes"
     " on temp_payments.pay_code = paytypes.code left join vendor on vendor.vendor_code ="
     " paytypes.vendor_code WHERE          (date_format(temp_payments.oper_dt, '%Y%m%d') = '20260112')"
     "       and (temp_payments.wp_depart = 1)        and (temp_payments.wp_number = 1)        and"
     " (temp_payments.pay_code > 0)          and (pay_source_number>=0)         and"
     " (temp_payments.smena_number = 1)        and (pay_source < 3)group by vendor order by vendor "},
    {"winzelk",
     "SELECT                      factory_number,        registr_number,        name            FROM"
     "        winzelk.cashlist WHERE        id_cash = 1 "},
    {"winzelk",
     "SELECT         cash_id,        cashlist.factory_number as factory_number,           "
     " cashlist.registr_number as registr_number,          vendor.name as vendor_name,       "
     " vendor.vendor_code as vendor_code,        paytypes.name as paytypes_name,       "
     " paytypes.short_name as paytypes_short_name,        paytypes.code as paytypes_code,       "
     " count(temp_payments.pay_cost) as count,        sum(temp_payments.pay_cost /100) as sum_cost,"
     "        sum(temp_payments.pay_nnds /100 ) as sum_nds,        sum(temp_payments.pay_nnds /100"
     " )+sum(temp_payments.pay_cost /100 ) as sum_all,        if(detail_list.show_expand_nominal>0,"
     " temp_payments.nominal_id, 0) as nominal_id_v,        clienttypes.short_name as client_name,"
     "        clienttypes.id as client_code FROM        payments as temp_payments        left join"
     " workplace on (workplace.depart = temp_payments.wp_depart                               and"
     " workplace.number = temp_payments.wp_number)       left join paytypes on"
     " temp_payments.pay_code = paytypes.code        left join detail_list on detail_list.code ="
     " paytypes.code        left join clienttypes on clienttypes.id = temp_payments.client_type      "
     "  left join vendor on vendor.vendor_code = paytypes.vendor_code left join cashlist on"
     " (cashlist.id_cash = temp_payments.cash_id and cashlist.wp_depart = temp_payments.wp_depart and"
     " cashlist.wp_number = temp_payments.wp_number)WHERE        date_format(temp_payments.oper_dt,"
     " '%d.%m.%Y') = '12.01.2026' and        (temp_payments.wp_depart = 1) and       "
     " (temp_payments.wp_number = 1) and        (temp_payments.pay_code > 0) and       "
     " (pay_source_number>=0)  and        (pay_source < 3) GROUP BY cash_id, paytypes.vendor_code,"
     " paytypes.code, nominal_id_v, client_type ORDER BY cash_id, paytypes.vendor_code ASC,"
     " paytypes.significance DESC, paytypes.code, nominal_id_v, client_type"},
    {"winzelk",
     "SELECT         oper,        cash_factory,            cash_registr,          cash_id,       "
     " smena_date,        smena_number,        time_begin,        time_end,        depart,       "
     " number,        counter_sum_begin,        counter_sum_end FROM        report_km6 WHERE       "
     " date_format(smena_date, '%d.%m.%Y') = '12.01.2026' and        (smena_number = 1) and       "
     " (depart = 1) and        (number = 1) "},
    {"winzelk",
     "UPDATE winzelk.report_km6 SET time_end = NOW(),counter_sum_end = 100.000000 WHERE cash_id =1 and"
     " depart=1 and number=1 and smena_number =1"},
    {"winzelk",
     "UPDATE        winzelk.report_mc12 SET           mc12_number='1',        oper_name='Иванова А.П.', "
     "         restend_mrv = '0.000000',        restend_agents ='0.000000',        refund_mrv"
     " ='100.000000',        refund_agents='0.000000',        revenue_mrv='100.000000',       "
     " revenue_agents='0.000000' WHERE        smena_number='1' and        cash_id=1 and       depart"
     " =1 and       number =1"},
    {"winzelk", "SELECT max(mc12_id) AS mc12_id FROM winzelk.report_mc12"},
    {"winzelk",
     "INSERT INTO winzelk.report_mc12pay (        reg_id,        vid,        pay_count,        summa,"
     "        client,        nds ) VALUES (  '1', '40', '1', '100.000000', '1', '0.000000'  ) "},
    {"winzelk",
     "UPDATE winzelk.report_mc12 SET encash_mrv=0.000000, encash_agents=0.000000 WHERE cash_id=1 and"
     " depart=1 and number=1 and smena_number=1 and encash_mrv is null and encash_agents is null "},
    {"winzelk",
     "       SELECT             smena_date,        smena_number,       restbgn_mrv,       "
     " restbgn_agents,        case when restend_mrv is NULL and restend_agents is NULL then 0.000000"
     " else revenue_mrv end as revenue_mrv,           encash_mrv,        encash_agents,       "
     " case when restend_mrv is NULL and restend_agents is NULL then"
     " restbgn_mrv+0.000000-(if (encash_mrv is NULL,0,encash_mrv)) else restend_mrv end as"
     " restend_mrv,           oper_name,        mc12_id,        cash_id,        mc12_number       "
     " FROM winzelk.report_mc12        WHERE         cash_id=1       AND    depart=1 AND    number=1"
     " ORDER BY smena_date DESC, smena_number DESC"},
    {"winzelk",
     " UPDATE winzelk.report_mc12 SET restbgn_mrv=0.000000, restbgn_agents = 0.000000,"
     " revenue_mrv=100.000000, revenue_agents=0.000000, encash_mrv=0.000000, encash_agents=0.000000,"
     " restend_mrv=0.000000, restend_agents=0.000000, refund_mrv=100.000000, refund_agents=0.000000,"
     " smena_date='20260112', smena_number=1, mc12_number='1\\\\1' WHERE mc12_id = 1"},
    // shift report window
    {"winzelk", "select count(*) as detail_list_count from detail_list where code is not null"},
    {"winzelk", "drop table if exists detail_list"},
    {"winzelk",
     "create table detail_list (   code int(10) unsigned,   short_name char(18),   show_expand_nominal"
     " tinyint default '0',   primary key (code),   unique code (code))"},
    {"winzelk",
     "insert into detail_list (code,short_name) select paytypes.code, if(LENGTH(paytypes.short_name)>0,"
     " paytypes.short_name, paytypes.name) from paytypes where receive>0"},
    {"winzelk", "select * from tmp_quasor"},
    {"winzelk",
     "SELECT smena_number FROM report_mc12  where report_mc12.depart =1 and   report_mc12.number =1 and"
     " date_format(smena_date,'%d.%m.%Y')='12.01.2026' ORDER BY smena_number ASC "},
    // operator report over the archive tables
    {"winzelk", "drop table if exists temp_payments"},
    {"winzelk", "CREATE TEMPORARY TABLE temp_payments select * from payments"},
    {"winzelk", "insert into temp_payments select * from payments_arch"},
    {"winzelk",
     "select temp_payments.id as pay_id, cash_id, cashlist.factory_number as factory_number,    "
     " cashlist.registr_number as registr_number,   temp_payments.pay_code,"
     " temp_payments.pay_refund,temp_payments.pay_dt, workplace.depart, workplace.number, 1 as"
     " oper_id,operators.oper_code,temp_payments.pay_source_number, temp_payments.client_account,"
     " temp_payments.client_phone,temp_payments.pay_attribute,temp_payments.pay_cost/100 as"
     " pay_cost,format(temp_payments.pay_cost/100,2) as pay_cost_,paytypes.name as pay_name,"
     " paytypes.attr_field_name, workplace.name as wp_name,"
     " temp_payments.oper_name,date_format(temp_payments.oper_dt, '%d.%m.%Y') as oper_d,"
     " temp_payments.client_type,clienttypes.name as cl_name,refundtypes.name as"
     " ref_name,refundtypes.shortname as ref_shortname,paytypes.account_length, "
     " paytypes.phone_length,  paytypes.attr_length,detail_list.show_expand_nominal as"
     " show_expand,if(detail_list.show_expand_nominal>0, temp_payments.nominal_id, 0) as"
     " nominal_id_v,if(detail_list.show_expand_nominal>0, if(nominals.id is not"
     " null,nominals.nominal, temp_payments.pay_cost), 0)  as nominal_cost_value,nominals.name as"
     " nominal_name,nominals.nominal as nominal_value from temp_payments as temp_payments left join"
     " workplace on (workplace.depart = temp_payments.wp_depart    and workplace.number ="
     " temp_payments.wp_number)left join clienttypes on temp_payments.client_type=clienttypes.id left"
     " join refundtypes on temp_payments.pay_refund=refundtypes.id left join paytypes on"
     " temp_payments.pay_code=paytypes.code left join operators on operators.id ="
     " temp_payments.oper_id  left join detail_list on detail_list.code = paytypes.code left join"
     " nominals on nominals.id = temp_payments.nominal_id  left join cashlist on (cashlist.id_cash ="
     " temp_payments.cash_id and cashlist.wp_depart = temp_payments.wp_depart and cashlist.wp_number"
     " = temp_payments.wp_number) where (date_format(temp_payments.oper_dt, '%d.%m.%Y') ="
     " '12.01.2026') and (temp_payments.wp_depart = 1) and (temp_payments.wp_number = 1) and"
     " (temp_payments.pay_code > 0) and (pay_source_number>=0) and (pay_source < 3) and"
     " (temp_payments.smena_number = 1) order by temp_payments.client_type ,paytypes.report_number"
     " ,temp_payments.pay_code, nominal_cost_value, pay_id"},
    {"winzelk", "drop table IF EXISTS tmp"},
    {"winzelk", "create temporary table tmp ( refund int default 0, pay_cost int , pay_nnds int) \n"},
    {"winzelk", "insert into tmp select refundtypes.id, 0 ,0 from refundtypes \n"},
    {"winzelk",
     "select refundtypes.name as ref_name,refundtypes.shortname as ref_shortname,count(*)-1 as count,"
     " sum(pay_cost + pay_nnds)/100 as sum_cost from tmp left join refundtypes on tmp.refund ="
     " refundtypes.id group by refund"},
    // archive and maintenance
    {"winzelk",
     "INSERT INTO payments_arch SELECT * FROM payments WHERE wp_depart=1 and wp_number=1 and"
     " date_format(oper_dt,'%Y%m%d')<'20260112'"},
    {"winzelk",
     "INSERT INTO report_mc12_arch SELECT * FROM report_mc12 WHERE depart=1 and number=1 and"
     " date_format(smena_date,'%Y%m%d')<'20260112'"},
    {"winzelk",
     "INSERT INTO report_km6_arch SELECT * FROM report_km6 WHERE depart=1 and number=1 and"
     " date_format(smena_date,'%Y%m%d')<'20260112'"},
    {"winzelk",
     " select count(*) as payments_del_count, date_format(max(pay_dt), '%d.%m.%Y') as max_dt,"
     " date_format(min(pay_dt), '%d.%m.%Y') as min_dt from payments where DATE_ADD(pay_dt, INTERVAL"
     " 365 DAY) < now()"},
    // Internet-usage statistics (the engine clause as MariaDB spells it)
    {"winzelk", "drop table if exists inet"},
    {"winzelk",
     "create temporary table inet(        id int(10) unsigned NOT NULL auto_increment,       "
     " session_id int(10) unsigned,        pay_cost int(10),        oper_dt datetime,        PRIMARY"
     " KEY (`id`),        UNIQUE KEY (`id`)        ) ENGINE=MyISAM"},
    {"winzelk", "drop table if exists usepc"},
    {"winzelk",
     "create temporary table usepc(        id int(10) unsigned NOT NULL auto_increment,       "
     " session_id int(10) unsigned,        pay_cost int(10),        PRIMARY KEY (`id`),        UNIQUE"
     " KEY (`id`)        ) ENGINE=MyISAM"},
    {"winzelk",
     "insert into inet (session_id,pay_cost,oper_dt)  select payments.client_session_id,"
     " sum(payments.pay_cost),  payments.oper_dt from payments as payments where   payments.pay_code ="
     " 61   and payments.wp_depart = 1   and payments.wp_number = 1 group by"
     " payments.client_session_id"},
    {"winzelk",
     " select date_format(inet.oper_dt,'%m.%Y') as pay_d ,count(*) as connections_count"
     " ,sum(inet.pay_cost)/100 as sum_rub ,sum(inet.pay_cost)/inetType.cost as mb"
     " ,sum(inet.pay_cost)/inetType.cost*1024/20/3600 as min_time ,sum(usepc.pay_cost)/usepcType.cost as"
     " max_time  from inet  left join usepc on usepc.session_id = inet.session_id and usepc.session_id"
     " > 0  left join paytypes as inetType on inetType.code = 61  left join paytypes as usepcType on"
     " usepcType.code = 30  group by year(inet.oper_dt),month(inet.oper_dt)"},
    // workplace configuration, operators, payment types and nominals
    {"winzelk",
     "select workplace.depart, workplace.number,workplace.name,workplace.address,workplace.oper_id,"
     "operators.oper_code,oper_dt,date_format(oper_dt,'%d.%m.%Y') as oper_d,receipt_number,"
     "admin_password,workplace.cash_oper_password,workplace.cash_oper_number,operators.name as"
     " oper_name, receipt_number, printer_type, printer_index ,font_name, font_size from workplace left"
     " join operators on operators.id = workplace.oper_id where depart = 1 and number = 1"},
    {"winzelk", "insert into workplace (depart,number,receipt_number) values ('1','2',0)"},
    {"winzelk",
     "update workplace SET  name='Окно 2', address='', oper_id= 1, receipt_number=0,"
     " cash_oper_password='30', cash_oper_number=01, printer_type=01, printer_index=01, font_name ="
     " 'Tahoma', font_size = 9 where depart = 1 and number = 2"},
    {"winzelk", "update config SET Organization='Связь',Unit='Почтамт',Subunit='ОПС',mphone_prefix = '8913'"},
    {"winzelk", "replace operators set id =0,name='Сидорова Е.В.',oper_code='103',cash_section='1' "},
    {"winzelk", "update workplace SET oper_id=2,oper_dt=now() where depart =1 and number =2"},
    {"winzelk",
     "insert into paytypes SET code=99,name='Проверка',short_name='Пр',cost='12.50' *100,unit=1,"
     "attr_field_name='',check_type=1,vendor_code=NULL,phone_length=0,account_length=0,attr_length=0,"
     "attr_prefix='',attr_is_number=0,date_interval_input=0,print_on_check=1,send_to_DB=0,nds_input=0,"
     "receive=1,refund=3,account_input=0,phone_input=0,attr_input=0,pay_sources=1,report_number = 0,"
     "skidka = 0"},
    {"winzelk", "select *,cost/100 as cost_ from paytypes where code = 99"},
    {"winzelk", "update paytypes   set parent_code=40 where code = 99"},
    {"winzelk", "insert into nominals set code=0"},
    {"winzelk", "UPDATE nominals SET nominal=100 where id = 6"},
    {"winzelk",
     "select id, nominal, format(nominal /100,2) as nominal_c,name,attr_is_number,min_attr_value,"
     "max_attr_value from nominals  where code = 20 order by min_attr_value+0, max_attr_value+0, nominal"},
    {"winzelk",
     "select code as code,paytypes.name as name,if (receive,'V',' ') as receive,paysource.name as"
     " paysource_name,checktypes.name as checktypes_name,if (phone_length,phone_length,'') as phone,if"
     " (account_length,account_length,'') as account,if (attr_length,attr_length,'') as attr,if"
     " (nds_input,'V','') as nds,if (refund & 1,'V','') as refund_v,if (refund & 2,'V','') as"
     " refund_c,paytypes.significance as significance,report_number,send_to_DB,vendor.name as"
     " vendor_name from paytypes left join checktypes on checktypes.id=paytypes.check_type left join"
     " vendor on vendor.vendor_code=paytypes.vendor_code left join paysource on (paysource.significance"
     " & paytypes.pay_sources)>0  group by paytypes.code order by paytypes.significance desc, code"},
    {"winzelk", "create temporary table Temp (code int, significance int AUTO_INCREMENT PRIMARY KEY);"},
    {"winzelk",
     "insert into Temp select paytypes.code, NULL from paytypes order by paytypes.significance,"
     " paytypes.code desc;"},
    {"winzelk",
     "update paytypes,Temp set paytypes.significance = Temp.significance where Temp.code ="
     " paytypes.code;"},
    {"winzelk", "select * from refundtypes where id>0 order by id"},
    {"winzelk", "select * from checktypes order by id"},
    {"winzelk", "SELECT * FROM scripts ORDER BY comment"},
    {"winzelk", "select * from vendor order by id"},
    // telegrams
    {"tlgdb", "select * from tlg_workplace where wp_depart =1 and wp_number = 1"},
    {"tlgdb", "select UNIX_TIMESTAMP() as now, date_format(now(),'%m%d') as month_day"},
    {"tlgdb",
     "select count(*) as max_DayNumber from tlg where  to_days(date_sub(now(),interval 0 hour)) = "
     "  to_days(date_sub(datetime,interval 0 hour))  and direct = 0 and os =1 and tws=1"},
    {"tlgdb",
     "insert into tlg set tws=1,os=1,DATETIME = now(),direct = 0,OUT_NUMBER = 1,CATEGORY = 01,"
     "D_INDEX = '634000',TO_OS = 0,WORDS = 5,SUMMA = 1200,OPER_ID = 1,OPER_DT = '20260112080000',"
     "OPERNAME = 'Иванова А.П.',COUNTRY = 1,MREGION = 1,T_CLIENT = 1,T_VTLG = 1,trans_type = 1,"
     "text = 0xD2C5CAD1D2,status = -1,TEXT_POS = 1,TEXT_LEN = 5,SO_POS = 0,SO_LEN = 0,TITLE_POS = 0,"
     "TITLE_LEN = 0,CASH_POS = 0,CASH_LEN = 0,ADDRES_POS = 0,ADDRES_LEN = 0,TOWN_POS = 0,TOWN_LEN = 0,"
     "OS_POS = 0,OS_LEN = 0,PROV_POS = 0,PROV_LEN = 0,DISTR_POS = 0,DISTR_LEN = 0,RES_POS = 0,"
     "RES_LEN = 0,SIGN_POS = 0,SIGN_LEN = 0,SLOV=750,TLGP=2000,UVED=4000,KOPI=1500,LUKS=3500"},
    {"tlgdb", "select last_insert_id() as last_id"},
    {"tlgdb", "update tlgdb.tlg set payment_id = 1 ,DATETIME = DATETIME where id = 1"},
    {"tlgdb", "update tlgdb.tlg set  status = 0 ,DATETIME = DATETIME where id = 1"},
    {"tlgdb", "select out_number, SO_POS, SO_LEN, text from tlg where id = 1"},
    {"tlgdb",
     "update tlgdb.tlg  set status = 2 ,DATETIME = DATETIME where DATE_FORMAT(DATETIME,'%m%d')= '0112' and"
     " OUT_NUMBER = 1 and (DAY_NUMBER <= 0 or DAY_NUMBER is null)"},
    {"tlgdb",
     "insert into tlgdb.tlg  set tws=1,os=1,DATETIME = now(),direct = 1,DAY_NUMBER =12,CATEGORY = 0,"
     "OPER_ID = 1,OPER_DT = '20260112080000',OPERNAME = 'Иванова А.П.',text = 0xD2C5CAD1D2,status = 1"},
    {"tlgdb",
     "select tlg.* ,if(refund>0,'Аннулир.', if(status>3 and status<13,concat('Искаж"
     " ',if(status-3<10,'0',''),status-3),case status  when 0 then 'Очередь' when 1 then"
     " if(direct=0,if(date_format(datetime_send,'%Y%d%m')=date_format(datetime,'%Y%d%m')"
     " ,concat(if(day_number<100,'0',''),if(day_number<10,'0',''),day_number,'"
     " ',date_format(datetime_send,'%H:%i')),concat(if(day_number<100,'0',''),if(day_number<10,'0',''),"
     "day_number,'*',date_format(datetime_send,'%H:%i'))),concat(if(day_number<100,'0',''),"
     "if(day_number<10,'0',''),day_number,' ',date_format(datetime,'%H:%i'))) when 2 then 'Передача'"
     " when 3 then 'Ож.Подтв' when 13 then 'Брак' when 99 then 'Отправлена втор.' end) ) as"
     " status_name, SUBSTRING(text,cash_pos,cash_len) as cash_num, category.short_name as"
     " category_name, payments.pay_cost/100 as SUMMA_rub, payments.pay_nnds/100 as pay_nnds_rub,"
     " payments.client_phone as phone, tlg_type.name as tlg_type_name, tlg_type.cash as use_cash,"
     " clienttypes.short_name as client_name from tlg left join category on category.id ="
     " tlg.category left join tlg_type on tlg_type.id = tlg.t_vtlg left join winzelk.payments on"
     " payments.id = tlg.payment_id left join winzelk.clienttypes on clienttypes.id = tlg.T_CLIENT"
     " where  (date_format(tlg.oper_dt,'%Y%m%d') = '20260112') and os =1 and tws=1 and tlg.oper_id = 1"
     " and (0  or direct = 0 or direct = 1)"},
    {"tlgdb",
     "replace tlg set id = 1,tws=1,os=1,DATETIME = now(),direct = 0,OUT_NUMBER = 1,CATEGORY = 01,"
     "text = 0xD2C5CAD1D2,status = -1,SLOV=750"},
    {"tlgdb", "update tlgdb.tlg  set refund = 1  where id = 1 and datetime_send is not null"},
    {"tlgdb", "select * from tlg_type"},
    {"tlgdb", "select * from category  where need_admin_mode = 0  order by significance desc"},
    {"tlgdb", "select id, menu from tarif where grade = 99"},
    {"tlgdb", "select * from winzelk.clienttypes where use_in_tlg > 0"},
    {"tlgdb", "select * from grade order by sort"},
    {"tlgdb", "select id,name from grade order by length(name) desc"},
    {"tlgdb", "select id,name from mgrade order by length(name) desc"},
    {"tlgdb", "select * from mtarif"},
    {"tlgdb", "select * from mregion"},
    {"tlgdb",
     "select hub_ind.*,country.name as country_name,country.region as region,region.name as region_name"
     " from hub_ind left join country ON country.id = hub_ind.country left join region ON region.id ="
     " country.region where hub_ind.hub_index= '634'"},
    {"tlgdb", "select * from town_ind where town like 'ТОМ%' order by town"},
    {"tlgdb", "select * from prds_ind where province like 'ТОМ%' order by province"},
    {"tlgdb", "select * from prds_ind where district like 'АС%' order by district"},
    {"tlgdb", "select id, name as 'РЕГИОН' from region"},
    {"tlgdb", "select  tarif.* ,v111/100 as vxx1_rub,v112/100 as vxx2_rub,v113/100 as vxx3_rub from tarif"},
    {"tlgdb", "select  mtarif.* ,v111/100 as vxx1_rub,v112/100 as vxx2_rub from mtarif"},
    {"tlgdb",
     "select region.id as region_id,region.name as region_name,country.id as country_id ,country.name as"
     " country_name from region left join country ON region.id = country.region order by region.id"},
    {"tlgdb",
     "select hub_ind.hub_index ,hub_ind.town as town ,hub_ind.country from hub_ind  where"
     " hub_ind.country = 1"},
    {"tlgdb",
     "select name as 'Наименование', cash, sv_name, sv_kod, svc_name,svw_name, dx_name, dx_kod, active"
     " from tlg_type"},
    {"tlgdb",
     "update tlgdb.tlg_workplace set headline_stencil = '%from_town %cash_number', mtlg_head_stencil='',"
     " tlg_file_stencil='%headline', mtlg_file_stencil='%headline' where wp_depart =1 and wp_number = 2"},
    {"tlgdb",
     "(select tlg.t_client, clienttypes.name as client_name ,mregion,region.name as region_name"
     " ,count(*) as tlg_count,trans_type,sum(if(payments.id is null, summa , payments.pay_cost)) as"
     " tlg_sum ,sum(if(payments.pay_nnds is null,0, payments.pay_nnds)) as tlg_nds ,category.is_mtlg from"
     " tlg left join winzelk.payments on payments.id = tlg.payment_id left join region on region.id ="
     " tlg.mregion left join tlg_type on tlg_type.id = tlg.t_vtlg left join winzelk.clienttypes on"
     " clienttypes.id = tlg.t_client left join category on category.id=tlg.category where direct =0 and"
     " tlg_type.cash>0 and refund =0 and category.is_mtlg=0 and"
     " date_format(tlg.datetime_send,'%Y%m%d')+0 >= '20260101' and"
     " date_format(tlg.datetime_send,'%Y%m%d')+0 <= '20260131' group by t_client, mregion, trans_type)"
     " union ALL (select clienttypes.id ,clienttypes.name as client_name,region.id,region.name as"
     " region_name ,0 as tlg_count,1,0 as tlg_sum ,0 as tlg_nds ,0 as is_mtlg  from region,"
     " winzelk.clienttypes where clienttypes.use_in_tlg >0) order by t_client, is_mtlg, mregion,"
     " trans_type"},
    {"tlgdb",
     "CREATE TEMPORARY TABLE temp_UnPaidTlg(unique key(t_vtlg,trans_type)) ENGINE=MyISAM select "
     " tlg_type.id as t_vtlg,0 as tlg_count,tlg_type.devide_by_transtype_in_stat,1 as trans_type,"
     "tlg_type.name as tlg_type_name,0 as words  from tlg_type where tlg_type.cash=0 and"
     " tlg_type.devide_by_transtype_in_stat>0"},
    {"tlgdb",
     "replace into temp_UnPaidTlg select  tlg.t_vtlg as t_vtlg,count(*) as"
     " tlg_count,tlg_type.devide_by_transtype_in_stat,trans_type,tlg_type.name as"
     " tlg_type_name,sum(tlg.words) as words  from tlg left join tlg_type on tlg_type.id = tlg.t_vtlg"
     " where direct =0 and tlg_type.cash=0 and tlg_type.devide_by_transtype_in_stat>0 and refund = 0"},
    {"tlgdb",
     "CREATE TEMPORARY TABLE temp_AnnulTlg(unique key(cash)) ENGINE=MyISAM select  tlg_type.cash as"
     " cash,0 as tlg_count,0 as summa from tlg_type group by cash"},
    {"tlgdb",
     "replace temp_AnnulTlg select  tlg_type.cash as cash,count(*) as tlg_count,sum(summa) as summa from"
     " tlg left join tlg_type on tlg_type.id = tlg.t_vtlg where direct =0 and refund>0"},
    {"tlgdb",
     " select count(*) as tlg_del_count, date_format(max(datetime), '%d.%m.%Y') as max_dt,"
     " date_format(min(datetime), '%d.%m.%Y') as min_dt  from tlg where DATE_ADD(datetime, INTERVAL 365"
     " DAY) < now()"},
    {"tlgdb", "Select * from winzelk.config"},
    // work journal and its viewer (the engine clause as MariaDB spells it)
    {"winzelk_log", "select get_gmt() as in_date"},
    {"winzelk_log",
     "create table if not exists protocol_20260112 (id int not null auto_increment, grinv_time"
     " timestamp not null,  grinv_mil_seconds char(4) not null default '0', moscow_time timestamp"
     " not null,  moscow_mil_seconds char(4) not null default '0', module_id int not null, "
     " record_type int not null,  content char(255) not null,  primary key (id)) ENGINE=MyISAM"
     " comment='Комментарии'"},
    {"winzelk_log",
     "insert into protocol_20260112 (grinv_time, grinv_mil_seconds, moscow_time,"
     " moscow_mil_seconds, module_id, record_type, content) values ('2026-01-12 01:00:00', '000',"
     " '2026-01-12 08:00:00', '000', 1, 3, 'Программа запущена.')"},
    {"winzelk_log", "select id, name from winzelk.modules where (run = 1) or (id=1)"},
    {"winzelk_log", "select * from protocol_record_types"},
    {"winzelk_log",
     "(select protocol_20260112.*, modules.name as module_name\r, protocol_record_types.name as"
     " record_name\r, protocol_record_types.color as record_color\r,date_format(moscow_time,"
     " '%d.%m.%Y') as date_in_time\r,concat(date_format(moscow_time,"
     " '%T'),'.',moscow_mil_seconds) as time_in_time\r,SUBSTRING(content,1,255) as short_content\r "
     " from winzelk_log.protocol_20260112\r left join winzelk.modules ON modules.id ="
     " protocol_20260112.module_id\r left join winzelk_log.protocol_record_types ON"
     " protocol_record_types.id = protocol_20260112.record_type\r)"},
};

TEST_F(SchemaTest, StatementsOfTheWorkstationRunOnTheSchema)
{
    REQUIRE_PRIVATE_DB(db);
    ensureLoaded(db);
    std::map<std::string, std::unique_ptr<Session>> sessions;
    for (const Statement& statement : kStatements) {
        auto& session = sessions[statement.database];
        if (!session) {
            session = std::make_unique<Session>(db, statement.database);
            ASSERT_EQ(session->connectError(), "") << statement.database;
        }
        EXPECT_EQ(session->run(statement.sql), "") << statement.sql;
    }
}

} // namespace
