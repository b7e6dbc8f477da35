/*
 * Exercises WorkplaceConfig and OperatorChoice against a private MariaDB database made for each
 * test. The fixture creates the workplace, operators and config tables, opens a DbConnection on
 * them and builds the config for workplace 12/3. That config works over a scripted UI and a
 * journal that records in memory. Tests call Refresh, SaveConfig, WriteOperator and
 * DeleteOperator, then check the tables with raw SQL, the journal records by type and the lines
 * the scripted UI logged. OperatorChoiceTest adds fake host and view objects on the same fixture
 * to drive Run to each of its four results.
 */
#include "workstation/config/workplace/workplaceconfig.h"

#include "testsupport/privatedb.h"
#include "testsupport/scriptedui.h"
#include "workstation/config/workplace/operatorchoice.h"
#include "workstation/config/workplace/tests/workplacetables.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <gtest/gtest.h>

#include <optional>

using namespace workstation;
using namespace workstation::test;

namespace {

// Key of the workplace under test: the saved row carries depart 12 and number 3, and the journal
// texts show it as 12/3.
constexpr int kDepart = 12;
constexpr int kNumber = 3;

class WorkplaceConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // fromEnvironment yields nothing when no server is set up; the skip then ends SetUp before
        // the connection or config is touched, and the test body does not run.
        m_db = testsupport::PrivateDb::fromEnvironment();
        if (!m_db)
            GTEST_SKIP() << "private MariaDB server not configured";
        // Held in an optional so it is built only once the server is known; its name() is the
        // database the tables and the connection use.
        m_database.emplace(*m_db, QStringLiteral("wpcfg"));
        // A fatal assertion here returns from SetUp, so a failed table creation leaves m_config
        // empty and the test is reported as failed.
        ASSERT_TRUE(createWorkplaceTables(*m_db, m_database->name()));
        // The connection must be pointed at the private database before connect, and the config is
        // built last, over existing tables and an open connection.
        pointAtPrivateDb(m_connection, *m_db, m_database->name());
        m_connection.connect();
        m_config.emplace(m_ui, m_connection, m_journal, kDepart, kNumber);
    }

    // Runs a statement that returns no rows. A non-zero DbExecSQL result fails the test with the
    // query's last error. The fatal assertion returns only from this helper, not from the calling
    // test.
    void exec(const QString& sql)
    {
        DbQuery query(&m_connection);
        ASSERT_EQ(0, DbExecSQL(&query, sql, 0, 1)) << DbLastError(&query).toStdString();
    }
    // Returns the first row of a query as strings, or an empty list when the query fails or finds
    // no row. An empty list therefore means either a failure or no row at all.
    QStringList row(const QString& sql)
    {
        DbQuery query(&m_connection);
        if (DbExecSQL(&query, sql, 1, 1) != 0 || query.isEmpty())
            return {};
        query.first();
        QStringList values;
        for (int i = 0; i < query.fieldCount(); ++i)
            values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i));
        return values;
    }

    // The text fields carry quotes, backslashes and Cyrillic, so a save that does not escape them,
    // or that loses the charset, fails the round trip below.
    static WorkplaceEntries sample()
    {
        WorkplaceEntries e;
        e.name = QStringLiteral("Окно 'А' \\ 2");
        e.address = QStringLiteral("ул. Ленина, 1");
        e.operId = 7;
        e.cashOperPassword = QStringLiteral("pa'ss\\");
        // Index 2 with text "3": the first test expects cash_oper_number 3 in the table and 3 on
        // read-back.
        e.cashOperNumberIndex = 2;
        e.cashOperNumberText = QStringLiteral("3");
        // List indices are stored one higher: printer type index 1 is saved as 2 and printer index
        // 0 as 1, as the expected row shows.
        e.printerTypeIndex = 1;
        e.printerIndex = 0;
        e.fontName = QStringLiteral("Arial");
        e.fontSize = 11;
        // Order is organization, unit, subunit, phone prefix.
        e.config = {QStringLiteral("ОАО \"Связь\" 'Юг'"), QStringLiteral("Филиал\\1"), QStringLiteral("Отдел"),
                    QStringLiteral("8913")};
        return e;
    }

    std::optional<testsupport::PrivateDb> m_db;
    std::optional<testsupport::TempDatabase> m_database;
    // The connection, journal and UI are declared before m_config, so the config built over them
    // is destroyed first.
    DbConnection m_connection;
    RecordingJournal m_journal;
    testsupport::ScriptedUi m_ui;
    std::optional<WorkplaceConfig> m_config;
};

