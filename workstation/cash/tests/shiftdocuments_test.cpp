// The shift documents' texts from hand-made trees, against lines written from
// the documents' formats (1251, CR LF).
#include "workstation/cash/report/textsavers.h"

#include "platform/codepage.h"
#include "testsupport/manualclock.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// The documents are written in 1251, so expected lines are encoded the same way before comparing.
QByteArray W(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

// Lines are joined with CR LF and nothing follows the last one, so a trailing empty string in a
// list gives the final CR LF.
QByteArray lines(const QStringList& list)
{
    return W(list.join(QStringLiteral("\r\n")));
}

// The text as UTF-8, so that a difference shows in letters.
std::string readable(const QByteArray& text)
{
    return platform::toUnicode(text, platform::CodePage::Cp1251).toStdString();
}

// Collects logged lines so a test can look for the messages of missing elements and values.
struct Logger : ILogger {
    QStringList lines;
    void Log(const QString& text) override { lines << text; }
};

using Attributes = std::vector<std::pair<const char*, QString>>;

// Every value is stored as 1251 bytes, the form the savers read.
void fill(CElement* element, const Attributes& attributes)
{
    for (const auto& [name, value] : attributes)
        element->AddValue(name, W(value));
}

// Head values shared by every document. The printed totals come from here, not from the rows: cost
// 140 + 1234.5 = 1374.50, tax 10 + 0 = 10.00, and with tax 150 + 1234.5 = 1384.50, while the four
// rows below add up to 1350.
const Attributes kHead = {
    {"smena_date", "2026-03-10"},
    {"oper", "Иванова А.П."},
    {"depart", "5"},
    {"number", "1"},
    {"smena_number", "7"},
    {"cash_id", "3"},
    {"cash_factory", "106411"},
    {"cash_registr", "1234501"},
    {"name", "ККМ 5"},
    {"revenue_mrv", "150.000000"},
    {"revenue_mrv_cost", "140.000000"},
    {"revenue_mrv_nds", "10.000000"},
    {"revenue_agents", "1234.500000"},
    {"revenue_agents_cost", "1234.5"},
    {"revenue_agents_nds", "0.000000"},
    {"encash_mrv", "100.000000"},
    {"encash_agents", "0.000000"},
    {"restbgn_mrv", "500.000000"},
    {"restbgn_agents", "50.000000"},
    {"restend_mrv", "550.000000"},
    {"restend_agents", "1284.500000"},
    {"refund_mrv", "0.000000"},
    {"refund_agents", "0.000000"},
};

// One payment row of the cash document: the vendor code and name decide the grouping, the short
// and client names fill the first columns, and cost, tax and sum fill the money columns.
Attributes cashRow(const char* vendorCode, const QString& vendor, const QString& shortName, const QString& client,
                   const char* cost, const char* nds, const char* all)
{
    return {{"vendor_code", vendorCode},
            {"vendor_name", vendor},
            {"paytypes_short_name", shortName},
            {"client_name", client},
            {"sum_cost", cost},
            {"sum_nds", nds},
            {"sum_all", all}};
}

// Column heads of the cash document, printed even when there are no payments.
const QStringList kCashHeading = {
    "-----+------------------+----+-------------------+---------+-------------------+",
    "Nп/п |   Наименование   |Шифр|      Сумма.       | 0% налог|  Сумма с налогом  |",
    "     |     операции     |    |    руб., коп.     |руб.,коп.|    руб., коп.     |",
    "     |                  |    |-------------------|         |-------------------|",
    "     |                  |    | приход  | расход  |         | приход  | расход  |",
    "-----+------------------+----+---------+---------+---------+---------+---------+",
    "   1 |        2         | 3  |    4    |    5    |    6    |    7    |    8    |",
    "-----+------------------+----+---------+---------+---------+---------+---------+",
};
const QString kRule = "-----+------------------+----+---------+---------+---------+---------+---------+";
const QString kGroupRule = "-----+-------------------------------------------------------------------------+";
// Closes each vendor group, after its ИТОГО line.
const QString kGroupEnd = "=====+==================+====+=========+=========+=========+=========+=========+";

// The head's three total lines, each followed by a rule, as shown in every cash-style document.
const QStringList kCashTotals = {
    "      ОБЩЕЕ ИТОГО:      |    |  1374.50|         |    10.00|  1384.50|         |",   kRule,
    "Платежи ООО\"ВЕГ\"        |    |   140.00|         |    10.00|   150.00|         |", kRule,
    "Платежи сторон орг-ций  |    |  1234.50|         |     0.00|  1234.50|         |",   kRule,
};

} // namespace

