// The register's answers to a shift's opening and Z report that come after the
// wait, and the register going with one: the database's shift follows the
// register's, and neither is done twice without the operator asked.
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/cash/tests/cashshifttest.h"

#include "common/hubframe/modulepacket.h"
#include "platform/inifile.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QFile>
#include <QFileInfo>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace workstation;
using workstation::tests::CashShiftTest;

namespace {

constexpr int kAnswerHeld = 298; // ombrin answers what it holds

// The register's own waits, a tenth of a second a try: a request the register
// answers is answered in time, one it leaves unanswered costs a tenth of its wait.
class TenthTicks : public WaitTicks {
public:
    explicit TenthTicks(QString silences)
        : m_silences(std::move(silences))
    {
    }
    void BeforeRequest() override { m_seen = silences(); }
    void WaitTick(const std::function<bool()>& done) override
    {
        if (silences() > m_seen)
            return;
        EventLoopTicks(100).WaitTick([&] { return done() || silences() > m_seen; });
    }

private:
    qint64 silences() const
    {
        QFile file(m_silences);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }
    QString m_silences;
    qint64 m_seen = 0;
};

class LateShiftTest : public CashShiftTest {
protected:
    // A new start on a register that has closed shift 41, with that shift's row
    // closed in the database: the next opening carries its remains over, unasked.
    void fresh()
    {
        m_core.reset();
        m_cash.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("ombrin.state")));
        ASSERT_TRUE(m_db->exec("DELETE FROM report_mc12", "winzelk"));
        ASSERT_TRUE(m_db->exec("DELETE FROM report_km6", "winzelk"));
        ASSERT_TRUE(m_db->exec("DELETE FROM report_mc12pay", "winzelk"));
        ASSERT_TRUE(m_db->exec("INSERT INTO report_mc12 (cash_id, depart, number, smena_number, restend_mrv, restend_agents)"
                               " VALUES (1, 1, 1, 41, 10, 2)",
                               "winzelk"));
        m_storeResults = true;
        script("");
        start();
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        ASSERT_TRUE(registerSettled());
        m_ui.lines.clear();
    }
    void openShift()
    {
        ASSERT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MOpenClick());
        ASSERT_EQ(QStringLiteral("Смена ОТКРЫТА"), m_view.panels[3]);
        m_ui.lines.clear();
    }
    // An open shift for a Z: the end the opening wrote in KM-6 told apart from the Z report's reading.
    void openShiftForZ()
    {
        openShift();
        ASSERT_TRUE(m_db->exec("UPDATE report_km6 SET counter_sum_end = 0", "winzelk"));
    }
    // The opening or the Z sent (the shift opened first for a Z), and answered only after the wait.
    void answeredAfterTheWait(int command)
    {
        if (command == cashcmd::kReport)
            openShiftForZ();
        script(QByteArray::number(command) + " late\n");
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, run(command));
    }
    // The MC-12 and KM-6 rows written under any register but the first.
    QString rowsOfOtherRegisters()
    {
        return value("SELECT (SELECT count(*) FROM report_mc12 WHERE cash_id <> 1) + (SELECT count(*) FROM report_km6 WHERE "
                     "cash_id <> 1)");
    }
    // The shifts the register has closed (its Z reports).
    int registerShift() const
    {
        return int(platform::IniFile(m_dir.filePath(QStringLiteral("ombrin.state")))
                       .readInteger(QStringLiteral("STATE"), QStringLiteral("Shift"), 41));
    }
    // What the database holds of shift 42: its MC-12 row open or closed, its KM-6 row.
    QString shift42()
    {
        return value("SELECT concat_ws('|', (SELECT if(count(*) = 0, 'none', if(max(restend_mrv) IS NULL, 'open', 'closed'))"
                     " FROM report_mc12 WHERE smena_number = 42), (SELECT ifnull(max(concat_ws(',', counter_sum_begin,"
                     " ifnull(counter_sum_end, '-'))), 'no km6') FROM report_km6 WHERE smena_number = 42))");
    }
    qsizetype journalled(const QString& text) const { return journal().filter(text).size(); }
    // The register answers what it holds, and the workstation has heard it.
    void answerLate(int command)
    {
        const QString heard = QStringLiteral("Поздний ответ кассы на запрос %1").arg(command);
        const qsizetype before = journalled(heard);
        ASSERT_TRUE(m_core->Services().modules.SendPacket(common::ModulePacket(1, 2, kAnswerHeld)));
        ASSERT_TRUE(testsupport::waitUntil([&] { return journalled(heard) > before; })) << heard.toStdString();
    }
    bool shown(const QString& start) const
    {
        return std::any_of(m_ui.lines.begin(), m_ui.lines.end(), [&](const QString& line) { return line.startsWith(start); });
    }
    ShiftActions::Outcome run(int command)
    {
        return command == cashcmd::kSmenaOpen ? m_cash->Actions().MOpenClick() : m_cash->Actions().MZReportClick();
    }
};

