/*
 * Tests the income and statistics sheet for outgoing telegrams: first its line formatters, then
 * BuildTlgStatSheet over rows seeded for November 2026. The fixture cuts the type table down to
 * four types and removes one payment id before and after each test, so whole sections can be
 * compared as exact text. A statement that fails must yield no sheet and pass the database's error
 * back.
 */
#include "workstation/telegrams/stat/tlgstat.h"

#include "workstation/telegrams/stat/tlgstatlines.h"
#include "workstation/telegrams/tests/tlgexchangefixture.h"

namespace workstation::test {
namespace {

TEST(TlgStatLines, DotLeadersRunFromTheNameToTheCount)
{
    QString text;
    // Sums are in hundredths, so 27500 prints as 275.00 and 5 as 0.05. Each line starts with CR LF
    // and four blanks, and counts are right-aligned to end at column 38, with dots filling the gap
    // left after the name and one blank.
    FormatStatCountLine(text, QStringLiteral("Количество"), 4, QStringLiteral("Cумма"), 27500);
    FormatStatCountLine(text, QStringLiteral("  Сибирь"), 12345, QString(), 5);
    FormatStatVatLine(text, QString(), QStringLiteral("НДС"), 500);
    // Text lines print their value as given, 10 and not 10.00, and an empty label or value still
    // pads the line to its full width.
    FormatStatTextLine(text, QStringLiteral("    срочные"), QStringLiteral("1"), QStringLiteral("10"));
    // A name filling its column leaves only the count's own padding to dot.
    FormatStatTextLine(text, QString(29, QChar(u'Н')), QStringLiteral("0"), QString());
    EXPECT_EQ(QStringLiteral("\r\n    Количество ......................4     Cумма   275.00"
                             "\r\n      Сибирь ....................12345               0.05"
                             "\r\n                                             НДС     5.00"
                             "\r\n        срочные .....................1              10"
                             "\r\n    ННННННННННННННННННННННННННННН ...0                "),
              text);
}

// The sheet over the demo reference tables, rows seeded in November 2026.
class TlgStatTest : public TlgExchangeTest {
protected:
    void SetUp() override
    {
        TlgExchangeTest::SetUp();
        // A skipped base setup leaves no database, so the deletions are not attempted.
        if (IsSkipped())
            return;
        // The sheet lists every uncharged type; only the demo's first four stay.
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg_type WHERE id > 4", "tlgdb"));
        // Payment 990001 is inserted by the seeded test; deleting it here and in TearDown keeps a
        // failed run from leaving it behind.
        ASSERT_TRUE(s_db->exec("DELETE FROM payments WHERE id = 990001", "winzelk"));
    }
    void TearDown() override
    {
        if (s_db)
            s_db->exec("DELETE FROM payments WHERE id = 990001", "winzelk");
    }

    std::optional<QString> sheet(QString* error = nullptr)
    {
        // The period runs from 1 to 30 November, with main database winzelk, point 1, workplace 2,
        // and the operator's name for the signature line, as the sheet's header and footer show.
        TlgStatRequest r{QDate(2026, 11, 1), QDate(2026, 11, 30), QStringLiteral("winzelk"), 1, 2, QStringLiteral("Иванова")};
        return BuildTlgStatSheet(m_tlg, r, error);
    }