TEST(ShiftDocuments, CashMc12GroupsVendorsCountsOnAndEndsWithTheBlankForms)
{
    CXML xml;
    fill(xml.AddElement("mc12.head"), kHead);
    // pays is added under the same mc12 as head, found by path, because AddElement("mc12.pays")
    // would make a second mc12.
    CElement* pays = xml.FindElement("mc12")->AddElement("pays");
    // Code 0 and code 2 run together as one group; code 1 splits the next 2 off.
    fill(pays->AddElement("subbody"), cashRow("0", "", "Телеграмма", "Нас.", "10.000000", "0.000000", "10.000000"));
    fill(pays->AddElement("subbody"), cashRow("2", "ООО \"Сотовая\"", "Сотовая", "Орг.", "100.5", "0", "100.5"));
    fill(pays->AddElement("subbody"), cashRow("1", "ОАО \"Связь\"", "Оплата телефона по счёту", "", "1234.5", "1", "1235.5"));
    fill(pays->AddElement("subbody"), cashRow("2", "ООО \"Сотовая\"", "Сотовая", "Нас.", "5", "0", "5"));

    CReportSaverToString_MC12 saver;
    saver.Save(&xml);
    const QByteArray text = saver.GetText();

    // The header takes the serial and registration numbers, depart and number as "5/1", the
    // register name and the shift date 2026-03-10 written as 10.03.2026.
    QStringList expected = {
        "Касса Сер.№ 106411     Рег.№ 1234501       ТТП  5/1  ККМ 5           10.03.2026",
        "                                    Ф.N МС 12",
        "                         К А С С О В А Я  С П Р А В К А",
        "                            оператора Иванова А.П.",
        "                                 за 10.03.2026 ",
        "    Аванс:",
    };
    expected += kCashHeading;
    // Row numbers run on across groups (1 to 4); "Нас." becomes Н and "Орг." О; amounts get two
    // decimals, so 100.5 prints as 100.50, and a group's ИТОГО adds its rows, 10.00 + 100.50 =
    // 110.50. The first group's heading is not the empty vendor name of its first row.
    expected += QStringList{
        "     |Тармелина                                                                |",
        kGroupRule,
        "   1 |Телеграмма        | Н  |    10.00|         |     0.00|    10.00|         |",
        kRule,
        "   2 |Сотовая           | О  |   100.50|         |     0.00|   100.50|         |",
        kRule,
        "     |       ИТОГО      |    |   110.50|         |     0.00|   110.50|         |",
        kGroupEnd,
        "     |ОАО \"Связь\"                                                              |",
        kGroupRule,
        // Without a client type the cell keeps its width (a scanned card's payment).
        "   3 |Оплата телефона по счёту|    |  1234.50|         |     1.00|  1235.50|         |",
        kRule,
        "     |       ИТОГО      |    |  1234.50|         |     1.00|  1235.50|         |",
        kGroupEnd,
        "     |ООО \"Сотовая\"                                                            |",
        kGroupRule,
        "   4 |Сотовая           | Н  |     5.00|         |     0.00|     5.00|         |",
        kRule,
        "     |       ИТОГО      |    |     5.00|         |     0.00|     5.00|         |",
        kGroupEnd,
    };
    expected += kCashTotals;
    // The remains and cash handed to the bank come from the head: 500 + 50 = 550.00 at the start,
    // 100 + 0 = 100.00, and 550 + 1284.50 = 1834.50 at the end.
    expected += QStringList{
        "",
        "Остаток предыдущей смены:                     550.00 Руб. ",
        "   ООО \"ВЕГ\"                                  500.00 Руб. ",
        "   Сторон орган-ции                            50.00 Руб. ",
        "",
        "Сдано в банк (Инкассация)                     100.00 Руб.    ",
        "   ООО \"ВЕГ\"                                  100.00 Руб. ",
        "   Сторон орган-ции                             0.00 Руб. ",
        "",
        "Остаток на конец смены:                      1834.50 Руб.",
        "   ООО \"ВЕГ\"                                  550.00 Руб. ",
        "   Сторон орган-ции                          1284.50 Руб. ",
    };
    const QByteArray document = lines(expected);
    // The document part is compared as Unicode, so a mismatch prints readable letters; only its
    // length of the output is taken, the rest being the blank forms.
    ASSERT_EQ(readable(text.left(document.size())), readable(document));
    const QByteArray forms = text.mid(document.size());
    // The blank-forms part is checked by its byte length, its start, one middle run and its end,
    // not line by line.
    EXPECT_EQ(forms.size(), 6486);
    const QByteArray formsStart = lines({
        "",
        "",
        "",
        QString(80, '-'),
        "   Принято от дежурных    |  Израсходовано бланков  |      Итого по сдаче       ",
        " бланков с номера по номер|    с номера по номер    | бланков с номера по номер ",
        "--------------------------+-------------------------+---------------------------",
        " МТФ-4                    |                         | МТФ-4                     ",
        "--------------------------+-------------------------+---------------------------",
    });
    EXPECT_TRUE(forms.startsWith(formsStart));
    EXPECT_TRUE(forms.contains(lines({
        "        50                |                         |        50                 ",
        "--------------------------+-------------------------+---------------------------",
        "       100                |                         |       100                 ",
    })));
    EXPECT_TRUE(forms.contains(W(" Карты Интернет -         |                         | Карты Интеннет -          \r\n")));
    EXPECT_TRUE(forms.endsWith(lines({
        " Остаток пред.дня -       |                         |                           ",
        "--------------------------+-------------------------+---------------------------",
        "                          |                         |                           ",
        QString(80, '-'),
        "",
        "Расписка дежурных:        Сдал ___________________  Принял _____________________",
        "",
    })));
}