// The register opens the shift or prints the Z after the wait, with the box that
// says so still open or after it closed; or refuses then. What it did becomes the
// record, and it is told; a Z printed late is not printed again.
TEST_F(LateShiftTest, ALateAnswerToTheOpeningOrTheZReportBecomesTheRecord)
{
    const struct {
        int command;
        const char* script;
        bool whileBoxOpen;
        QString shift;  // shift42() afterwards
        int registerZ;  // the register's shifts closed
        QString status; // the status panel's start
        QString told;   // the late answer's box, from its caption
    } cases[] = {
        {201, "201 late\n", true, "open|1000,1000", 41, "Смена ОТКРЫТА",
         "information\tПоздний ответ кассы\tКасса открыла смену после истечения ожидания."},
        {201, "201 late\n", false, "open|1000,1000", 41, "Смена ОТКРЫТА",
         "information\tПоздний ответ кассы\tКасса открыла смену после истечения ожидания."},
        {201, "201 late error Нет бумаги\n", true, "none|no km6", 41, "Смена НЕ ОТКРЫТА",
         "warning\tПоздний ответ кассы\tКасса отказала в запросе «открытие смены» после истечения ожидания: Нет бумаги"},
        {203, "203 late\n", true, "closed|1000,1000", 42, "Смена ЗАКРЫТА",
         "information\tПоздний ответ кассы\tКасса напечатала Z-отчет после истечения ожидания."},
        {203, "203 late\n", false, "closed|1000,1000", 42, "Смена ЗАКРЫТА",
         "information\tПоздний ответ кассы\tКасса напечатала Z-отчет после истечения ожидания."},
        {203, "203 late error Нет бумаги\n", false, "open|1000,0", 41, "Смена НЕ ЗАКРЫТА",
         "warning\tПоздний ответ кассы\tКасса отказала в запросе «Z-отчет» после истечения ожидания: Нет бумаги"},
        // Answered twice: the second done answers nothing, and nothing is done twice.
        {201, "201 late twice\n", true, "open|1000,1000", 41, "Смена ОТКРЫТА",
         "information\tПоздний ответ кассы\tКасса открыла смену после истечения ожидания."},
        {203, "203 late twice\n", true, "closed|1000,1000", 42, "Смена ЗАКРЫТА",
         "information\tПоздний ответ кассы\tКасса напечатала Z-отчет после истечения ожидания."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.script << (c.whileBoxOpen ? "while its box is open" : "after its box closed"));
        fresh();
        if (HasFatalFailure())
            return;
        if (c.command == cashcmd::kReport) {
            openShiftForZ();
            m_ui.buttons = {platform::MsgYes};
        }
        script(c.script);
        bool answered = false;
        m_ui.whileBoxShown = [&](const QString& line) {
            if (c.whileBoxOpen && !answered && line.contains(cashrefusal::kUnanswered)) {
                answered = true;
                answerLate(c.command);
            }
        };
        EXPECT_EQ(ShiftActions::Outcome::Done, run(c.command));
        m_ui.whileBoxShown = nullptr;
        if (!c.whileBoxOpen)
            answerLate(c.command);
        EXPECT_TRUE(shown(c.told)) << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.shift, shift42());
        EXPECT_EQ(c.registerZ, registerShift());
        EXPECT_TRUE(m_view.panels[3].startsWith(c.status)) << m_view.panels[3].toStdString();
        if (c.command != cashcmd::kReport)
            continue;
        // The next Z: refused on a shift the late Z closed, printed on one it left open.
        script("");
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, run(c.command));
        EXPECT_EQ(42, registerShift());
        EXPECT_EQ(QStringLiteral("closed|1000,1000"), shift42());
    }
}

// The register opens the shift and goes before it answers. The operator is told it
// may be open; with the register back, the next opening asks the operator: it is not
// done twice unasked.
TEST_F(LateShiftTest, AnOpeningTheRegisterWentWithIsNotDoneTwiceUnasked)
{
    const struct {
        const char* name;
        QByteArray back;           // the register's script once back
        platform::MsgButton asked; // the operator's answer
        QString shift;             // shift42() afterwards
    } cases[] = {
        // A register whose shift is open refuses another opening.
        {"the operator says it is open", "201 error Смена уже открыта\n", platform::MsgNo, "open|1000,1000"},
        {"the operator asks for it", "201 error Смена уже открыта\n", platform::MsgYes, "none|no km6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (HasFatalFailure())
            return;
        script("201 gone\n");
        EXPECT_EQ(ShiftActions::Outcome::Done, run(cashcmd::kSmenaOpen));
        EXPECT_TRUE(m_ui.lines.filter(QStringLiteral("Касса могла открыть смену до отключения")).size() == 1)
            << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(QStringLiteral("none|no km6"), shift42());
        script(c.back);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !m_core->IsModuleConnected(2); }));
        ASSERT_TRUE(m_launcher->Start(QStringLiteral("ombrin")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_core->IsModuleConnected(2); }));
        m_ui.lines.clear();
        m_ui.buttons = {c.asked};
        EXPECT_EQ(ShiftActions::Outcome::Done, run(cashcmd::kSmenaOpen));
        EXPECT_EQ(1, m_ui.lines.filter(QStringLiteral("Проверьте чековую ленту кассы")).size())
            << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.shift, shift42());
        EXPECT_EQ(41, registerShift());
    }
}