TEST_F(WorkplaceConfigTest, SaveAddsMissingRowsAndRoundTripsTexts)
{
    // With empty tables the snapshot has neither row. The save then works from that snapshot and
    // must insert both rows.
    const WorkplaceSnapshot empty = m_config->Refresh();
    EXPECT_FALSE(empty.workplace);
    EXPECT_FALSE(empty.config);
    ASSERT_TRUE(m_config->SaveConfig(sample(), empty));

    // Depart and number come from kDepart/kNumber, and receipt_number is 0. Printer type 2 and
    // printer index 1 are the indices 1 and 0 plus one.
    EXPECT_EQ(QStringList({"12", "3", "Окно 'А' \\ 2", "ул. Ленина, 1", "7", "0", "pa'ss\\", "3", "2", "1", "Arial", "11"}),
              row("select depart, number, name, address, oper_id, receipt_number, cash_oper_password, cash_oper_number,"
                  " printer_type, printer_index, font_name, font_size from workplace"));
    // NDS 18 and time_offset 7 are the column defaults: the save writes only the four text columns
    // of config.
    EXPECT_EQ(QStringList({"18", "7", "ОАО \"Связь\" 'Юг'", "Филиал\\1", "Отдел", "8913"}), row("select * from config"));

    // Read back as written.
    const WorkplaceSnapshot read = m_config->Refresh();
    ASSERT_TRUE(read.workplace && read.config);
    EXPECT_EQ(sample().name, read.workplace->name);
    EXPECT_EQ(sample().cashOperPassword, read.workplace->cashOperPassword);
    EXPECT_EQ(3, read.workplace->cashOperNumber);
    EXPECT_EQ(sample().config.organization, read.config->organization);

    // The password never reaches the journal.
    const QStringList messages = m_journal.texts(3);
    ASSERT_EQ(1, messages.size());
    // The password is written as '***'; the sections follow each other with no separator.
    EXPECT_EQ(QStringLiteral("Обновление конфигурации ТТП 12/3Config:    Organization='ОАО \"Связь\" 'Юг''    Unit= "
                             "'Филиал\\1'    Subunit= 'Отдел'Workplace:      name='Окно 'А' \\ 2'      address='ул. Ленина, 1'"
                             "      cash_oper_password='***'      cash_oper_number=3      printer_type=1  "),
              messages.first());
    // A successful save shows no box.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
}

TEST_F(WorkplaceConfigTest, SaveResetsTheReceiptNumberAndKeepsOneConfigRow)
{
    // A stored receipt number of 41 must come back as 0 after the save.
    exec(QStringLiteral("insert into workplace (depart, number, receipt_number, cash_oper_number) values (12, 3, 41, 2)"));
    // The existing config row has non-default NDS and time_offset. The save must update it in
    // place rather than add a second row, and keep those two values.
    exec(QStringLiteral("insert into config (NDS, time_offset, Organization) values (20, 3, 'old')"));
    WorkplaceEntries e = sample();
    e.cashOperNumberIndex = -1; // no selection writes 0
    ASSERT_TRUE(m_config->SaveConfig(e, m_config->Refresh()));
    EXPECT_EQ(QStringList({"0", "0"}), row("select receipt_number, cash_oper_number from workplace"));
    // One row, with NDS 20 and time_offset 3 untouched.
    EXPECT_EQ(QStringList({"1", "20", "3"}), row("select count(*), NDS, time_offset from config"));
}

