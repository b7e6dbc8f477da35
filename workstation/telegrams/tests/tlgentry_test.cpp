/*
 * Exercises the telegram entry engine on the demo database. The payment dialog is replaced by
 * FakePayInSeam and the form's dialogs by RecordingEntryHost. SetUp loads the workplace and has
 * the fake payment dialog call WriteTlgToDB while it is shown, so one click runs pricing, payment
 * and the database write, and m_written keeps the write's result. open() rebuilds the entry in New
 * mode each time, and type() fills a domestic telegram and reprices it. Tests then read the view
 * panels, recorded payment calls, the tlg table and output files; free tests at the end cover word
 * stripping, the lookup statement and the copy print layout.
 */
#include "workstation/telegrams/entry/tlgentry.h"

#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/services/tlgworkplace.h"
#include "workstation/telegrams/tests/fakepayinseam.h"
#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include <QDirIterator>

namespace workstation::test {
namespace {

// Answers the entry's dialogs from fields the test sets, and records what would be printed and
// which lookup variants were offered.
struct RecordingEntryHost : TlgEntryHost {
    // An empty deliveryDate plays a cancelled date dialog: nothing useful is set and false is
    // returned.
    bool AskDeliveryDate(QString& date) override
    {
        date = deliveryDate;
        return !deliveryDate.isEmpty();
    }
    void PrintTlg(const QString& text) override { printed << text; }
    // Records the title and every variant row joined by " | ", and returns choice; -1 plays a
    // cancelled choice.
    int SelectDestVariant(const DbQuery& query, const QString& title, int) override
    {
        dialogs << title + ": " + DestVariantLines(query).join(QStringLiteral(" | "));
        return choice;
    }
    QString deliveryDate;
    QStringList printed;
    QStringList dialogs;
    int choice = -1;
};

// The workplace loader needs a host, but its menu and status updates are not checked here.
struct SilentWorkplaceHost : TlgWorkplaceHost {
    void SetTlgMenuEnabled(bool) override {}
    void SetStatusText(const QString&) override {}
};

// The entry form's engine over the demo reference tables, the payment dialog faked.
class TlgEntryTest : public TlgExchangeTest {
protected:
    void SetUp() override
    {
        TlgExchangeTest::SetUp();
        if (IsSkipped())
            return;
        m_settings.useCash = true;
        m_settings.workPlaceDepart = 1;
        m_settings.workPlaceNumber = 1;
        m_settings.databaseName = QStringLiteral("winzelk");
        m_payTypes.setSql(QStringLiteral("select * from paytypes"));
        SilentWorkplaceHost host;
        // Loads workplace 1 of department 1 into m_workplaceState, which open() hands to each
        // entry together with the same handoff object.
        LoadTlgWorkplace(true, TlgWorkplaceSource{QStringLiteral("tlgdb"), 1, 1, &m_tlg, &m_workplace, m_handoff.get()}, host,
                         *m_workplaceState);
        m_pay.clients = {{1, 1}, {2, 2}};
        // The write runs while the fake payment dialog is open. m_written records the returned id,
        // or 0 when the insert failed.
        m_pay.whileShown = [this] { m_written = m_entry->WriteTlgToDB(); };
    }

    void TearDown() override
    {
        if (s_db)
            s_db->exec("DROP TRIGGER IF EXISTS tlg_refuse", "tlgdb");
    }

    TlgEntry& open()
    {
        TlgEntryServices s{
            m_tlg,
            m_main,
            m_payTypes,
            m_settings,
            false,
            m_journal,
            m_ui,
            *m_exchange,
            m_pay,
            [] {
                return TlgOperator{7, QStringLiteral("20261213080000"), QStringLiteral("Иванова"), QStringLiteral("20261213")};
            },
            {},
            0,
            m_handoff,
            m_workplaceState};
        // emplace destroys any previous entry first, so calling open() again gives a clean form.
        m_entry.emplace(s, m_entryHost);
        // Construct comes before OpenNewTlg, which starts an empty telegram.
        m_entry->Construct(TlgFormMode::New);
        m_entry->OpenNewTlg(0);
        return *m_entry;
    }

