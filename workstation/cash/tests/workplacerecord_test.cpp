// The shift's day of the workplace record: the office's day of the shift's stored
// start, with the server in UTC and time_offset 7 (a start at 06:00 of the office is
// stored on the day before) and with the server in the office's zone; the start
// itself stays as stored, the key of the shift's rows.
#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

class WorkplaceRecordTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        s_db->exec("DELETE FROM workplace WHERE depart = 9", "winzelk");
        test::pointAtPrivateDb(m_fake.main, *s_db, QStringLiteral("winzelk"));
        m_fake.main.connect();
        m_fake.settings.workPlaceDepart = 9;
        m_fake.settings.workPlaceNumber = 1;
        m_fake.settings.databaseName = QStringLiteral("winzelk");
        m_cash = std::make_shared<CashSubsystem>(m_core, CashHooks{});
    }
    void TearDown() override
    {
        if (!s_db)
            return;
        s_db->exec("DELETE FROM workplace WHERE depart = 9", "winzelk");
        s_db->exec("UPDATE config SET time_offset = 7", "winzelk");
    }

    testsupport::ScriptedUi m_ui;
    test::FakeCore m_fake{m_ui};
    AdminMode m_admin;
    ProcessModuleLauncher m_launcher;
    CoreServices m_core{m_fake, m_fake, m_fake, m_fake, m_admin, m_fake, m_launcher, m_fake, m_fake.forms};
    std::shared_ptr<CashSubsystem> m_cash;
};

TEST_F(WorkplaceRecordTest, TheShiftsDayIsTheOfficesDayOfItsStoredStart)
{
    struct Case {
        const char* name;
        int timeOffset;
        const char* stored;
        const char* storedDigits;
    };
    const Case cases[] = {
        {"server in UTC, office in Tomsk", 7, "2026-12-15 23:00:00", "20261215230000"},
        {"server in the office's zone", 0, "2026-12-16 06:00:00", "20261216060000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_db->exec(QStringLiteral("UPDATE config SET time_offset = %1").arg(c.timeOffset).toUtf8(), "winzelk"));
        ASSERT_TRUE(s_db->exec(QStringLiteral("REPLACE INTO workplace (depart, number, oper_id, oper_dt, smena_number) "
                                              "VALUES (9, 1, 1, '%1', 4)")
                                   .arg(QLatin1String(c.stored))
                                   .toUtf8(),
                               "winzelk"));
        ASSERT_TRUE(m_cash->Record().ReadOperInfo());
        const OperInfo& info = m_cash->Record().Info();
        EXPECT_EQ(QStringLiteral("20261216"), info.operD);
        EXPECT_EQ(QStringLiteral("16.12.2026"), info.operDFormat);
        EXPECT_EQ(QLatin1String(c.storedDigits), info.operDt);
        const OperatorOnDuty duty = m_cash->Record().Operator();
        EXPECT_EQ(QStringLiteral("20261216"), duty.shiftDay);
        EXPECT_EQ(QLatin1String(c.storedDigits), duty.operDt);
        // The day the first check tick compares with the computer's date.
        EXPECT_EQ(QStringLiteral("20261216"), m_cash->Record().ShiftDay());
    }
}

} // namespace
} // namespace workstation