TEST_F(WorkplaceConfigTest, FailedSaveIsJournalledWithoutThePassword)
{
    // With config gone the save's write fails, which takes the error path.
    exec(QStringLiteral("drop table config"));
    EXPECT_FALSE(m_config->SaveConfig(sample(), WorkplaceSnapshot{}));
    // Errors go to the journal as type 4; the text still masks the password.
    const QStringList errors = m_journal.texts(4);
    ASSERT_EQ(1, errors.size());
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Ошибка обновления конфигурации на значения для ТПП 12/3:Config:    "
                                                         "Organization=")))
        << errors.first().toStdString();
    EXPECT_TRUE(errors.first().endsWith(QStringLiteral("    cash_oper_password='***'    cash_oper_number=3    printer_type=1")))
        << errors.first().toStdString();
    EXPECT_FALSE(errors.first().contains(QStringLiteral("pa'ss")));
    // The scripted UI logs each box as kind, title and text joined by tabs.
    EXPECT_EQ(QStringList{"error\tОшибка!!!\tНе могу произвести обновление конфигурации"}, m_ui.lines);
}

TEST_F(WorkplaceConfigTest, RefreshFailureShowsItsBox)
{
    // Refresh reads operators too, so dropping that table makes the read fail: failed is set and
    // an error box is shown.
    exec(QStringLiteral("drop table operators"));
    const WorkplaceSnapshot read = m_config->Refresh();
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(QStringList{"error\tОшибка!!!\tНе могу произвести выборку из БД"}, m_ui.lines);
}

TEST_F(WorkplaceConfigTest, OperatorsAreAddedEditedAndDeleted)
{
    // Id 0 adds a row. AUTO_INCREMENT gives ids 1 and 2 in order, and an empty code or section is
    // stored as 0.
    ASSERT_TRUE(m_config->WriteOperator(0, QStringLiteral("О'Нил \\ А."), QStringLiteral("101"), QString()));
    ASSERT_TRUE(m_config->WriteOperator(0, QStringLiteral("Петров"), QString(), QStringLiteral("2")));
    // Columns are id, name, oper_code, cash_section.
    EXPECT_EQ(QStringList({"1", "О'Нил \\ А.", "101", "0"}), row("select * from operators where id = 1"));
    EXPECT_EQ(QStringList({"2", "Петров", "0", "2"}), row("select * from operators where id = 2"));
    // A non-zero id rewrites that row in place.
    ASSERT_TRUE(m_config->WriteOperator(2, QStringLiteral("Петров С."), QStringLiteral("102"), QStringLiteral("3")));
    EXPECT_EQ(QStringList({"2", "Петров С.", "102", "3"}), row("select * from operators where id = 2"));
    // Successful writes leave no journal record.
    EXPECT_TRUE(m_journal.records.empty());

    // A number field without a number writes nothing.
    EXPECT_EQ(m_config->WriteOperator(0, QStringLiteral("Сидоров"), QStringLiteral("1x"), QString()).reason(),
              QStringLiteral("личный номер - не целое число"));
    EXPECT_EQ(QStringList{"2"}, row("select count(*) from operators"));
    // The journal text has real line breaks. The box line expected below has them as the two
    // characters backslash and n.
    EXPECT_EQ(QStringList{"Ошибка правки оператора\n  id   = 0\n  name ='Сидоров'\n  oper_code='1x'"}, m_journal.texts(4));
    EXPECT_EQ(QStringList{"message\t\tОшибка сохранения оператора\\n  id   = 0\\n  name ='Сидоров'\\n  oper_code='1x'"},
              m_ui.lines);
    // Cleared so the deletion checks see only their own records and lines.
    m_journal.records.clear();
    m_ui.lines.clear();

    // Aggregate order is id, operCode, name, cashSection.
    const OperatorRow petrov{2, QStringLiteral("102"), QStringLiteral("Петров С."), QStringLiteral("3")};
    // The confirmation question is answered with Cancel, so nothing is deleted.
    m_ui.buttons = {platform::MsgCancel};
    EXPECT_EQ(WorkplaceConfig::Deletion::Cancelled, m_config->DeleteOperator(petrov));
    EXPECT_EQ(QStringList{"2"}, row("select count(*) from operators"));
    // section('\t', 2) takes the box text after the kind and the title.
    EXPECT_EQ(QStringLiteral("Удалить оператора Петров С., инд. номер 102 ?"), m_ui.lines.first().section('\t', 2));

    // An empty row means no selection: a message box names the missing choice and no row is
    // touched.
    EXPECT_EQ(WorkplaceConfig::Deletion::NoneChosen, m_config->DeleteOperator(OperatorRow{}));
    EXPECT_EQ(QStringLiteral("Не выбран оператор для удаления"), m_ui.lines.last().section('\t', 2));
    EXPECT_EQ(QStringList{"2"}, row("select count(*) from operators"));

    EXPECT_EQ(WorkplaceConfig::Deletion::Deleted, m_config->DeleteOperator(petrov));
    EXPECT_EQ(QStringList{"1"}, row("select count(*) from operators"));
    // A deletion is journalled as type 3 with id, name and code.
    EXPECT_EQ(QStringList{"Удален оператор   id   = 2  name ='Петров С.'  oper_code='102'"}, m_journal.texts(3));
}

