/*
 * Lays out the loaded element tree of each shift document as fixed-width 1251 text appended to
 * m_text. Each Save finds its document element and its "head"; when either is missing it logs and
 * appends nothing. Otherwise it writes a header from head values, a table walked in vendor groups
 * from "pays", totals and a footer. The cash MC-12 and the consolidated reference share the cash
 * heading, the row walk, the totals and the remains blocks. The cashless MC-12 has its own table,
 * and the KM-6 uses only head values and the clock. Layout text is kept in UTF-8 and converted
 * before formatting, so every width counts bytes.
 */
#include "workstation/cash/report/textsavers.h"

#include "platform/codepage.h"
#include "platform/datetext.h"
#include "workstation/core/money/moneytext.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <iterator>
#include <utility>

namespace workstation {

namespace {

// 1251 bytes of a text written here in UTF-8.
QByteArray W(const char* utf8)
{
    return platform::fromUnicode(QString::fromUtf8(utf8), platform::CodePage::Cp1251);
}

// printf on 1251 text: the format is turned into 1251 first, so a width counts
// one byte per character; text arguments must be 1251 bytes too. A text longer
// than its width is written whole.
template<class... Args>
QByteArray cformat(const char* utf8Format, Args... args)
{
    const QByteArray format = W(utf8Format);
    // The first call, with a null buffer, only measures the length; the second call writes the
    // text. A result of zero or less (empty output or a format error) gives an empty array.
    const int length = std::snprintf(nullptr, 0, format.constData(), args...);
    if (length <= 0)
        return {};
    // One extra byte holds the terminating NUL that snprintf writes; truncate then drops it.
    QByteArray out(length + 1, '\0');
    std::snprintf(out.data(), size_t(out.size()), format.constData(), args...);
    out.truncate(length);
    return out;
}

// A sum as the one money text, for a "%Ns" of cformat.
QByteArray moneyCell(double roubles)
{
    // The sum is rounded through kopecks before formatting, so every money cell uses the same
    // text.
    return workstation::formatRoubles(workstation::KopecksOfRoubles(roubles)).toLatin1();
}

// Passed to a "%Ns" to print N blanks: "%25s" with kEmpty gives 25 spaces.
const char kEmpty[] = "";
// Row separator of the cash table: columns of 5, 18 and 4 dashes, then five of 9, matching the
// last rule of kCashHeading.
const char kRule[] = "\r\n-----+------------------+----+---------+---------+---------+---------+---------+";
const char kBeznalRule[] = "\r\n-----+------------------+----------------------------+------------+------------+---------+";

// Each line starts with CR LF, so appending them in order stacks the heading below whatever came
// before.
const char* const kCashHeading[] = {
    "\r\n-----+------------------+----+-------------------+---------+-------------------+",
    "\r\nNп/п |   Наименование   |Шифр|      Сумма.       | 0% налог|  Сумма с налогом  |",
    "\r\n     |     операции     |    |    руб., коп.     |руб.,коп.|    руб., коп.     |",
    "\r\n     |                  |    |-------------------|         |-------------------|",
    "\r\n     |                  |    | приход  | расход  |         | приход  | расход  |",
    "\r\n-----+------------------+----+---------+---------+---------+---------+---------+",
    "\r\n   1 |        2         | 3  |    4    |    5    |    6    |    7    |    8    |",
    "\r\n-----+------------------+----+---------+---------+---------+---------+---------+",
};

const char* const kBeznalHeading[] = {
    "\r\n-----+------------------+----------------------------+------------+------------+---------+",
    "\r\nNп/п |   Наименование   |             ФИО            | № телефона |   Л/сч     |  Сумма  |",
    "\r\n     |     операции     |                            |            |            |   руб.  |",
    "\r\n-----+------------------+----------------------------+------------+------------+---------+",
    "\r\n   1 |        2         |              3             |     4      |      5     |    6    |",
    "\r\n-----+------------------+----------------------------+------------+------------+---------+",
};

// Nine slots, filled by remains in this order: the opening balance total and its two parts, the
// bank handover total and its two parts, then the closing balance total and its two parts.
const char kMc12Remains[]
    = "\r\n\r\nОстаток предыдущей смены:               %12s Руб. \r\n   ООО \"ВЕГ\"                            %12s Руб. "
      "\r\n   Сторон орган-ции                     %12s Руб. \r\n\r\nСдано в банк (Инкассация)               %12s Руб.    "
      "\r\n   ООО \"ВЕГ\"                            %12s Руб. \r\n   Сторон орган-ции                     %12s Руб. "
      "\r\n\r\nОстаток на конец смены:                 %12s Руб.\r\n   ООО \"ВЕГ\"                            %12s Руб. "
      "\r\n   Сторон орган-ции                     %12s Руб. ";
// The same nine slots; the first and seventh are wider to make up for shorter labels. 33 + 19 and
// 34 + 18 both give 52, the same end column as 40 + 12 in kMc12Remains.
const char kSvodRemains[]
    = "\r\n\r\nОстаток на начало:               %19s Руб. \r\n   ООО \"ВЕГ\"                            %12s Руб. "
      "\r\n   Сторон орган-ции                     %12s Руб. \r\n\r\nСдано в банк (Инкассация)               %12s Руб.    "
      "\r\n   ООО \"ВЕГ\"                            %12s Руб. \r\n   Сторон орган-ции                     %12s Руб. "
      "\r\n\r\nОстаток на конец:                 %18s Руб.\r\n   ООО \"ВЕГ\"                            %12s Руб. "
      "\r\n   Сторон орган-ции                     %12s Руб. ";

// The blank-forms table of the cash MC-12: first-cell name (or nominal), third-cell name.
struct FormsRow {
    const char* first;
    const char* third;
    int nominal;
};
constexpr FormsRow kFormsRows[] = {
    {"МТФ-4", "МТФ-4", 0},
    {"Ф-47", "Ф-47", 0},
    {"Ф-12", "Ф-12", 0},
    {"Ф-4 аа", "Ф-4 аа", 0},
    {"Карты СТК -", "Карты СТК -", 0},
    {nullptr, nullptr, 50},
    {nullptr, nullptr, 100},
    {nullptr, nullptr, 200},
    {nullptr, nullptr, 500},
    {nullptr, nullptr, 1000},
    {nullptr, nullptr, 0},
    {"Карты ЕКО -", "Карты ЕКО -", 0},
    {nullptr, nullptr, 100},
    {nullptr, nullptr, 0},
    {"Карты Wi-Fi -", "Карты Wi-Fi -", 0},
    {nullptr, nullptr, 100},
    {nullptr, nullptr, 200},
    {nullptr, nullptr, 400},
    {nullptr, nullptr, 1000},
    {nullptr, nullptr, 0},
    {"Карты СТК+IP -", "Карты СТК+IP -", 0},
    {nullptr, nullptr, 100},
    {nullptr, nullptr, 200},
    {nullptr, nullptr, 400},
    {nullptr, nullptr, 500},
    {nullptr, nullptr, 1000},
    {nullptr, nullptr, 0},
    {"Карты Интернет -", "Карты Интеннет -", 0},
    {nullptr, nullptr, 50},
    {nullptr, nullptr, 100},
    {nullptr, nullptr, 200},
    {nullptr, nullptr, 500},
    {nullptr, nullptr, 1000},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
    {"Остаток пред.дня -", "", 0},
    {nullptr, nullptr, 0},
};
// 26 + 1 + 25 + 1 + 27 = 80, so each row separator is exactly as wide as the full rule.
constexpr int kFirstCell = 26;
constexpr int kMiddleCell = 25;
constexpr int kThirdCell = 27;
constexpr int kFormsRuleWidth = 80;

QByteArray cell(const QByteArray& text, int width)
{
    // Shorter text is padded with blanks; longer text is kept whole and pushes the border to the
    // right.
    return text.leftJustified(width, ' ');
}

QByteArray blankForms()
{
    const QByteArray crlf = "\r\n";
    const QByteArray rule = QByteArray(kFormsRuleWidth, '-') + crlf;
    const QByteArray separator
        = QByteArray(kFirstCell, '-') + '+' + QByteArray(kMiddleCell, '-') + '+' + QByteArray(kThirdCell, '-') + crlf;
    // Three blank lines set the forms table apart from the remains block above it.
    QByteArray text = crlf + crlf + crlf + rule;
    text += W("   Принято от дежурных    |  Израсходовано бланков  |      Итого по сдаче       ") + crlf;
    text += W(" бланков с номера по номер|    с номера по номер    | бланков с номера по номер ") + crlf;
    text += separator;
    const int rows = int(std::size(kFormsRows));
    for (int i = 0; i < rows; ++i) {
        const FormsRow& row = kFormsRows[i];
        QByteArray first;
        QByteArray third;
        if (row.first) {
            first = ' ' + W(row.first);
            // An empty third name leaves the third cell blank instead of holding a lone space.
            third = row.third[0] ? ' ' + W(row.third) : QByteArray();
        } else if (row.nominal) {
            // A nominal is right-justified to 10 and then padded to its cell: 500 becomes seven
            // spaces and "500".
            first = third = QByteArray::number(row.nominal).rightJustified(10, ' ');
        }
        text += cell(first, kFirstCell) + '|' + cell({}, kMiddleCell) + '|' + cell(third, kThirdCell) + crlf;
        // Every row is followed by a separator except the last, which is closed by the full rule.
        text += i + 1 < rows ? separator : rule;
    }
    text += crlf + W("Расписка дежурных:        Сдал ___________________  Принял _____________________") + crlf;
    return text;
}

// The payments walked in vendor groups: a run of rows with the same vendor code,
// code 0 counted as 2; one row counter for the whole document.
struct GroupWalk {
    std::function<void(const QByteArray& title)> groupStart;
    std::function<void(int number, const CElement& row)> row;
    std::function<void()> groupEnd;
};

// Groups are runs of consecutive rows, not sorted sets: codes 5, 5, 0, 2, 5 give three groups, [5,
// 5], [0, 2] and [5], numbered 1 to 5. Callers must pass a non-null pays; when it has no rows, no
// callback runs.
void walkGroups(const CReportSaverEntity& saver, const CElement* pays, const GroupWalk& walk)
{
    int counter = 0;
    bool inGroup = false;
    int groupCode = 0;
    const int count = pays->Children().Count();
    for (int i = 0; i < count; ++i) {
        const CElement* row = pays->Children().Item(i);
        const int rawCode = saver.GetIntValue(row, "vendor_code");
        // Because 0 is read as 2, rows with code 0 and code 2 fall into one group.
        const int code = rawCode == 0 ? 2 : rawCode;
        if (!inGroup || code != groupCode) {
            if (inGroup)
                walk.groupEnd();
            inGroup = true;
            groupCode = code;
            // The title comes from the row that opens the group: the fixed title when its raw code
            // is 0, otherwise its vendor_name.
            walk.groupStart(rawCode == 0 ? W("Тармелина") : saver.GetValue(row, "vendor_name"));
        }
        // The counter is never reset, so numbering runs on across groups.
        walk.row(++counter, *row);
    }
    // Closes the last group, which no change of code has closed.
    if (inGroup)
        walk.groupEnd();
}

// Finds the document's element and its "pays"; each missing one is logged.
const CElement* findPays(const CReportSaverEntity& saver, CElement* tree, const QByteArray& element, const QString& missing)
{
    // A null tree is handled like a missing element.
    const CElement* document = tree ? tree->FindElement(element) : nullptr;
    if (!document) {
        saver.Log(missing);
        return nullptr;
    }
    const CElement* pays = document->FindElement("pays");
    if (!pays)
        saver.Log(QStringLiteral("Не удалось найти pays"));
    // Null both when the document element is missing and when it has no "pays"; each case writes
    // its own log line.
    return pays;
}

// The cash payment rows of the MC-12 and of the consolidated reference.
QByteArray cashRows(const CReportSaverEntity& saver, CElement* tree, const QByteArray& element, const QString& missing)
{
    QByteArray text;
    const CElement* pays = findPays(saver, tree, element, missing);
    if (!pays)
        return text;
    double cost = 0;
    double nds = 0;
    double all = 0;
    walkGroups(saver, pays,
               {[&](const QByteArray& title) {
                    // Subtotals restart at each group, so each ИТОГО line covers its own group
                    // only.
                    cost = nds = all = 0;
                    // 45 + 28 = 73 bytes between the borders, the same inner width as the 73
                    // dashes of the group rule below and of the row cells.
                    text += cformat("\r\n     |%-45s                            |", title.constData());
                    text += "\r\n-----+-------------------------------------------------------------------------+";
                },
                [&](int number, const CElement& row) {
                    const QByteArray name = saver.GetValue(&row, "paytypes_short_name");
                    // Only the first byte of client_name is printed, in the one-character column.
                    const QByteArray client = saver.GetValue(&row, "client_name").left(1);
                    const double rowCost = saver.GetFloatValue(&row, "sum_cost");
                    const double rowNds = saver.GetFloatValue(&row, "sum_nds");
                    const double rowAll = saver.GetFloatValue(&row, "sum_all");
                    // A payment without a client type (a scanned card's) has no letter:
                    // the cell is padded all the same, so the borders stay straight.
                    text += cformat("\r\n%4d |%-18s| %-1s  |%9s|         |%9s|%9s|         |", number, name.constData(),
                                    client.constData(), moneyCell(rowCost).constData(), moneyCell(rowNds).constData(),
                                    moneyCell(rowAll).constData());
                    // Each row gets its own separator.
                    text += kRule;
                    cost += rowCost;
                    nds += rowNds;
                    all += rowAll;
                },
                [&] {
                    // Prints the sums of the current group, collected by the row callback.
                    text += cformat("\r\n     |       ИТОГО      |    |%9s|         |%9s|%9s|         |",
                                    moneyCell(cost).constData(), moneyCell(nds).constData(), moneyCell(all).constData());
                    text += "\r\n=====+==================+====+=========+=========+=========+=========+=========+";
                }});
    return text;
}

QByteArray cashHeading()
{
    QByteArray text;
    for (const char* line : kCashHeading)
        text += W(line);
    return text;
}

QByteArray cashTotals(const CReportSaverEntity& saver, const CElement* head)
{
    // Every value is read from head, not summed from the rows.
    const auto f = [&](const char* name) { return saver.GetFloatValue(head, name); };
    // Each sum's text lives to the end of the statement that prints it.
    std::deque<QByteArray> texts;
    // A deque keeps earlier elements in place when one is appended, so the pointers returned by
    // earlier m calls in the same statement stay valid.
    const auto m = [&texts](double roubles) { return texts.emplace_back(moneyCell(roubles)).constData(); };
    QByteArray text;
    // The overall line adds the two revenue parts column by column; the next two lines print each
    // part alone.
    text += cformat("\r\n      ОБЩЕЕ ИТОГО:      |    |%9s|         |%9s|%9s|         |",
                    m(f("revenue_mrv_cost") + f("revenue_agents_cost")), m(f("revenue_mrv_nds") + f("revenue_agents_nds")),
                    m(f("revenue_mrv") + f("revenue_agents")));
    text += kRule;
    text += cformat("\r\nПлатежи ООО\"ВЕГ\"        |    |%9s|         |%9s|%9s|         |", m(f("revenue_mrv_cost")),
                    m(f("revenue_mrv_nds")), m(f("revenue_mrv")));
    text += kRule;
    text += cformat("\r\nПлатежи сторон орг-ций  |    |%9s|         |%9s|%9s|         |", m(f("revenue_agents_cost")),
                    m(f("revenue_agents_nds")), m(f("revenue_agents")));
    text += kRule;
    return text;
}

QByteArray remains(const CReportSaverEntity& saver, const CElement* head, const char* format)
{
    const auto f = [&](const char* name) { return saver.GetFloatValue(head, name); };
    // Each sum's text lives to the end of the statement that prints it.
    std::deque<QByteArray> texts;
    const auto m = [&texts](double roubles) { return texts.emplace_back(moneyCell(roubles)).constData(); };
    // The arguments must match the nine %s slots of format in order: for each of opening balance,
    // bank handover and closing balance, the sum first, then its two parts.
    return cformat(format, m(f("restbgn_mrv") + f("restbgn_agents")), m(f("restbgn_mrv")), m(f("restbgn_agents")),
                   m(f("encash_mrv") + f("encash_agents")), m(f("encash_mrv")), m(f("encash_agents")),
                   m(f("restend_mrv") + f("restend_agents")), m(f("restend_mrv")), m(f("restend_agents")));
}

// The shift's day as the operators read dates everywhere (dd.mm.yyyy).
QByteArray shownDate(const QByteArray& stored)
{
    return platform::displayDateText(QString::fromLatin1(stored)).toLatin1();
}

// The first five lines of both MC-12 variants.
QByteArray mc12Header(const CReportSaverEntity& saver, const CElement* head)
{
    const auto v = [&](const char* name) { return saver.GetValue(head, name); };
    // The date is converted once and printed twice: at the end of the first line and in the last
    // line.
    const QByteArray date = shownDate(v("smena_date"));
    QByteArray text;
    // kEmpty in "%2s" leaves a two-blank gap before the ТТП field.
    text += cformat("Касса Сер.№ %-10s Рег.№ %-10s %2s ТТП %2s/%-2s %-15s %s", v("cash_factory").constData(),
                    v("cash_registr").constData(), kEmpty, v("depart").constData(), v("number").constData(),
                    v("name").constData(), date.constData());
    // "%45s" right-justifies the form name so that it ends at column 45.
    text += cformat("\r\n%45s", W("Ф.N МС 12").constData());
    text += cformat("\r\n%25s%s", kEmpty, W("К А С С О В А Я  С П Р А В К А").constData());
    text += cformat("\r\n%28s%s %s", kEmpty, W("оператора").constData(), v("oper").constData());
    text += cformat("\r\n%33sза %s ", kEmpty, date.constData());
    return text;
}

// A payer's full name as two cells: from the first blank on, and up to it.
std::pair<QByteArray, QByteArray> nameParts(const QByteArray& name)
{
    if (name.isEmpty())
        return {" ", " "};
    const qsizetype blank = name.indexOf(' ');
    if (blank < 0)
        return {name, {}};
    return {name.mid(blank), name.left(blank + 1)};
}

} // namespace

// The order is fixed: header, caption, cash heading, rows, totals, remains, then the blank-forms
// table. cashRows searches for "mc12" again, so of its two failures only a missing "pays" can be
// logged there.
void CReportSaverToString_MC12::Save(CElement* tree)
{
    CElement* document = tree ? tree->FindElement("mc12") : nullptr;
    if (!document) {
        Log(QStringLiteral("Не удалось найти mc12"));
        return;
    }
    const CElement* head = document->FindElement("head");
    if (!head) {
        Log(QStringLiteral("Не удалось найти head"));
        return;
    }
    m_text += mc12Header(*this, head);
    // An 8-character caption gets two leading blanks from "%10s".
    m_text += cformat("\r\n%10s", W("  Аванс:").constData());
    m_text += cashHeading();
    m_text += cashRows(*this, tree, "mc12", QStringLiteral("Не удалось найти mc12"));
    m_text += cashTotals(*this, head);
    m_text += remains(*this, head, kMc12Remains);
    m_text += blankForms();
}

// Each payer takes two lines: the row with the rest of the name, then a line holding the name's
// leading part. The overall totals below come from head, not from the rows, and are written even
// when pays is missing.
void CReportSaverToString_MC12beznal::Save(CElement* tree)
{
    const QString missing = QStringLiteral("Не удалось найти mc12 безнал");
    CElement* document = tree ? tree->FindElement("mc12beznal") : nullptr;
    if (!document) {
        Log(missing);
        return;
    }
    const CElement* head = document->FindElement("head");
    if (!head) {
        Log(QStringLiteral("Не удалось найти head"));
        return;
    }
    m_text += mc12Header(*this, head);
    // A caption longer than 10 is written whole.
    m_text += cformat("\r\n%10s", W("  Безналичные платежи:").constData());
    for (const char* line : kBeznalHeading)
        m_text += W(line);

    // When pays is missing, findPays has already logged it, and the table goes straight from
    // heading to totals.
    if (const CElement* pays = findPays(*this, tree, "mc12beznal", missing)) {
        double all = 0;
        walkGroups(
            *this, pays,
            {[&](const QByteArray& title) {
                 all = 0;
                 m_text += cformat("\r\n     |%-83s|", title.constData());
                 m_text += kBeznalRule;
             },
             [&](int number, const CElement& row) {
                 const auto [first, second] = nameParts(GetValue(&row, "client_name"));
                 const double rowAll = GetFloatValue(&row, "sum_all");
                 m_text += cformat("\r\n%4d |%-18s|%-28s|%-12s|%-12s|%9s|", number,
                                   GetValue(&row, "paytypes_short_name").constData(), first.constData(),
                                   GetValue(&row, "client_phone").constData(), GetValue(&row, "client_account").constData(),
                                   moneyCell(rowAll).constData());
                 m_text += cformat("\r\n     |                  |%-28s|            |            |         |", second.constData());
                 m_text += kBeznalRule;
                 all += rowAll;
             },
             [&] {
                 m_text += cformat("\r\n     |       ИТОГО      |                            |            |            |%9s|",
                                   moneyCell(all).constData());
                 m_text += "\r\n=====+==================+============================+============+============+=========+";
             }});
    }

    // Revenue totals come from head and are printed after the table whether or not it had rows.
    const double mrv = GetFloatValue(head, "revenue_mrv");
    const double agents = GetFloatValue(head, "revenue_agents");
    m_text += cformat("\r\n      ОБЩЕЕ ИТОГО:      |                            |            |            |%9s|",
                      moneyCell(mrv + agents).constData());
    m_text += kBeznalRule;
    m_text += cformat("\r\nПлатежи ООО\"ВЕГ\"        |                            |            |            |%9s|",
                      moneyCell(mrv).constData());
    m_text += kBeznalRule;
    m_text += cformat("\r\nПлатежи сторон орг-ций  |                            |            |            |%9s|",
                      moneyCell(agents).constData());
    m_text += kBeznalRule;
    m_text += W("\r\n\r\n Расписка дежурных:        Сдал ___________________  Принял _____________________\r\n");
}

// Unlike the MC-12, the header has no date on its first line and no operator line, and the footer
// is a verification signature in place of the blank-forms table.
void CReportSaverToStringSvod::Save(CElement* tree)
{
    const QString missing = QStringLiteral("Не удалось найти SVOD");
    CElement* document = tree ? tree->FindElement("SVOD") : nullptr;
    if (!document) {
        Log(missing);
        return;
    }
    const CElement* head = document->FindElement("head");
    if (!head) {
        Log(QStringLiteral("Не удалось найти head"));
        return;
    }
    const auto v = [&](const char* name) { return GetValue(head, name); };
    m_text += cformat("Касса Сер.№ %-10s Рег.№ %-10s %2s ТТП %2s/%-2s %-15s", v("cash_factory").constData(),
                      v("cash_registr").constData(), kEmpty, v("depart").constData(), v("number").constData(),
                      v("name").constData());
    m_text += cformat("\r\n%45s", W("Ф.N МС 12").constData());
    m_text += cformat("\r\n%18s%s", kEmpty, W("С В О Д Н А Я  К А С С О В А Я  С П Р А В К А").constData());
    m_text += cformat("\r\n%33sза %s ", kEmpty, shownDate(GetValue(head, "smena_date")).constData());
    // Ten blanks on their own line stand where the MC-12 has its caption.
    m_text += cformat("\r\n%10s", kEmpty);
    m_text += cashHeading();
    m_text += cashRows(*this, tree, "SVOD", missing);
    m_text += cashTotals(*this, head);
    m_text += remains(*this, head, kSvodRemains);
    m_text += W("\r\n\r\nСоответствие итогов\r\nсправки данным приложенных документов проверил "
                "_________________________________\r\n\r\n                                   (должность) "
                "_________________________________\r\n");
}

CReportSaverToString_KM6::CReportSaverToString_KM6(const platform::Clock& clock, ILogger* logger)
    : CReportSaverToString(logger)
    , m_clock(clock)
{
}

// The printed date and time are the moment of printing read from the clock, not the shift's date;
// the shift number is read from head as an integer.
void CReportSaverToString_KM6::Save(CElement* tree)
{
    CElement* document = tree ? tree->FindElement("km6") : nullptr;
    if (!document) {
        Log(QStringLiteral("Не удалось найти km6"));
        return;
    }
    const CElement* head = document->FindElement("head");
    if (!head) {
        Log(QStringLiteral("Не удалось найти head"));
        return;
    }
    // Read once, so the date and time lines come from the same instant.
    const QDateTime now = m_clock.now();
    m_text
        += cformat("Абонентский пункт: ТТП %3s/%-2s", GetValue(head, "depart").constData(), GetValue(head, "number").constData());
    m_text += "\r\n\r\n";
    m_text
        += cformat("Дата: \t%10s \t\tСерийный № ККМ: %s\r\nВремя: \t%10s \t\tСмена №: %d\r\n",
                   now.toString(QStringLiteral("dd.MM.yyyy")).toLatin1().constData(), GetValue(head, "cash_factory").constData(),
                   now.toString(QStringLiteral("hh:mm:ss")).toLatin1().constData(), GetIntValue(head, "smena_number"));
    m_text += "\r\n" + W("Итоговая справка КМ-6") + "\r\n\r\n";
    m_text += "----------------------------------------------------------------------------------\r\n";
    m_text += W("   №   |   Номер    |          Показания             |     Сумма     |  Попись   |\r\n");
    m_text += W(" смены |------------|--------------------------------|---------------|заведующего|\r\n");
    m_text += W("       |отд. | секц | Гашений | На начало | На конец |Выручка|Вовраты|           |\r\n");
    m_text += "---------------------------------------------------------------------------------|\r\n";
    // The cell widths 7, 5, 6, 9, 11, 10, 7, 7 and 11 follow the column widths of the heading
    // lines above; only the opening and closing counter values are filled in.
    m_text += cformat("%7d|     |      |         |%11s|%10s|       |       |           |\r\n", GetIntValue(head, "smena_number"),
                      moneyCell(GetFloatValue(head, "counter_sum_begin")).constData(),
                      moneyCell(GetFloatValue(head, "counter_sum_end")).constData());
    m_text += "----------------------------------------------------------------------------------\r\n";
    m_text += "\r\n\r\n\r\n";
    m_text += W("ОПЕРАТОР:  /             / ______________________\r\n");
    m_text += W("            (расшифровка)       (подпись)\r\n");
}

} // namespace workstation