    // A domestic telegram to Tomsk, typed.
    void type(TlgEntry& e)
    {
        TlgEntryFields& f = e.Fields();
        f.index = QStringLiteral("634050");
        f.town = QStringLiteral("ТОМСК");
        f.address = QStringLiteral("ЛЕНИНА 1");
        f.dest = QStringLiteral("ИВАНОВУ");
        f.memoLines = {QStringLiteral("ПРИЕЗЖАЮ ЗАВТРА ВСТРЕЧАЙ")};
        f.signature = QStringLiteral("ПЕТР");
        // GetTariffData and then TextChange recompute the tariff, word count and sum panels from
        // the new fields. Without them the view keeps the values of an empty form.
        e.GetTariffData();
        e.TextChange();
    }

    // Finds an item by its short name (or, below, a mark by its hint). A missing item fails the
    // test and returns -1.
    int categoryIndex(const TlgEntry& e, const QString& shortName)
    {
        for (std::size_t i = 0; i < e.Categories().size(); ++i)
            if (e.Categories()[i].shortName == shortName)
                return int(i);
        ADD_FAILURE() << "no category " << shortName.toStdString();
        return -1;
    }

    int markIndex(const TlgEntry& e, const QString& name)
    {
        for (std::size_t i = 0; i < e.Marks().size(); ++i)
            if (e.Marks()[i].hint == name)
                return int(i);
        ADD_FAILURE() << "no mark " << name.toStdString();
        return -1;
    }