    void seed(const char* assignments)
    {
        // Every seeded row is outgoing and sent on 10 November at noon, inside the period.
        addRow(QStringLiteral("direct = 0, datetime_send = '2026-11-10 12:00:00', ") + QString::fromUtf8(assignments));
    }
};

TEST_F(TlgStatTest, AQuietPeriodListsEveryClientAndRegionAtZero)
{
    const std::optional<QString> text = sheet();
    ASSERT_TRUE(text);
    for (const char* client : {"Население", "Организации", "Бюджетные организации"})
        EXPECT_TRUE(text->contains(QStringLiteral("\r\n    От ") + QString::fromUtf8(client))) << client;
    // Each of the three clients repeats the full region list, so every zero line appears three
    // times.
    EXPECT_EQ(3, text->count(QStringLiteral("\r\n      Своя область ..................0               0.00")));
    EXPECT_EQ(3, text->count(QStringLiteral("\r\n      Дальний Восток ................0               0.00")));
    EXPECT_EQ(3, text->count(QStringLiteral("\r\n      Дальнее зарубежье .............0               0.00")));
    EXPECT_EQ(3, text->count(QStringLiteral("\r\n      Срочные .......................0               0.00")));
    // A client with no VAT prints no VAT line of its own, unlike the totals, whose VAT line shows
    // even at 0.00.
    EXPECT_FALSE(text->contains(QStringLiteral("                     НДС     0.00\r\n      Своя")));
    EXPECT_TRUE(text->startsWith(
        QStringLiteral("ДОХОДЫ И СТАТИСТИЧЕСКИЕ ДАННЫЕ ПО ИСХОДЯЩИМ ТЕЛЕГРАММАМ\r\n\r\nТелефонно-телеграфный пункт .... 1"
                       "\r\nРабочее место .................. 2\r\nНачало периода ................. 01.11.2026"
                       "\r\nКонец периода .................. 30.11.2026\r\nВСЕГО ИСХОДЯЩИХ ................ 0"
                       "\r\n\r\n  ТАРИФИЦИРУЕМЫЕ ТЕЛЕГРАММЫ\r\n    Количество ......................0     Cумма     0.00"
                       "\r\n                                             НДС     0.00")));
    EXPECT_TRUE(text->endsWith(QStringLiteral("\r\n\r\nПодпись    ______________ /Иванова/"
                                              "\r\n\r\nПроверено  ______________ /       /")));
}

TEST_F(TlgStatTest, ASeededPeriodGivesTheExactSections)
{
    // Payment 990001 carries 55.00 with 5.00 VAT for the first charged row.
    ASSERT_TRUE(s_db->exec("INSERT INTO payments (id, pay_cost, pay_nnds) VALUES (990001, 5500, 500)", "winzelk"));
    // Charged: paid with VAT, urgent, international, another client.
    seed("t_client = 1, t_vtlg = 1, category = 1, mregion = 2, trans_type = 1, summa = 5000, payment_id = 990001");
    seed("t_client = 1, t_vtlg = 1, category = 1, mregion = 2, trans_type = 2, summa = 7000");
    seed("t_client = 1, t_vtlg = 2, category = 5, mregion = 3, trans_type = 1, summa = 12000");
    seed("t_client = 2, t_vtlg = 1, category = 1, mregion = 1, trans_type = 1, summa = 3000");
    // Uncharged: split by kind (a letter-telegram gets an ordinary line of its own), and not split.
    seed("t_vtlg = 3, trans_type = 2, words = 10");
    seed("t_vtlg = 3, trans_type = 1, words = 7");
    seed("t_vtlg = 3, trans_type = 3, words = 5");
    seed("t_vtlg = 4, trans_type = 1, words = 4");
    // Annulled, of a charged and of an uncharged type.
    seed("t_client = 1, t_vtlg = 1, category = 1, mregion = 1, refund = 1, summa = 4000");
    seed("t_vtlg = 4, refund = 1");
    // Outside: another day, an incoming row, a row never sent.
    addRow(QStringLiteral("direct = 0, datetime_send = '2026-12-01 00:00:00', t_client = 1, t_vtlg = 1, category = 1, "
                          "mregion = 1, summa = 100"));
    addRow(QStringLiteral("direct = 1, datetime_send = '2026-11-10 00:00:00', t_client = 1, t_vtlg = 1, category = 1"));
    addRow(QStringLiteral("direct = 0, t_client = 1, t_vtlg = 1, category = 1, mregion = 1, summa = 100"));

    const std::optional<QString> text = sheet();
    ASSERT_TRUE(text);
    // Ten rows are counted: four charged, four uncharged and two annulled. The December, incoming
    // and unsent rows stay out, so the period ends before midnight on 1 December.
    EXPECT_TRUE(text->contains(QStringLiteral("\r\nВСЕГО ИСХОДЯЩИХ ................ 10\r\n")));
    // Worked totals: the paid row counts its payment's 55.00 and 5.00 VAT instead of its summa, so
    // Население is 55 + 70 + 120 = 245.00 and the whole is 245 + 30 = 275.00. Сибирь holds the two
    // region-2 rows, 55 + 70 = 125.00; the urgent 70.00 is counted again under Срочные rather than
    // moved there, and the type-2 row's 120.00 appears under Дальнее зарубежье.
    const QString tariffed = QStringLiteral("\r\n\r\n  ТАРИФИЦИРУЕМЫЕ ТЕЛЕГРАММЫ"
                                            "\r\n    Количество ......................4     Cумма   275.00"
                                            "\r\n                                             НДС     5.00"
                                            "\r\n    В том числе:"
                                            "\r\n    От Население ....................3     Сумма   245.00"
                                            "\r\n                                             НДС     5.00"
                                            "\r\n      Своя область ..................0               0.00"
                                            "\r\n      Сибирь ........................2             125.00"
                                            "\r\n      Центр .........................0               0.00"
                                            "\r\n      Северо-Запад ..................0               0.00"
                                            "\r\n      Урал ..........................0               0.00"
                                            "\r\n      Юг ............................0               0.00"
                                            "\r\n      Дальний Восток ................0               0.00"
                                            "\r\n      Дальнее зарубежье .............1             120.00"
                                            "\r\n      Срочные .......................1              70.00"
                                            "\r\n"
                                            "\r\n    От Организации ..................1     Сумма    30.00"
                                            "\r\n      Своя область ..................1              30.00"
                                            "\r\n      Сибирь ........................0               0.00"
                                            "\r\n      Центр .........................0               0.00"
                                            "\r\n      Северо-Запад ..................0               0.00"
                                            "\r\n      Урал ..........................0               0.00"
                                            "\r\n      Юг ............................0               0.00"
                                            "\r\n      Дальний Восток ................0               0.00"
                                            "\r\n      Дальнее зарубежье .............0               0.00"
                                            "\r\n      Срочные .......................0               0.00"
                                            "\r\n"
                                            "\r\n    От Бюджетные организации ........0     Сумма     0.00"
                                            "\r\n      Своя область ..................0               0.00");
    EXPECT_TRUE(text->contains(tariffed)) << text->toStdString();
    // Служебная is split by trans_type in the order 1, 2, 3, giving 7 ordinary words, 10 urgent
    // words and 5 on a second ordinary line. Бесплатная is not split and shows no words. The
    // annulled charged row shows its summa, 40.00.
    const QString rest = QStringLiteral("\r\n      Срочные .......................0               0.00"
                                        "\r\n\r\n  НЕТАРИФИЦИРУЕМЫЕ ТЕЛЕГРАММЫ"
                                        "\r\n    Количество ......................4                "
                                        "\r\n    По видам телеграмм:"
                                        "\r\n      Служебная .....................3 Количество слов"
                                        "\r\n        обыкновенные ................1               7"
                                        "\r\n        срочные .....................1              10"
                                        "\r\n        обыкновенные ................1               5"
                                        "\r\n      Бесплатная ....................1                "
                                        "\r\n\r\n  АННУЛИРОВАННЫЕ ТЕЛЕГРАММЫ"
                                        "\r\n    Количество ......................2                "
                                        "\r\n    В том числе:"
                                        "\r\n      Тарифицируемые ................1 Сумма     40.00"
                                        "\r\n      Нетарифицируемые ..............1                "
                                        "\r\n\r\nДата формирования ");
    EXPECT_TRUE(text->contains(rest)) << text->toStdString();
}

TEST_F(TlgStatTest, AFailingStatementBuildsNoSheet)
{
    // Renaming the column the sheet reads makes its statement fail. The column is renamed back
    // before any assertion, so a failure cannot leave the table broken for later tests.
    ASSERT_TRUE(s_db->exec("ALTER TABLE tlg_type RENAME COLUMN devide_by_transtype_in_stat TO split_by_kind", "tlgdb"));
    QString error;
    const std::optional<QString> text = sheet(&error);
    ASSERT_TRUE(s_db->exec("ALTER TABLE tlg_type RENAME COLUMN split_by_kind TO devide_by_transtype_in_stat", "tlgdb"));
    EXPECT_FALSE(text);
    // The returned error names the missing column, so it comes from the database.
    EXPECT_TRUE(error.contains(QStringLiteral("devide_by_transtype_in_stat"))) << error.toStdString();
}

} // namespace
} // namespace workstation::test