TEST(ShiftDocuments, ShiftWithoutPaymentsHasNoGroupAndStillItsBlocks)
{
    CXML xml;
    fill(xml.AddElement("mc12.head"), kHead);
    xml.FindElement("mc12")->AddElement("pays");
    CReportSaverToString_MC12 saver;
    saver.Save(&xml);
    // With no subbody the column heads run straight into the totals, with no group heading, ИТОГО
    // or group end between them.
    QStringList heading = kCashHeading;
    heading += kCashTotals;
    EXPECT_TRUE(saver.GetText().contains(lines(heading)));
}

TEST(ShiftDocuments, MissingElementsAreLoggedAndWriteWhatTheyCan)
{
    Logger logger;
    CXML empty;
    CReportSaverToString_MC12 saver(&logger);
    // A tree without mc12 yields no text at all.
    saver.Save(&empty);
    EXPECT_TRUE(saver.GetText().isEmpty());

    CXML noPays;
    fill(noPays.AddElement("mc12.head"), {{"depart", "5"}});
    // With a head but no pays, the saver logs the missing pays and head values and still writes up
    // to the remains block.
    saver.Save(&noPays);
    EXPECT_TRUE(saver.GetText().contains(W("Остаток на конец смены:")));
    // The logger is shared by both saves, so the first line is the empty tree's miss.
    EXPECT_EQ(logger.lines.first(), QStringLiteral("Не удалось найти mc12"));
    EXPECT_TRUE(logger.lines.contains(QStringLiteral("Не удалось найти pays")));
    EXPECT_TRUE(logger.lines.contains(QStringLiteral("Не удалось найти значение")));
}