// The register prints the Z (or not) and goes before it answers. Until it is back
// no receipt goes; once it is, before anything else, its shift number says whether
// it printed the Z, or the operator when it cannot tell. A Z printed closes the
// shift in the database then, so the receipts after it are not booked into it; one
// not printed leaves the shift open for the next Z, which prints it.
TEST_F(LateShiftTest, AZTheRegisterWentWithIsSettledAsSoonAsItIsBack)
{
    const struct {
        const char* name;
        QByteArray gone;                          // the Z's script
        QByteArray back;                          // the register's script once back
        std::optional<platform::MsgButton> asked; // the operator's answer, when asked
        QString told;                             // the settlement's box
        QString shift;                            // shift42() after it
        int registerZ;                            // after the next Z
    } cases[] = {
        {"the register's number says it printed", "203 gone\n", "", std::nullopt,
         "Касса напечатала Z-отчет до отключения. Смена закрыта и в базе.", "closed|1000,1000", 42},
        {"the register's number says it did not", "203 gone\n", "shift 41\n", std::nullopt,
         "Касса не напечатала Z-отчет до отключения. Смена остается открытой.", "open|1000,0", 42},
        {"the register cannot tell, the operator says printed", "203 gone\n", "222 silent\n", platform::MsgYes,
         "Касса напечатала Z-отчет до отключения. Смена закрыта и в базе.", "closed|1000,1000", 42},
        // Mistaken: the register, which still owes the silent number, cannot tell
        // the next Z either, and prints the Z the operator asks for.
        {"the register cannot tell, the operator says not printed", "203 gone\n", "222 silent\n", platform::MsgNo,
         "Касса не напечатала Z-отчет до отключения. Смена остается открытой.", "open|1000,0", 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (HasFatalFailure())
            return;
        openShiftForZ();
        m_ui.buttons = {platform::MsgYes};
        script(c.gone);
        EXPECT_EQ(ShiftActions::Outcome::Done, run(cashcmd::kReport));
        EXPECT_EQ(1, m_ui.lines.filter(QStringLiteral("Касса могла напечатать Z-отчет и закрыть смену до отключения")).size())
            << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(QStringLiteral("open|1000,0"), shift42());
        EXPECT_EQ(42, registerShift());
        // While the register is away the Z stays in doubt, and a receipt waits for it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !m_core->IsModuleConnected(2); }));
        EXPECT_EQ(RegisterTurn::Blocker::Kind::ShiftCloseInDoubt, m_turn->Busy(RegisterTurn::Asker::Receipt).kind);
        EXPECT_EQ(RegisterTurn::Blocker::Kind::None, m_turn->Busy(RegisterTurn::Asker::CashRequest).kind);

        m_ui.lines.clear();
        m_ui.buttons.clear();
        if (c.asked)
            m_ui.buttons.push_back(*c.asked);
        script(c.back);
        ASSERT_TRUE(m_launcher->Start(QStringLiteral("ombrin")));
        const QString told = QStringLiteral("information\tПоздний ответ кассы\t") + c.told;
        ASSERT_TRUE(testsupport::waitUntil([&] { return shown(told); })) << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.asked.has_value(), m_ui.lines.filter(QStringLiteral("Проверьте чековую ленту кассы")).size() == 1)
            << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.shift, shift42());
        // Settled: a receipt waits no longer for the Z (a silent number it still may).
        EXPECT_NE(RegisterTurn::Blocker::Kind::ShiftCloseInDoubt, m_turn->Busy(RegisterTurn::Asker::Receipt).kind);
        const bool closed = c.shift.startsWith(QStringLiteral("closed"));
        EXPECT_EQ(closed ? QStringLiteral("Смена ЗАКРЫТА") : QStringLiteral("Смена ОТКРЫТА"), m_view.panels[3]);

        // The next Z: none on the shift closed, printed on one left open.
        script("");
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, run(cashcmd::kReport));
        EXPECT_EQ(c.registerZ, registerShift());
        EXPECT_EQ(QStringLiteral("closed|1000,1000"), shift42());
    }
}