    QStringList outgoingFiles() const
    {
        QStringList files;
        // Walks the output directory and its subfolders, keeping file names only.
        QDirIterator it(m_dir.filePath(QStringLiteral("output")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().section(QLatin1Char('/'), -1);
        return files;
    }

    WorkstationSettings m_settings;
    DbQuery m_payTypes{&m_main};
    DbQuery m_workplace{&m_tlg};
    std::shared_ptr<PaymentHandoff> m_handoff = std::make_shared<PaymentHandoff>();
    std::shared_ptr<TlgWorkplaceState> m_workplaceState = std::make_shared<TlgWorkplaceState>();
    FakePayInSeam m_pay;
    RecordingEntryHost m_entryHost;
    std::optional<TlgEntry> m_entry;
    // Stays -1 until the payment dialog's write runs.
    int m_written = -1;
};

TEST_F(TlgEntryTest, TypedDomesticTelegramIsPricedPaidStoredAndQueued)
{
    TlgEntry& e = open();
    type(e);
    // Client 1, region 1 (Tomsk), kind 1: 8 words at 150 reach the minimum 1200, plus 2000 a telegram.
    EXPECT_EQ(QStringLiteral("Вид: Обыкновенная Население"), e.View().typePanel);
    EXPECT_EQ(QStringLiteral("Слов 8"), e.View().wordsPanel);
    EXPECT_EQ(QStringLiteral("Сумма 32.00"), e.View().sumPanel);

    // NSendClick opens the payment dialog, where the write happens; WriteExchangeFile then queues
    // the file.
    ASSERT_TRUE(e.NSendClick());
    e.WriteExchangeFile();
    // "OpenPayIn 0 2" marks a send, where remembering gives "0 1". SetCount gets 3200 kopecks, the
    // 32.00 shown.
    EXPECT_TRUE(m_pay.calls.contains(QStringLiteral("OpenPayIn 0 2")));
    EXPECT_TRUE(m_pay.calls.contains(QStringLiteral("SetCount 1 3200")));
    EXPECT_TRUE(m_pay.calls.contains(QStringLiteral("SetNdsFlag 1")));
    EXPECT_TRUE(m_pay.calls.contains(QStringLiteral("AddPriceRow Количество слов=8")));
    EXPECT_TRUE(m_pay.calls.contains(QStringLiteral("SetCaption Отправка телеграммы")));
    ASSERT_GT(m_written, 0);
    EXPECT_EQ(QString::number(m_written), value(QStringLiteral("select max(id) from tlg")));
    // Status 0 for a sent telegram, with category 1, client 1, kind 1, 8 words, 3200 kopecks and
    // the operator from open().
    EXPECT_EQ(QStringLiteral("0|1|634050|0|8|3200|1|1|1|7|Иванова|20261213080000"),
              value(QStringLiteral("select concat_ws('|',status,CATEGORY,D_INDEX,TO_OS,WORDS,SUMMA,T_CLIENT,T_VTLG,"
                                   "trans_type,OPER_ID,OPERNAME,date_format(OPER_DT,'%Y%m%d%H%i%s')) from tlg")));
    // res_pos/res_len and town_pos/town_len point into text at the recipient and the town.
    EXPECT_EQ(QStringLiteral("ИВАНОВУ"), value(QStringLiteral("select substring(text,res_pos,res_len) from tlg")));
    EXPECT_EQ(QStringLiteral("ТОМСК"), value(QStringLiteral("select substring(text,town_pos,town_len) from tlg")));
    EXPECT_EQ(1, outgoingFiles().size()) << outgoingFiles().join(' ').toStdString();
}

TEST_F(TlgEntryTest, RememberStoresWithoutPaymentAndAFailedWriteChargesAndQueuesNothing)
{
    TlgEntry& e = open();
    type(e);
    // Remembering opens payment with "0 1" and stores the row with status -1.
    ASSERT_TRUE(e.NRememberClick());
    EXPECT_TRUE(m_pay.calls.contains(QStringLiteral("OpenPayIn 0 1")));
    EXPECT_TRUE(m_pay.calls.contains(QStringLiteral("SetCaption Сохранение телеграммы в базе данных")));
    EXPECT_EQ(QStringLiteral("-1"), value(QStringLiteral("select status from tlg")));

    ASSERT_TRUE(s_db->exec("CREATE TRIGGER tlg_refuse BEFORE INSERT ON tlg FOR EACH ROW "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'",
                           "tlgdb"));
    // A fresh form meets the refusing trigger. The send fails, the write returns 0, one journal
    // line has code 4, and the table still holds only the remembered row.
    TlgEntry& again = open();
    type(again);
    m_journal.lines.clear();
    EXPECT_FALSE(again.NSendClick());
    EXPECT_EQ(0, m_written);
    EXPECT_EQ(QStringList{QStringLiteral("4 Ошибка записи в БД телеграмм")}, m_journal.lines);
    EXPECT_TRUE(m_ui.lines.join('\n').contains(QStringLiteral("Ошибка записи в БД телеграмм")));
    EXPECT_EQ(QStringLiteral("1"), value(QStringLiteral("select count(*) from tlg")));
    EXPECT_TRUE(outgoingFiles().isEmpty());
}

TEST_F(TlgEntryTest, NoRegionAsksAndCancelKeepsTheForm)
{
    TlgEntry& e = open();
    // An index that matches no region leaves the telegram without one, so saving asks whether to
    // go on.
    e.Fields().index = QStringLiteral("999999");
    m_ui.buttons.push_back(platform::MsgCancel);
    EXPECT_FALSE(e.SaveTlgInDB(true));
    // The recording UI writes a line break as "\n".
    EXPECT_TRUE(
        m_ui.lines.contains(QStringLiteral("error\tWinZelk Телефонно-телеграфный пункт\tНе выбран регион!\\nПродолжить?")))
        << m_ui.lines.join('\n').toStdString();
    // After Cancel, the payment for sending is never opened.
    EXPECT_FALSE(m_pay.calls.contains(QStringLiteral("OpenPayIn 0 2")));
}

TEST_F(TlgEntryTest, CategorySwitchesSelectTypesAndRebuildMarks)
{
    TlgEntry& e = open();
    // The default category selects type 1; ПП selects 2, and П selects 1 again.
    EXPECT_EQ(1, e.TlgTypeId());
    e.CB_categoryChange(categoryIndex(e, QStringLiteral("ПП")));
    EXPECT_EQ(2, e.TlgTypeId());
    e.CB_categoryChange(categoryIndex(e, QStringLiteral("П")));
    EXPECT_EQ(1, e.TlgTypeId());

    // Checks СРОЧНАЯ, then sets an office and a client; the international category then clears or
    // resets each of them.
    e.gradeClick(markIndex(e, QStringLiteral("СРОЧНАЯ")));
    e.Fields().os = QStringLiteral("12");
    e.NClientClick(1);
    EXPECT_EQ(QStringLiteral("СРОЧНАЯ"), e.Fields().grade);
    e.CB_categoryChange(categoryIndex(e, QStringLiteral("МЖД")));
    EXPECT_TRUE(e.International());
    // International mode empties grade and office and sets the index to six zeros. It shows the
    // region box, hides services, takes the first region and client type 1, and rebuilds the marks
    // from mgrade.
    EXPECT_TRUE(e.Fields().grade.isEmpty());
    EXPECT_EQ(QStringLiteral("000000"), e.Fields().index);
    EXPECT_TRUE(e.Fields().os.isEmpty());
    EXPECT_TRUE(e.View().regionVisible);
    EXPECT_FALSE(e.View().servicesVisible);
    EXPECT_EQ(e.Regions().front().tag, e.Region());
    EXPECT_EQ(1, e.ClientType());
    ASSERT_FALSE(e.Marks().empty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from mgrade")).toInt(), int(e.Marks().size()));

    e.CB_categoryChange(categoryIndex(e, QStringLiteral("П")));
    // Back to domestic: the index is emptied, no region is chosen, the region box is hidden, and
    // СРОЧНАЯ is among the marks again.
    EXPECT_FALSE(e.International());
    EXPECT_TRUE(e.Fields().index.isEmpty());
    EXPECT_EQ(0, e.Region());
    EXPECT_TRUE(e.NoRegion());
    EXPECT_FALSE(e.View().regionVisible);
    EXPECT_GE(markIndex(e, QStringLiteral("СРОЧНАЯ")), 0);
}

TEST_F(TlgEntryTest, MarksGiveTheLastKindAndTheDeliveryDate)
{
    ASSERT_TRUE(s_db->exec("UPDATE grade SET sort = 0 WHERE id = 2", "tlgdb")); // ЛТ (kind 3) before СРОЧНАЯ (kind 2)
    TlgEntry& e = open();
    e.gradeClick(markIndex(e, QStringLiteral("СРОЧНАЯ")));
    e.gradeClick(markIndex(e, QStringLiteral("ЛТ")));
    // The grade text follows the table's sort order, not the order of the clicks. The kind, 2, is
    // that of СРОЧНАЯ, the last mark in that order.
    EXPECT_EQ(QStringLiteral("ЛТ СРОЧНАЯ"), e.Fields().grade);
    EXPECT_EQ(2, e.TransKind());

    const int deliver = markIndex(e, QStringLiteral("ВРУЧИТЬ"));
    e.grade_deliverClick(deliver); // dialog cancelled
    EXPECT_FALSE(e.Marks()[std::size_t(deliver)].checked);
    // With a date to return, checking ВРУЧИТЬ appends the mark and the date, followed by a space.
    m_entryHost.deliveryDate = QStringLiteral("25.12");
    e.grade_deliverClick(deliver);
    EXPECT_EQ(QStringLiteral("ЛТ СРОЧНАЯ ВРУЧИТЬ 25.12 "), e.Fields().grade);
    e.grade_deliverClick(deliver); // unchecking asks nothing
    EXPECT_EQ(QStringLiteral("ЛТ СРОЧНАЯ"), e.Fields().grade);
    // Puts the sort back, so later tests see the demo order.
    ASSERT_TRUE(s_db->exec("UPDATE grade SET sort = 2 WHERE id = 2", "tlgdb"));
}

TEST_F(TlgEntryTest, ARememberedTypeWithoutItemAndViewMode)
{
    TlgEntry& e = open();
    // A remembered type without an item: every item unchecked, the default stays.
    e.GetType(42, 0);
    EXPECT_EQ(1, e.TlgTypeId());
    EXPECT_TRUE(std::none_of(e.Types().begin(), e.Types().end(), [](const TlgMenuItem& t) { return t.checked; }));

    // Rebuilds the same entry in view mode, where sending and editing are off.
    m_entry->Construct(TlgFormMode::View);
    EXPECT_FALSE(e.View().sendEnabled);
    EXPECT_FALSE(e.View().addressEnabled);
    EXPECT_FALSE(e.View().textEnabled);
    e.Fields().memoLines = {QStringLiteral("ОДНО ДВА")};
    const QString words = e.View().wordsPanel;
    // In view mode a text change is not recounted, so the words panel keeps its earlier value.
    e.TextChange();
    EXPECT_EQ(words, e.View().wordsPanel);
}

TEST_F(TlgEntryTest, SettlementLookups)
{
    struct Case {
        const char* town;
        int choice;
        const char* index; // after the lookup
        const char* province;
        const char* dialog; // title of the variants dialog, or ""
        LookupFocus focus;
    };
    // Choice 2 on the "%СК" variants picks the third row, ТОМСК. -1 cancels and clears the index
    // and province, as a town with no match does. The quoted town must find nothing and leave
    // tlg_type untouched.
    const Case cases[] = {
        {"СЕВЕРСК", -1, "636000", "ТОМСКАЯ", "", LookupFocus::Address},
        {"ТОМСК", -1, "634911", "ТОМСКАЯ", "", LookupFocus::Office},
        {"Г СЕВЕРСК", -1, "636000", "ТОМСКАЯ", "", LookupFocus::Address}, // looked up again by its second word
        {"%СК", 2, "634911", "ТОМСКАЯ", "Выберите населенный пункт", LookupFocus::Office},
        {"%СК", -1, "", "", "Выберите населенный пункт", LookupFocus::None},
        {"НЕТ ТАКОГО", -1, "", "", "", LookupFocus::None},
        {"'; DELETE FROM tlg_type; \\", -1, "", "", "", LookupFocus::None},
        {"", -1, "", "", "", LookupFocus::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.town);
        TlgEntry& e = open();
        m_entryHost.dialogs.clear();
        m_entryHost.choice = c.choice;
        e.Fields().town = QString::fromUtf8(c.town);
        // Stale province and index, so the expected values show what each lookup wrote or cleared.
        e.Fields().province = QStringLiteral("СТАРАЯ");
        e.Fields().index = QStringLiteral("999");
        EXPECT_EQ(c.focus, e.TownExit());
        EXPECT_EQ(QString::fromUtf8(c.index), e.Fields().index);
        EXPECT_EQ(QString::fromUtf8(c.province), e.Fields().province);
        // An empty dialog field means no variants dialog is expected.
        const QStringList expected = *c.dialog ? QStringList{QString::fromUtf8(c.dialog)} : QStringList{};
        QStringList titles;
        for (const QString& d : m_entryHost.dialogs)
            titles << d.section(QLatin1Char(':'), 0, 0);
        EXPECT_EQ(expected, titles);
    }
    // tlg_type still holds its 5 rows after the quoted town was looked up.
    EXPECT_EQ(QStringLiteral("5"), value(QStringLiteral("select count(*) from tlg_type")));
    // "%СК" lists the settlements in order, each as town, province, district and index.
    TlgEntry& e = open();
    m_entryHost.dialogs.clear();
    e.Fields().town = QStringLiteral("%СК");
    e.TownExit();
    EXPECT_EQ(QStringList{QStringLiteral("Выберите населенный пункт: НОВОСИБИРСК НОВОСИБИРСКАЯ НОВОСИБИРСК 630911 | "
                                         "СЕВЕРСК ТОМСКАЯ СЕВЕРСК 636000 | ТОМСК ТОМСКАЯ ТОМСК 634911")},
              m_entryHost.dialogs);
}

TEST_F(TlgEntryTest, ProvinceAndDistrictLookupsOfficeCompletionAndInternationalMode)
{
    TlgEntry& e = open();
    m_entryHost.choice = 2;
    e.Fields().province = QStringLiteral("ТОМСКАЯ ОБЛ"); // looked up again without its last word
    EXPECT_EQ(LookupFocus::Address, e.ProvinceExit());
    // The province's three districts are offered. Choice 2 takes ТОМСКИЙ, filling district and
    // index and setting region 1.
    EXPECT_EQ(QStringList{QStringLiteral("Выберите область:  ТОМСКАЯ АСИНОВСКИЙ 636840 |  ТОМСКАЯ КОЛПАШЕВСКИЙ 636460 |  "
                                         "ТОМСКАЯ ТОМСКИЙ 634500")},
              m_entryHost.dialogs);
    EXPECT_EQ(QStringLiteral("ТОМСКИЙ"), e.Fields().district);
    EXPECT_EQ(QStringLiteral("634500"), e.Fields().index);
    EXPECT_EQ(1, e.Region());
    EXPECT_TRUE(e.AddressLookup().ProvinceChosen());
    // Settled: leaving the district box again looks nothing up.
    m_entryHost.dialogs.clear();
    e.DistrictExit();
    EXPECT_TRUE(m_entryHost.dialogs.isEmpty());

    // A settlement chosen, then a district edited: even one matching row asks.
    e.Fields().town = QStringLiteral("СЕВЕРСК");
    e.TownExit();
    e.AddressLookup().DistrictEdited();
    e.Fields().district = QStringLiteral("ИСКИТИМСКИЙ");
    m_entryHost.choice = 0;
    // Choice 0 takes the single ИСКИТИМСКИЙ row.
    e.DistrictExit();
    EXPECT_EQ(1, m_entryHost.dialogs.size());
    EXPECT_EQ(QStringLiteral("633200"), e.Fields().index);

    const struct {
        const char* index;
        const char* os;
        const char* completed;
    } offices[] = {{"634911", "7", "634007"},
                   {"634911", "25", "634025"},
                   {"634500", "7", "634500"},
                   {"634911", "", "634911"},
                   {"634911", "X", "634000"}};
    // With index 634911 the office number replaces the last three digits, zero padded: 7 gives
    // 634007 and 25 gives 634025. A non-number gives 634000 and an empty office leaves the index.
    // With 634500, office 7 changes nothing.
    for (const auto& o : offices) {
        e.Fields().index = QString::fromUtf8(o.index);
        e.Fields().os = QString::fromUtf8(o.os);
        e.OsExit();
        EXPECT_EQ(QString::fromUtf8(o.completed), e.Fields().index) << o.index << " " << o.os;
    }

    // Under the international category a town pattern is not looked up, and the index stays six
    // zeros.
    e.CB_categoryChange(categoryIndex(e, QStringLiteral("МЖД")));
    m_entryHost.dialogs.clear();
    e.Fields().town = QStringLiteral("%СК");
    EXPECT_EQ(LookupFocus::None, e.TownExit());
    EXPECT_TRUE(m_entryHost.dialogs.isEmpty());
    EXPECT_EQ(QStringLiteral("000000"), e.Fields().index);
}

TEST(TlgAddressLookup, StripWordAndStatements)
{
    const struct {
        const char* text;
        bool first;
        const char* stripped;
    } cases[] = {
        {"Г СЕВЕРСК", true, "СЕВЕРСК"}, {"Г  СЕВЕРСК  ", true, "СЕВЕРСК"}, {"СЕВЕРСК", true, "СЕВЕРСК"},
        {"СЕВЕРСК ", true, "СЕВЕРСК "}, {"ТОМСКАЯ ОБЛ", false, "ТОМСКАЯ"}, {"  ТОМСКАЯ ОБЛ", false, "ТОМСКАЯ"},
        {"ТОМСКАЯ ", false, "ТОМСКАЯ"}, {"ТОМСКАЯ", false, "ТОМСКАЯ"},
    };
    // With first set, the leading word goes and the rest is trimmed ("Г  СЕВЕРСК  " gives
    // "СЕВЕРСК"); a single word is kept as typed, trailing space included. Without it, the last
    // word goes and the rest is trimmed.
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.stripped), StripWord(QString::fromUtf8(c.text), c.first)) << c.text;
    // The pattern reaches SQL as a hex literal with a cp1251 charset introducer, not as quoted
    // text, so a quote inside it cannot end a string.
    EXPECT_EQ(QStringLiteral("select * from town_ind where town like _cp1251 0x2527 order by town"),
              AddressLookupSql(QStringLiteral("town_ind"), QStringLiteral("town"), QStringLiteral("%'")));
}

TEST(TlgCopyPrint, Text)
{
    const QString text
        = TlgCopyPrintText(QStringLiteral("ОРГ"), QStringLiteral("ОТД"), QStringLiteral("ТЕКСТ"), QStringLiteral("636000/05"),
                           QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QStringLiteral("Иванова"));
    // Rules are 56 dashes, and header lines are indented by 17 spaces.
    const QString dashes(56, '-');
    const QString pad(17, ' ');
    // Labels are padded to 18 characters, so "Оператор" (8) is followed by 10 spaces. Lines end
    // with CRLF, and the final rule has none.
    EXPECT_EQ("\r\n" + pad + "ОРГ\r\n" + pad + "ОТД\r\n\r\n" + pad + "КОПИЯ ТЕЛЕГРАММЫ\r\n" + dashes + "\r\nТЕКСТ\r\n" + dashes
                  + "\r\nКассовый номер    636000/05\r\nПринята           02.01.2026 03:04:05\r\nОператор          Иванова\r\n"
                  + dashes,
              text);
}

} // namespace
} // namespace workstation::test