TEST(ShiftDocuments, CashlessMc12SplitsNamesAndWidensOverlongCells)
{
    CXML xml;
    fill(xml.AddElement("mc12beznal.head"), kHead);
    CElement* pays = xml.FindElement("mc12beznal")->AddElement("pays");
    // A row of the cashless document: the client's name, phone, account and sum replace the cost
    // and tax columns.
    fill(pays->AddElement("subbody"),
         {{"vendor_code", "1"},
          {"vendor_name", "ОАО \"Связь\""},
          {"paytypes_short_name", "Телефон"},
          {"client_name", "Сидоров Пётр Ильич"},
          {"client_phone", "3822123456"},
          {"client_account", "12345678"},
          {"sum_all", "250.5"}});
    fill(pays->AddElement("subbody"),
         {{"vendor_code", "1"},
          {"vendor_name", "ОАО \"Связь\""},
          {"paytypes_short_name", "Оплата телефона по счёту"},
          {"client_name", "Связьстрой"},
          {"client_phone", ""},
          {"client_account", "1"},
          {"sum_all", "100"}});
    CReportSaverToString_MC12beznal saver;
    saver.Save(&xml);
    const QString rule = "-----+------------------+----------------------------+------------+------------+---------+";
    // A name is split with its first word moved under the rest, so "Сидоров" goes to the second
    // line; a one-word name leaves that line blank. A short name longer than its 18-character cell
    // pushes the line right instead of being cut. The group total is 250.50 + 100.00 = 350.50; the
    // closing totals are only the head's with-tax sums, and no remains follow.
    const QByteArray expected = lines({
        "Касса Сер.№ 106411     Рег.№ 1234501       ТТП  5/1  ККМ 5           10.03.2026",
        "                                    Ф.N МС 12",
        "                         К А С С О В А Я  С П Р А В К А",
        "                            оператора Иванова А.П.",
        "                                 за 10.03.2026 ",
        "  Безналичные платежи:",
        rule,
        "Nп/п |   Наименование   |             ФИО            | № телефона |   Л/сч     |  Сумма  |",
        "     |     операции     |                            |            |            |   руб.  |",
        rule,
        "   1 |        2         |              3             |     4      |      5     |    6    |",
        rule,
        "     |ОАО \"Связь\"                                                                        |",
        rule,
        "   1 |Телефон           | Пётр Ильич                 |3822123456  |12345678    |   250.50|",
        "     |                  |Сидоров                     |            |            |         |",
        rule,
        "   2 |Оплата телефона по счёту|Связьстрой                  |            |1           |   100.00|",
        "     |                  |                            |            |            |         |",
        rule,
        "     |       ИТОГО      |                            |            |            |   350.50|",
        "=====+==================+============================+============+============+=========+",
        "      ОБЩЕЕ ИТОГО:      |                            |            |            |  1384.50|",
        rule,
        "Платежи ООО\"ВЕГ\"        |                            |            |            |   150.00|",
        rule,
        "Платежи сторон орг-ций  |                            |            |            |  1234.50|",
        rule,
        "",
        " Расписка дежурных:        Сдал ___________________  Принял _____________________",
        "",
    });
    EXPECT_EQ(saver.GetText(), expected);
}