// The register cannot say its number at the opening, so the database numbers the
// shift, and the program is restarted before the Z. The register's number equal to
// the shift's then says nothing: the Z is printed. A shift whose numbering is not
// recorded (opened before it was kept) is the operator's to tell.
TEST_F(LateShiftTest, AShiftTheDatabaseNumberedGetsItsZAfterARestart)
{
    const struct {
        const char* name;
        const char* numbering;                    // what the row keeps (none: as written)
        std::optional<platform::MsgButton> asked; // the operator's answer, when asked
        int registerZ;
    } cases[] = {
        {"numbered by the database", nullptr, std::nullopt, 42},
        {"numbering not recorded, the operator asks for the Z", "NULL", platform::MsgYes, 42},
        {"numbering not recorded, the operator says it is printed", "NULL", platform::MsgNo, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_db->exec("UPDATE report_mc12 SET smena_number = 40", "winzelk"));
        script("222 error Нет связи\n");
        openShift();
        ASSERT_EQ(QStringLiteral("0"), value("SELECT numbered_by_kkm FROM report_mc12 WHERE smena_number = 41"));
        if (c.numbering) {
            ASSERT_TRUE(m_db->exec(
                QByteArray("UPDATE report_mc12 SET numbered_by_kkm = ") + c.numbering + " WHERE smena_number = 41", "winzelk"));
        }
        m_core.reset();
        m_cash.reset();
        script("");
        start();
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        ASSERT_EQ(41, m_cash->ShiftNumber());
        m_ui.lines.clear();
        m_ui.buttons = {platform::MsgYes};
        if (c.asked)
            m_ui.buttons.push_back(*c.asked);
        EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
        EXPECT_EQ(c.asked.has_value(), m_ui.lines.filter(QStringLiteral("Проверьте чековую ленту кассы")).size() == 1)
            << m_ui.lines.join(u'\n').toStdString();
        EXPECT_TRUE(m_ui.lines.filter(QStringLiteral("Касса уже напечатала Z-отчет")).isEmpty())
            << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.registerZ, registerShift());
        EXPECT_EQ(QStringLiteral("closed"),
                  value("SELECT if(max(restend_mrv) IS NULL, 'open', 'closed') FROM report_mc12 WHERE smena_number = 41"));
    }
}

// A shift the database numbered (the register did not say its number at the
// opening) whose Z went unanswered, and the program restarted: the Z's doubt is kept
// with the shift's row, so the new run waits with receipts until it is settled. The
// register's number against the one read before the Z says whether it printed it;
// where the register cannot say, the operator does, or the next Z asks it again.
// Never a second Z, never a shift closed without its Z.
TEST_F(LateShiftTest, AZInDoubtOfADatabaseNumberedShiftIsSettledAfterARestart)
{
    const struct {
        const char* name;
        QByteArray z;                             // the Z's script
        QByteArray back;                          // the register's script after the restart
        std::optional<platform::MsgButton> asked; // the operator's answer, when asked
        QString told;                             // the settlement's box; empty: none comes
        QString settled;                          // shift 41 after the restart
        int registerZ;                            // after the next Z
    } cases[] = {
        {"printed as it went", "203 gone\n", "", std::nullopt,
         "Касса напечатала Z-отчет смены до перезапуска программы. Смена закрыта и в базе.", "closed|1000,1000|-", 42},
        {"left unprinted and unanswered", "203 silent\n", "", std::nullopt,
         "Касса не напечатала Z-отчет смены до перезапуска программы. Смена остается открытой.", "open|1000,0|-", 42},
        {"the register cannot say, the operator says printed", "203 gone\n", "222 error Нет связи\n", platform::MsgYes,
         "Касса напечатала Z-отчет смены до перезапуска программы. Смена закрыта и в базе.", "closed|1000,1000|-", 42},
        // Not even identified at the start: it stays in doubt, and the next Z, the
        // register identified, asks it again.
        {"the register cannot say yet", "203 gone\n", "222 error Нет связи\n217 error Нет бумаги\n", std::nullopt, "",
         "open|1000,0|41", 42},
    };
    const auto shift41 = [&] {
        return value("SELECT concat_ws('|', (SELECT if(max(restend_mrv) IS NULL, 'open', 'closed') FROM report_mc12"
                     " WHERE smena_number = 41), (SELECT concat_ws(',', counter_sum_begin, ifnull(counter_sum_end, '-'))"
                     " FROM report_km6 WHERE smena_number = 41), (SELECT ifnull(max(z_in_doubt), '-') FROM report_mc12"
                     " WHERE smena_number = 41))");
    };
    const auto restart = [&](const QByteArray& registerScript) {
        m_core.reset();
        m_cash.reset();
        m_ui.lines.clear();
        script(registerScript);
        start();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_db->exec("UPDATE report_mc12 SET smena_number = 40", "winzelk"));
        script("222 error Нет связи\n");
        openShift();
        ASSERT_EQ(QStringLiteral("0"), value("SELECT numbered_by_kkm FROM report_mc12 WHERE smena_number = 41"));
        ASSERT_TRUE(m_db->exec("UPDATE report_km6 SET counter_sum_end = 0", "winzelk"));
        restart("");
        ASSERT_EQ(41, m_cash->ShiftNumber());
        m_ui.buttons = {platform::MsgYes};
        script(c.z);
        run(cashcmd::kReport);
        // The register's number before the Z stays with the shift.
        EXPECT_EQ(QStringLiteral("open|1000,0|41"), shift41());

        m_ui.buttons.clear();
        if (c.asked)
            m_ui.buttons.push_back(*c.asked);
        restart(c.back);
        const bool settled = !c.told.isEmpty();
        if (settled) {
            ASSERT_EQ(1, m_cash->Cash().m_ID);
            const QString told = QStringLiteral("information\tПоздний ответ кассы\t") + c.told;
            ASSERT_TRUE(testsupport::waitUntil([&] { return shown(told); })) << m_ui.lines.join(u'\n').toStdString();
        }
        EXPECT_EQ(c.settled, shift41());
        EXPECT_EQ(settled, m_turn->Busy(RegisterTurn::Asker::Receipt).kind != RegisterTurn::Blocker::Kind::ShiftCloseInDoubt);
        EXPECT_EQ(42 - int(c.z.contains("silent")), registerShift());

        // The next Z: none on a shift closed, printed once on one left open.
        script("");
        if (!settled) {
            struct Cancel : CashlistChooser {
                std::optional<CashlistRow> Choose(int, int) override { return std::nullopt; }
            } cancel;
            m_cash->Actions().CashAccessClick(cancel);
            ASSERT_EQ(1, m_cash->Cash().m_ID);
        }
        m_ui.lines.clear();
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, run(cashcmd::kReport));
        EXPECT_EQ(c.registerZ, registerShift());
        EXPECT_EQ(QStringLiteral("closed|1000,1000|-"), shift41());
        EXPECT_TRUE(m_ui.lines.filter(QStringLiteral("Проверьте чековую ленту кассы")).isEmpty())
            << m_ui.lines.join(u'\n').toStdString();
    }
}

