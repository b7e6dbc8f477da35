/*
 * Opens the KSS request form on the exchange fixture's telegram database and checks its starting
 * values and layout. It then checks how the index and number fields treat typed text. A request is
 * sent through the form's button, and the test reads back the telegram row it stored, with its
 * text and status.
 */
#include "workstation/telegrams/widgets/tcrsqueryform.h"

#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace workstation::test {
namespace {

class TCRSQueryFormTest : public TlgExchangeTest {
protected:
    std::unique_ptr<TCRSQueryForm> open(const QString& fromIndex)
    {
        CRSQueryServices s{m_tlg, m_journal, *m_ui, *m_exchange, 1, 3, [] { return TlgOperator{}; }};
        // 634000 reappears after "С" at the start of the stored telegram text.
        return std::make_unique<TCRSQueryForm>(m_forms, std::move(s), 634000, fromIndex, nullptr);
    }

    FormServices m_forms{*m_ui};
};

TEST_F(TCRSQueryFormTest, OpensWithTheWorkplaceValuesAndStaysOpenAfterARequest)
{
    auto form = open(QStringLiteral("636000"));
    EXPECT_EQ(QStringLiteral("Запрос КСС"), form->windowTitle());
    EXPECT_EQ(4, form->CB_QueryType()->count());
    EXPECT_EQ(QStringLiteral("КОП ИСХ"), form->CB_QueryType()->currentText());
    EXPECT_EQ(QStringLiteral("636000/03"), form->E_Index_Sector()->text());
    EXPECT_EQ(QDate::currentDate(), form->DT_Smena()->date());
    const QStringList clipped = testsupport::checkWindow(*form, QStringLiteral("tcrsqueryform"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();

    // Leaving a field with text that cannot be read clears it.
    form->E_Index_Sector()->clear();
    testsupport::typeText(form->E_Index_Sector(), QStringLiteral("x"));
    testsupport::leaveField(form->E_Index_Sector());
    EXPECT_EQ(QString(), form->E_Index_Sector()->text());
    testsupport::typeText(form->E_Tlg_Number(), QStringLiteral("12345"));
    testsupport::leaveField(form->E_Tlg_Number());
    // Five digits are typed, and the last four remain after leaving the field.
    EXPECT_EQ(QStringLiteral("2345"), form->E_Tlg_Number()->text());

    form->CB_QueryType()->setCurrentText(QStringLiteral("ЖРН ИСХ"));
    // The form stays open after the request and resets the index to "000000/00".
    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtn1")));
    const int id = value(QStringLiteral("select max(id) from tlg")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(QStringLiteral("000000/00"), form->E_Index_Sector()->text());
    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM"));
    // The stored text carries today's date as dd.MM.
    EXPECT_EQ(QStringLiteral("С634000<>ЖРН ИСХ 000000/00 2345 ") + date + QStringLiteral("<>НННН  <>"),
              value(QStringLiteral("select text from tlg where id=%1").arg(id)));
    EXPECT_EQ(QStringLiteral("0"), value(QStringLiteral("select status from tlg where id=%1").arg(id)));
}

} // namespace
} // namespace workstation::test