TEST(WholeNumberTest, ReadsTypedNumbers)
{
    // Empty or blank text reads as 0 and surrounding spaces are ignored. Trailing letters,
    // fractions and values beyond the int range give no number.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"", 0},
        {"  ", 0},
        {"42", 42},
        {" 7 ", 7},
        {"-3", -3},
        {"1x", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(value, WholeNumberEmptyAsZero(QString::fromLatin1(text))) << text;
}

// The main window and the cash subsystem as the operator choice sees them.
struct FakeHost : OperatorChoiceHost {
    // What CheckOpenSmena reports: 1 is an open shift (refused), -1 a failed check (ignored), 0
    // none.
    int openSmena = 0;
    bool readOk = true;
    bool useCash = false;
    bool moduleConnected = false;
    // Counts OpenShift calls; only a connected cash module should trigger one.
    int shiftsOpened = 0;
    QStringList traces;
    QStringList messages;
    int CheckOpenSmena() override { return openSmena; }
    bool ReadOperInfo() override { return readOk; }
    bool UseCash() const override { return useCash; }
    bool CashModuleConnected() const override { return moduleConnected; }
    void OpenShift() override { ++shiftsOpened; }
    void Trace(const QString& text) override { traces << text; }
    void ShowMsg(const QString& text) override { messages << text; }
};

// Counts the waiting calls and keeps the last snapshot shown, so tests can read back the chosen
// operator's name.
struct FakeView : OperatorChoiceView {
    int waiting = 0;
    std::optional<WorkplaceSnapshot> shown;
    void ShowWaiting() override { ++waiting; }
    void Show(const WorkplaceSnapshot& read) override { shown = read; }
};

class OperatorChoiceTest : public WorkplaceConfigTest {
protected:
    void SetUp() override
    {
        WorkplaceConfigTest::SetUp();
        // GTEST_SKIP in the base SetUp does not stop this override, so it must check and return
        // before touching the database.
        if (IsSkipped())
            return;
        // Operator 5 with personal number 101 is the one each test chooses.
        exec(QStringLiteral("insert into operators (id, name, oper_code) values (5, 'Иванова', 101)"));
    }
    // Each run builds a fresh OperatorChoice over a freshly read snapshot, as the form does on
    // each button press.
    OperatorChoice::Result run(int operId)
    {
        OperatorChoice choice(m_ui, *m_config, m_host, m_view);
        return choice.Run(operId, m_config->Refresh());
    }
    // oper_id and whether oper_dt was set. The list is empty while no workplace row exists, which
    // is how the tests see that nothing was written.
    QStringList chosen() { return row("select oper_id, oper_dt is not null from workplace"); }

    FakeHost m_host;
    FakeView m_view;
};

TEST_F(OperatorChoiceTest, ChoosesTheOperatorOfANewWorkplace)
{
    // Today's date from the server clock, formatted as dd.mm.yyyy like the shift date in the
    // journal and box texts.
    const QString day = row("select date_format(now(), '%d.%m.%Y')").value(0);
    EXPECT_EQ(OperatorChoice::Result::Ok, run(5));
    // The workplace row is created with operator 5 and a set oper_dt; receipt_number stays 0.
    EXPECT_EQ(QStringList({"5", "1"}), chosen());
    EXPECT_EQ(QStringList{"0"}, row("select receipt_number from workplace"));
    EXPECT_EQ(1, m_view.waiting);
    ASSERT_TRUE(m_view.shown && m_view.shown->workplace);
    EXPECT_EQ(QStringLiteral("Иванова"), m_view.shown->workplace->operName);
    EXPECT_EQ(QStringList{"Выбран оператор  Иванова Инд. номер  101 Дата смены  " + day}, m_journal.texts(3));
    // One trace naming the shift button handler.
    EXPECT_EQ(QStringList{"TRMConfigForm::B_SmenaOpenClick"}, m_host.traces);
    EXPECT_EQ(QStringList{"message\t\tВыбран оператор  Иванова\\nИнд. номер  101\\nДата смены  " + day}, m_ui.lines);
    EXPECT_TRUE(m_host.messages.isEmpty());
    EXPECT_EQ(0, m_host.shiftsOpened); // UseCash off
}

// With cash in use but the module not connected, the host is told and no shift opens. Once
// connected, the same choice opens exactly one shift.
TEST_F(OperatorChoiceTest, CashRegisterInUse)
{
    m_host.useCash = true;
    EXPECT_EQ(OperatorChoice::Result::Ok, run(5));
    EXPECT_EQ(QStringList{"Модуль кассы не запущен"}, m_host.messages);
    EXPECT_EQ(0, m_host.shiftsOpened);
    EXPECT_EQ(QStringList({"5", "1"}), chosen()); // the operator stays chosen

    m_host.messages.clear();
    m_host.moduleConnected = true;
    EXPECT_EQ(OperatorChoice::Result::Ok, run(5));
    EXPECT_TRUE(m_host.messages.isEmpty());
    EXPECT_EQ(1, m_host.shiftsOpened);
}

TEST_F(OperatorChoiceTest, RefusedWithoutWriting)
{
    // No operator chosen: the dialog stays and nothing is asked or written.
    EXPECT_EQ(OperatorChoice::Result::Stays, run(0));
    EXPECT_EQ(QStringList{"Не выбран оператор"}, m_host.messages);
    EXPECT_TRUE(chosen().isEmpty());

    m_host.messages.clear();
    // An open shift refuses the change: the result is Closed, the view never shows waiting, and
    // nothing is written or journalled.
    m_host.openSmena = 1;
    m_host.useCash = true;
    m_host.moduleConnected = true;
    EXPECT_EQ(OperatorChoice::Result::Closed, run(5));
    const QString refused = QStringLiteral("Не возможно изменить оператора в открытой смене.");
    EXPECT_EQ(QStringList{refused}, m_host.messages);
    // Two handler traces come before the refusal text.
    EXPECT_EQ(QStringList({"TRMConfigForm::B_SmenaOpenClick", "TRMConfigForm::B_SmenaOpenClick", refused}), m_host.traces);
    EXPECT_TRUE(chosen().isEmpty());
    EXPECT_EQ(0, m_view.waiting);
    EXPECT_EQ(0, m_host.shiftsOpened);
    EXPECT_TRUE(m_journal.records.empty());

    // A failed check (-1) does not stand in the way.
    m_host.openSmena = -1;
    // Cash is turned off, so this passes without a connected module.
    m_host.useCash = false;
    EXPECT_EQ(OperatorChoice::Result::Ok, run(5));
}

TEST_F(OperatorChoiceTest, FailedReadBackCancels)
{
    // ReadOperInfo failing after the write cancels with an error box and a type 4 record, and no
    // shift is opened.
    m_host.readOk = false;
    m_host.useCash = true;
    m_host.moduleConnected = true;
    EXPECT_EQ(OperatorChoice::Result::Cancel, run(5));
    EXPECT_EQ(QStringList{"error\tОшибка\tОшибка при выборе оператора!!!"}, m_ui.lines);
    EXPECT_EQ(QStringList{"Ошибка при выборе оператора"}, m_journal.texts(4));
    EXPECT_EQ(0, m_host.shiftsOpened);

    m_journal.records.clear();
    m_ui.lines.clear();
    // The snapshot is taken before the table is dropped, so Run starts from a read that still has
    // the workplace. The operator write then fails with its own message.
    const WorkplaceSnapshot read = m_config->Refresh();
    exec(QStringLiteral("drop table workplace"));
    OperatorChoice choice(m_ui, *m_config, m_host, m_view);
    EXPECT_EQ(OperatorChoice::Result::Cancel, choice.Run(5, read));
    EXPECT_EQ(QStringList{"error\tОшибка\tОшибка смены оператора!!!"}, m_ui.lines);
    EXPECT_EQ(QStringList{"Ошибка смены оператора"}, m_journal.texts(4));
}

} // namespace