// The register printed the Z but the database did not take the shift's close: the
// Z stays in doubt with the shift's row, receipts wait, and the close is recorded at
// the next settlement (here after a restart), not taken for a Z still to print.
TEST_F(LateShiftTest, AZWhoseCloseTheDatabaseRefusedStaysInDoubtUntilRecorded)
{
    const auto shift41 = [&] {
        return value("SELECT concat_ws('|', if(restend_mrv IS NULL, 'open', 'closed'), ifnull(z_in_doubt, '-'))"
                     " FROM report_mc12 WHERE smena_number = 41");
    };
    fresh();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_db->exec("UPDATE report_mc12 SET smena_number = 40", "winzelk"));
    script("222 error Нет связи\n");
    openShift();
    ASSERT_EQ(QStringLiteral("0"), value("SELECT numbered_by_kkm FROM report_mc12 WHERE smena_number = 41"));
    ASSERT_TRUE(m_db->exec("CREATE TRIGGER refuse_close BEFORE UPDATE ON report_mc12 FOR EACH ROW BEGIN IF OLD.restend_mrv"
                           " IS NULL AND NEW.restend_mrv IS NOT NULL THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT ="
                           " 'refused'; END IF; END",
                           "winzelk"));
    const auto dropTrigger = qScopeGuard([&] { m_db->exec("DROP TRIGGER IF EXISTS refuse_close", "winzelk"); });
    script("");
    m_ui.buttons = {platform::MsgYes};
    run(cashcmd::kReport);
    ASSERT_EQ(42, registerShift());
    EXPECT_EQ(QStringLiteral("open|41"), shift41());
    EXPECT_EQ(RegisterTurn::Blocker::Kind::ShiftCloseInDoubt, m_turn->Busy(RegisterTurn::Asker::Receipt).kind);

    ASSERT_TRUE(m_db->exec("DROP TRIGGER refuse_close", "winzelk"));
    m_core.reset();
    m_cash.reset();
    m_ui.lines.clear();
    m_ui.buttons.clear();
    script("");
    start();
    const QString told = QStringLiteral("information\tПоздний ответ кассы\tКасса напечатала Z-отчет смены до перезапуска "
                                        "программы. Смена закрыта и в базе.");
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown(told); })) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_EQ(QStringLiteral("closed|-"), shift41());
    EXPECT_EQ(42, registerShift());
    EXPECT_NE(RegisterTurn::Blocker::Kind::ShiftCloseInDoubt, m_turn->Busy(RegisterTurn::Asker::Receipt).kind);
}

