/*
 * Checks that CReportLoaderDataSet turns an open query into tree nodes: AddRows adds one subbody
 * per row, AddFields copies the current record's fields as values, and the dataset is left on the
 * record it was on.
 */
#include "workstation/cash/report/report.h"

#include "platform/codepage.h"
#include "testsupport/privatedb.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <gtest/gtest.h>

using namespace workstation;

TEST(CashReportRows, EveryRowBecomesASubbodyAndTheDatasetStaysPut)
{
    REQUIRE_PRIVATE_DB(db);
    DbConnection connection;
    workstation::test::pointAtPrivateDb(connection, db);
    DbQuery query(&connection);
    query.setSql(QStringLiteral("select 1 as id, NULL as name, 2.50 as sum union all select 2, 'Касса', 0 "
                                "union all select 3, '', -1"));
    ASSERT_NO_THROW(query.open());
    // Records count from 1, so record 2 is the 'Касса' row that AddFields reads below.
    query.setRecNo(2);

    CXML xml;
    CElement* body = xml.AddElement("mc12.body");
    CReportLoaderDataSet::AddRows(query, body);
    EXPECT_EQ(query.recNo(), 2);

    QByteArray text;
    ASSERT_EQ(xml.Write(text, 0), 1);
    const QByteArray kassa = platform::fromUnicode(u"Касса", platform::CodePage::Cp1251);
    // NULL and '' both come out empty, numbers get two decimals (0 as 0.00, -1 as -1.00), and text
    // is written as 1251 bytes.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"CP866\" ?>\r\n<mc12>\r\n<body>\r\n"
              "<subbody id=\"1\" name=\"\" sum=\"2.50\" />\r\n"
              "<subbody id=\"2\" name=\""
                  + kassa
                  + "\" sum=\"0.00\" />\r\n"
                    "<subbody id=\"3\" name=\"\" sum=\"-1.00\" />\r\n"
                    "</body>\r\n</mc12>\r\n");

    CElement* single = xml.AddElement("head");
    CReportLoaderDataSet::AddFields(query, single);
    EXPECT_EQ(single->Values().Count(), 3);
    EXPECT_EQ(single->FindValue("name")->Value(), kassa);
    EXPECT_EQ(single->Children().Count(), 0);
}