TEST(ShiftDocuments, ConsolidatedReferenceHasItsOwnHeadAndRemains)
{
    CXML xml;
    fill(xml.AddElement("SVOD.head"), kHead);
    xml.FindElement("SVOD")->AddElement("pays");
    CReportSaverToStringSvod saver;
    saver.Save(&xml);
    // The consolidated reference's first line has no date and it has no operator line; the remains
    // are titled for start and end, and the text closes with the lines for checking the totals
    // against the attached documents.
    QStringList expected = {
        "Касса Сер.№ 106411     Рег.№ 1234501       ТТП  5/1  ККМ 5          ",
        "                                    Ф.N МС 12",
        "                  С В О Д Н А Я  К А С С О В А Я  С П Р А В К А",
        "                                 за 10.03.2026 ",
        "          ",
    };
    expected += kCashHeading;
    expected += kCashTotals;
    expected += QStringList{
        "",
        "Остаток на начало:                            550.00 Руб. ",
        "   ООО \"ВЕГ\"                                  500.00 Руб. ",
        "   Сторон орган-ции                            50.00 Руб. ",
        "",
        "Сдано в банк (Инкассация)                     100.00 Руб.    ",
        "   ООО \"ВЕГ\"                                  100.00 Руб. ",
        "   Сторон орган-ции                             0.00 Руб. ",
        "",
        "Остаток на конец:                            1834.50 Руб.",
        "   ООО \"ВЕГ\"                                  550.00 Руб. ",
        "   Сторон орган-ции                          1284.50 Руб. ",
        "",
        "Соответствие итогов",
        "справки данным приложенных документов проверил _________________________________",
        "",
        "                                   (должность) _________________________________",
        "",
    };
    EXPECT_EQ(saver.GetText(), lines(expected));
}

TEST(ShiftDocuments, Km6ShowsTheMomentItIsMadeWithOrWithoutItsRow)
{
    // The clock goes to the saver, so the date and time printed are the moment of making,
    // 11.03.2026 09:05:07, not the shift date.
    const testsupport::ManualClock clock(QDateTime(QDate(2026, 3, 11), QTime(9, 5, 7)));
    const QStringList tail = {
        "",
        "Итоговая справка КМ-6",
        "",
        "----------------------------------------------------------------------------------",
        "   №   |   Номер    |          Показания             |     Сумма     |  Попись   |",
        " смены |------------|--------------------------------|---------------|заведующего|",
        "       |отд. | секц | Гашений | На начало | На конец |Выручка|Вовраты|           |",
        "---------------------------------------------------------------------------------|",
    };
    const QStringList end = {
        "----------------------------------------------------------------------------------",
        "",
        "",
        "",
        "ОПЕРАТОР:  /             / ______________________",
        "            (расшифровка)       (подпись)",
        "",
    };
    // The first case shows counters with two decimals, 12345.5 as 12345.50. The second has every
    // head value empty, which prints blanks for depart, number and serial but 0 for the shift and
    // 0.00 for the counters.
    struct Case {
        Attributes head;
        QString first;
        QString data;
    } cases[] = {
        {{{"depart", "5"},
          {"number", "1"},
          {"cash_factory", "106411"},
          {"smena_number", "7"},
          {"counter_sum_begin", "12345.5"},
          {"counter_sum_end", "13000"}},
         "Абонентский пункт: ТТП   5/1 \r\n\r\nДата: \t11.03.2026 \t\tСерийный № ККМ: 106411\r\nВремя: \t  09:05:07 \t\tСмена №: "
         "7",
         "      7|     |      |         |   12345.50|  13000.00|       |       |           |"},
        {{{"depart", ""},
          {"number", ""},
          {"cash_factory", ""},
          {"smena_number", ""},
          {"counter_sum_begin", ""},
          {"counter_sum_end", ""}},
         "Абонентский пункт: ТТП    /  \r\n\r\nДата: \t11.03.2026 \t\tСерийный № ККМ: \r\nВремя: \t  09:05:07 \t\tСмена №: 0",
         "      0|     |      |         |       0.00|      0.00|       |       |           |"},
    };
    for (const Case& c : cases) {
        CXML xml;
        fill(xml.AddElement("km6.head"), c.head);
        // A new saver for each case, so each text holds one document only.
        CReportSaverToString_KM6 saver(clock);
        saver.Save(&xml);
        QStringList expected = {c.first};
        expected += tail;
        expected << c.data;
        expected += end;
        EXPECT_EQ(saver.GetText(), lines(expected)) << c.first.toStdString();
    }
}