// The register printed the Z and went, and the program was ended before the
// register came back: nothing remembers the doubt, and the register's shift number
// alone keeps the Z from being printed twice. The start asks it, and closes the shift
// before any receipt could go into it; where the start cannot finish that (its
// counter reading refused), the next Z asks it again.
TEST_F(LateShiftTest, AZPrintedBeforeTheProgramEndedIsNotPrintedAgain)
{
    const struct {
        const char* name;
        QByteArray atStart; // the register's script while the program starts
        bool settledAtStart;
    } cases[] = {
        {"settled as the program starts", "", true},
        {"settled by the next Z", "217 error Нет бумаги\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (HasFatalFailure())
            return;
        openShiftForZ();
        script("203 gone\n");
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
        ASSERT_EQ(42, registerShift());
        m_core.reset();
        m_cash.reset();
        m_ui.lines.clear();
        script(c.atStart);
        start();
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        EXPECT_EQ(c.settledAtStart,
                  shown(QStringLiteral("information\tПоздний ответ кассы\tКасса напечатала Z-отчет смены до перезапуска "
                                       "программы. Смена закрыта и в базе.")))
            << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.settledAtStart ? QStringLiteral("closed|1000,1000") : QStringLiteral("open|1000,0"), shift42());
        script("");
        m_ui.lines.clear();
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
        if (!c.settledAtStart) {
            EXPECT_TRUE(shown(QStringLiteral("information\tВнимание!\tКасса уже напечатала Z-отчет смены 42: повторное "
                                             "гашение не выполняется")))
                << m_ui.lines.join(u'\n').toStdString();
        }
        EXPECT_EQ(42, registerShift());
        EXPECT_EQ(QStringLiteral("closed|1000,1000"), shift42());
        EXPECT_EQ(QStringLiteral("Смена ЗАКРЫТА"), m_view.panels[3]);
    }
}

// The Z given up is printed late while the operator is asked about the next Z:
// the shift the late Z closed is not closed again.
TEST_F(LateShiftTest, AZPrintedLateWhileTheNextIsAskedForClosesTheShiftOnce)
{
    fresh();
    if (HasFatalFailure())
        return;
    openShift();
    script("203 late\n");
    m_ui.buttons = {platform::MsgYes};
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
    ASSERT_EQ(41, registerShift());
    script("");
    m_ui.lines.clear();
    m_ui.whileBoxShown = [&](const QString& line) {
        if (line.endsWith(QStringLiteral("Произвести гашение?")))
            answerLate(cashcmd::kReport);
    };
    // The late answer's box, shown while the question is, is answered first.
    m_ui.buttons = {platform::MsgOk, platform::MsgYes};
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
    m_ui.whileBoxShown = nullptr;
    EXPECT_EQ(42, registerShift());
    EXPECT_TRUE(shown(QStringLiteral("message\tВнимание!\tСмена закрыта: гашение не выполняется.")))
        << m_ui.lines.join(u'\n').toStdString();
    EXPECT_TRUE(m_ui.lines.filter(QStringLiteral("Итоги смены")).isEmpty()) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_EQ(QStringLiteral("closed|1000,1000"), shift42());
}

// The counter reading or the serial number answered after the wait: told, and the
// register is free again for what was refused meanwhile; the database holds only
// what the register did. The shift number left unanswered is owed nothing once the
// counter reading after it is answered (the register answers in order).
TEST_F(LateShiftTest, ALateReadingOrNumberIsToldAndTheRegisterFollowsOn)
{
    struct Cancel : CashlistChooser {
        std::optional<CashlistRow> Choose(int, int) override { return std::nullopt; }
    } cancel;
    const struct {
        int command;
        QString meanwhile; // shift42() once the wait ran out
        QString after;     // shift42() once the step was asked again
        bool owed;         // the register still owes the request after the step
    } cases[] = {
        // The opening reads the counter first: without it nothing opens.
        {217, "none|no km6", "open|1000,1000", true},
        // Without the register's number the shift follows the highest one here.
        {222, "open|1000,1000", "open|1000,1000", false},
        // The identification: the register stays unknown until asked again.
        {224, "none|no km6", "none|no km6", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        fresh();
        if (HasFatalFailure())
            return;
        script(QByteArray::number(c.command) + " late\n");
        const auto step = [&] {
            if (c.command == cashcmd::kSerialNumber)
                m_cash->Actions().CashAccessClick(cancel);
            else
                EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MOpenClick());
        };
        step();
        EXPECT_EQ(c.meanwhile, shift42());
        EXPECT_EQ(c.command == cashcmd::kSerialNumber ? 0 : 1, m_cash->Cash().m_ID);
        EXPECT_EQ(c.owed, m_turn->Busy(RegisterTurn::Asker::Receipt).kind == RegisterTurn::Blocker::Kind::LateRequest);
        if (c.owed) {
            answerLate(c.command);
            EXPECT_TRUE(shown(QStringLiteral("information\tПоздний ответ кассы\tКасса ответила на запрос %1 после "
                                             "истечения ожидания: ответ не использован")
                                  .arg(c.command)))
                << m_ui.lines.join(u'\n').toStdString();
            script("");
            step();
        } else {
            EXPECT_TRUE(m_ui.lines.filter(QStringLiteral("Поздний ответ кассы")).isEmpty())
                << m_ui.lines.join(u'\n').toStdString();
        }
        EXPECT_EQ(c.after, shift42());
        EXPECT_EQ(1, m_cash->Cash().m_ID);
        EXPECT_EQ(41, registerShift());
    }
}

