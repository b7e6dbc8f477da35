/*
 * Tests LoadTlgWorkplace against a private temporary database. The fixture creates tlg_workplace
 * with two rows of depart 1: a filled one for number 1 and a blank one with pay code 0 for number
 * 2. It then points its connection at that database. A recording host collects the menu switches
 * and status texts, so each test checks what the load reported as well as the state and the
 * payment handoff it fills.
 */
#include "workstation/telegrams/services/tlgworkplace.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "testsupport/tempdatabasetest.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

struct RecordingHost : TlgWorkplaceHost {
    // Each call appends "on" or "off", so the list shows how often the menu was switched and which
    // way.
    void SetTlgMenuEnabled(bool enabled) override { menu << (enabled ? "on" : "off"); }
    void SetStatusText(const QString& text) override { status << text; }
    QStringList menu;
    QStringList status;
};

class TlgWorkplaceTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        // Column order matters, because the insert below gives its values by position.
        ASSERT_TRUE(
            exec("create table tlg_workplace (wp_depart int, wp_number int, headline_stencil text,"
                 " mtlg_head_stencil text, tlg_file_stencil text, perevod_file_stencil text,"
                 " mtlg_file_stencil text, tlg_copy_stencil text, from_town varchar(64),"
                 " from_index varchar(16), tlg_pay_type_code int, m_index varchar(16), tlg_pay_type_code_m int, crs_index int)"
                 " default charset=cp1251"));
        ASSERT_TRUE(exec("insert into tlg_workplace values (1, 1, 'HEAD', 'MHEAD', 'FILE', 'PEREVOD', 'MFILE',"
                         " 'COPY', 'Тверь', '170000', 12, 'M1', 13, 634000),"
                         " (1, 2, '', '', '', '', '', '', 'Town', '1', 0, '', 0, 0)"));
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
    }

    TlgWorkplaceSource source(int number)
    {
        // Depart is always 1, so only the number picks the row: 1 the filled one, 2 the blank one,
        // any other none.
        return TlgWorkplaceSource{databaseName(), 1, number, &m_connection, &m_query, &m_handoff};
    }

    DbConnection m_connection;
    DbQuery m_query{&m_connection};
    PaymentHandoff m_handoff;
    TlgWorkplaceState m_state;
};

TEST_F(TlgWorkplaceTest, ReadsTheWorkplaceRowAndItsPayCode)
{
    RecordingHost host;
    LoadTlgWorkplace(true, source(1), host, m_state);
    EXPECT_EQ(QStringList{"on"}, host.menu);
    EXPECT_TRUE(host.status.isEmpty());
    // The pay code goes to the handoff, not to the state.
    EXPECT_EQ(12, m_handoff.TlgPayTypeCode);
    const TlgWorkplace& w = m_state.settings;
    EXPECT_EQ(QStringList({"HEAD", "MHEAD", "FILE", "PEREVOD", "MFILE", "COPY", "Тверь", "170000", "M1"}),
              QStringList({w.headlineStencil, w.mtlgHeadStencil, w.tlgFileStencil, w.perevodFileStencil, w.mtlgFileStencil,
                           w.tlgCopyStencil, w.fromTown, w.fromIndex, w.mIndex}));
    EXPECT_EQ(1, m_query.recordCount());
    EXPECT_EQ(13, w.payTypeCodeM);
    EXPECT_EQ(634000, w.crsIndex);

    // Without the town flag the sender's town stays as it was.
    LoadTlgWorkplace(false, source(2), host, m_state);
    // Row 2's pay code 0 produces this status text.
    EXPECT_EQ(QStringList{"Не задан код платежей для ТЛГ"}, host.status);
    EXPECT_EQ(QStringLiteral("Тверь"), m_state.settings.fromTown);
    EXPECT_FALSE(m_state.databaseAbsent);
}

TEST_F(TlgWorkplaceTest, MissingRowNameOrDatabase)
{
    RecordingHost noRow;
    // A number with no row still switches the menu on, but reports the missing row.
    LoadTlgWorkplace(true, source(9), noRow, m_state);
    EXPECT_EQ(QStringList{"on"}, noRow.menu);
    EXPECT_EQ(QStringList{"Нет поля в tlg_workplace для РМ"}, noRow.status);
    EXPECT_TRUE(m_query.isEmpty());

    RecordingHost noName;
    TlgWorkplaceSource unnamed = source(1);
    unnamed.tlgDatabaseName.clear();
    // An empty database name switches the menu off without marking the database absent.
    LoadTlgWorkplace(true, unnamed, noName, m_state);
    EXPECT_EQ(QStringList{"off"}, noName.menu);
    EXPECT_FALSE(m_state.databaseAbsent);

    RecordingHost noServer;
    DbConnection unreachable;
    unreachable.setHostName(QStringLiteral("127.0.0.1"));
    unreachable.setPort(1); // nothing listens there
    unreachable.setUser(db().user);
    unreachable.setDatabase(databaseName());
    DbQuery query(&unreachable);
    // A server that cannot be reached switches the menu off with no status text and sets
    // databaseAbsent; a null handoff is accepted here.
    LoadTlgWorkplace(true, TlgWorkplaceSource{databaseName(), 1, 1, &unreachable, &query, nullptr}, noServer, m_state);
    EXPECT_EQ(QStringList{"off"}, noServer.menu);
    EXPECT_TRUE(noServer.status.isEmpty());
    EXPECT_TRUE(m_state.databaseAbsent);
}

} // namespace