// The register leaves a request unanswered and then answers the requests after it
// as asked: the data answer of a later one says it owes nothing from before, so
// what it answers next is the request's that waits, and the receipts go again.
TEST_F(LateShiftTest, ARequestTheRegisterLeftUnansweredIsOwedNothingOnceALaterOneIsAnswered)
{
    const struct {
        const char* name;
        const char* first;  // the register's script for the first step
        int firstCommand;   // the first step: the opening or the Z
        const char* second; // the register's script for the second step
        int secondCommand;
        QString shift;  // shift42() afterwards
        int registerZ;  // the register's shifts closed
        QString status; // the status panel's start
    } cases[] = {
        {"the shift number left unanswered at the opening, the Z after", "222 silent\n", 201, "", 203, "closed|1000,1000", 42,
         "Смена ЗАКРЫТА"},
        {"the counter left unanswered at the opening, the opening again", "217 silent\n", 201, "", 201, "open|1000,1000", 41,
         "Смена ОТКРЫТА"},
        {"the shift number left unanswered at the opening, the Z refused", "222 silent\n", 201, "203 error Нет бумаги\n", 203,
         "open|1000,1000", 41, "Смена НЕ ЗАКРЫТА: Нет бумаги"},
        {"the shift number left unanswered before a Z left unanswered, the Z again", "222 silent\n203 late\n", 203,
         "222 silent\n", 203, "open|1000,1000", 41, "Смена НЕ ЗАКРЫТА"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ticks = std::make_unique<TenthTicks>(silences());
        fresh();
        if (HasFatalFailure())
            return;
        if (c.firstCommand == cashcmd::kReport)
            openShift();
        script(c.first);
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, run(c.firstCommand));
        script(c.second);
        m_ui.lines.clear();
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, run(c.secondCommand));
        // Nothing the register answered is told as an answer to what it left unanswered.
        EXPECT_TRUE(m_ui.lines.filter(QStringLiteral("Поздний ответ кассы")).isEmpty()) << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.shift, shift42());
        EXPECT_EQ(c.registerZ, registerShift());
        EXPECT_TRUE(m_view.panels[3].startsWith(c.status)) << m_view.panels[3].toStdString();
        if (QByteArray(c.second).contains("222 silent")) {
            // The Z still held is answered: the register has printed one Z, never two.
            answerLate(cashcmd::kReport);
            EXPECT_EQ(42, registerShift());
            continue;
        }
        EXPECT_EQ(RegisterTurn::Blocker::Kind::None, m_turn->Busy(RegisterTurn::Asker::Receipt).kind)
            << m_turn->Busy(RegisterTurn::Asker::Receipt).lateCommand;
    }
}

// The register's shift number is taken only as the register's: one it answers that
// would reuse a shift the database holds, or is no shift number at all, does not
// number the new shift, and one the database gave the shift is no sign of its Z.
TEST_F(LateShiftTest, AShiftNumberTheRegisterDidNotGiveNeitherNumbersNorClosesAShift)
{
    const struct {
        const char* name;
        int registerShift;   // the register's shifts closed, as it says
        const char* opening; // the register's script at the opening
        int lastInDatabase;  // the highest shift closed in the database
    } cases[] = {
        {"a number below the database's", 4, "", 41},
        {"a negative number", -3, "", 41},
        {"the highest number there is", 2147483647, "", 41},
        // The register cannot say at the opening: the database numbers the shift as 41,
        // the number the register says for its own last Z.
        {"the database's number equal to the register's", 41, "222 error Нет связи\n", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            m_db->exec(QStringLiteral("UPDATE report_mc12 SET smena_number = %1").arg(c.lastInDatabase).toUtf8(), "winzelk"));
        // An old shift's KM-6 row, the row a reused number would reach.
        ASSERT_TRUE(m_db->exec("INSERT INTO report_km6 (cash_id, depart, number, smena_number, counter_sum_begin, "
                               "counter_sum_end) VALUES (1, 1, 1, 5, 777, 777)",
                               "winzelk"));
        // The register comes back saying its number.
        script("222 gone\n");
        EXPECT_FALSE(registerSettled());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !m_core->IsModuleConnected(2); }));
        script(QByteArray("shift ") + QByteArray::number(c.registerShift) + "\n" + c.opening);
        ASSERT_TRUE(m_launcher->Start(QStringLiteral("ombrin")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_core->IsModuleConnected(2); }));
        m_ui.lines.clear();
        EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MOpenClick());
        const QString opened = value("SELECT ifnull(max(smena_number), 'none') FROM report_mc12 WHERE restend_mrv IS NULL");
        // Opened under a number after the database's, or not opened, and said why.
        if (opened != QStringLiteral("none")) {
            EXPECT_GT(opened.toLongLong(), c.lastInDatabase) << opened.toStdString();
        }
        script(QByteArray("shift ") + QByteArray::number(c.registerShift) + "\n");
        m_ui.buttons = {platform::MsgYes};
        EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
        // A shift closed in the database is one the register printed the Z of.
        if (opened != QStringLiteral("none")
            && value("SELECT count(*) FROM report_mc12 WHERE restend_mrv IS NULL") == QStringLiteral("0")) {
            EXPECT_EQ(c.registerShift + 1LL, registerShift()) << m_ui.lines.join(u'\n').toStdString();
        }
        EXPECT_EQ(QStringLiteral("777"),
                  value("SELECT counter_sum_end FROM report_km6 WHERE smena_number = 5 AND "
                        "counter_sum_begin = 777"));
    }
}

// What the operator asks while the register still owes the answer to the opening or
// the Z is refused, and takes nothing from the shift the late answer opens or closes.
TEST_F(LateShiftTest, WhatIsAskedWhileAShiftChangeIsOwedLeavesTheLateAnswerItsShift)
{
    struct Cancel : CashlistChooser {
        std::optional<CashlistRow> Choose(int, int) override { return std::nullopt; }
    } cancel;
    const std::function<void(ShiftActions&)> identify = [&](ShiftActions& actions) { actions.CashAccessClick(cancel); };
    const std::function<void(ShiftActions&)> xReport = [](ShiftActions& actions) { actions.MXReportClick(); };
    const std::function<void(ShiftActions&)> zReport = [](ShiftActions& actions) { actions.MZReportClick(); };
    const struct {
        const char* name;
        int command;
        std::function<void(ShiftActions&)> meanwhile;
        QString shift; // shift42() afterwards
        int registerZ;
    } cases[] = {
        {"the Z owed, the register identified again", 203, identify, "closed|1000,1000", 42},
        {"the Z owed, the X report", 203, xReport, "closed|1000,1000", 42},
        {"the Z owed, the Z report again", 203, zReport, "closed|1000,1000", 42},
        {"the opening owed, the register identified again", 201, identify, "open|1000,1000", 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (HasFatalFailure())
            return;
        answeredAfterTheWait(c.command);
        if (HasFatalFailure())
            return;
        script("");
        m_ui.buttons = {platform::MsgYes};
        c.meanwhile(m_cash->Actions());
        m_ui.lines.clear();
        answerLate(c.command);
        EXPECT_EQ(c.registerZ, registerShift());
        EXPECT_EQ(1, m_cash->Cash().m_ID);
        EXPECT_EQ(c.shift, shift42()) << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(QStringLiteral("0"), rowsOfOtherRegisters());
    }
}

// A late answer is written for the register and shift it was sent for, and told as
// not recorded where the database cannot follow it.
TEST_F(LateShiftTest, ALateAnswerIsWrittenForTheRegisterItWasSentFor)
{
    const struct {
        const char* name;
        int command;
        const char* meanwhile; // SQL run before the late answer, or none
        int cashIdThen;        // the register identified when the answer comes
        QString shift;         // shift42() afterwards
        QString told;
    } cases[] = {
        {"an opening, another register identified since", 201, nullptr, 7, "open|1000,1000",
         "information\tПоздний ответ кассы\tКасса открыла смену после истечения ожидания."},
        {"a Z, another register identified since", 203, nullptr, 7, "open|1000,1000",
         "warning\tПоздний ответ кассы\tКасса напечатала Z-отчет после истечения ожидания, но в базе смена закрыта не "
         "полностью"},
        {"a Z whose KM-6 row is gone", 203, "DELETE FROM report_km6", 1, "closed|no km6",
         "warning\tПоздний ответ кассы\tКасса напечатала Z-отчет после истечения ожидания, но в базе смена закрыта не "
         "полностью"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (HasFatalFailure())
            return;
        answeredAfterTheWait(c.command);
        if (HasFatalFailure())
            return;
        if (c.meanwhile) {
            ASSERT_TRUE(m_db->exec(c.meanwhile, "winzelk"));
        }
        m_cash->Cash().m_ID = c.cashIdThen;
        m_ui.lines.clear();
        answerLate(c.command);
        EXPECT_TRUE(shown(c.told)) << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.shift, shift42());
        // Nothing written under the register identified since.
        EXPECT_EQ(QStringLiteral("0"), rowsOfOtherRegisters());
        m_cash->Cash().m_ID = 1;
    }
}

// The register refuses the opening (its shift may be open already: the program ended
// after sending it): the operator says whether to open it in the database only.
TEST_F(LateShiftTest, AnOpeningTheRegisterRefusedIsOpenedInTheDatabaseOnlyWhenTheOperatorSays)
{
    const struct {
        platform::MsgButton answer;
        QString shift;
    } cases[] = {
        {platform::MsgYes, "open|1000,1000"},
        {platform::MsgNo, "none|no km6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == platform::MsgYes ? "open in the database" : "not opened");
        fresh();
        if (HasFatalFailure())
            return;
        script("201 error Смена уже открыта\n");
        m_ui.buttons = {platform::MsgOk, c.answer};
        EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MOpenClick());
        EXPECT_EQ(1, m_ui.lines.filter(QStringLiteral("Смена на кассе открыта?")).size()) << m_ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(c.shift, shift42());
        EXPECT_EQ(41, registerShift());
    }
}

} // namespace
