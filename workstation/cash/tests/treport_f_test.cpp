// The shift report window against the private server, on the demo shift 1 of
// 12.01.2026 at workplace 1/1.
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/widgets/treport_f.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/printing/reportprinting.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"

#include "platform/files.h"
#include "testsupport/demodatabasetest.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace workstation {
namespace {

using FakeCore = test::FakeCore;

// Fixture on the demo data at workplace 1/1. Its settings path points into a temp folder, so
// printers() controls the [PRINTER] section the report printing reads.
class TReportTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_fake.openDemo(*s_db);
        m_fake.settings.databaseName = QStringLiteral("winzelk");
        m_fake.path = m_folder.filePath(QStringLiteral("winzelk.ini"));
        m_cash = std::make_shared<CashSubsystem>(m_core, CashHooks{});
        // The result is not asserted here; TheShiftsListed... relies on no register being
        // identified after it.
        m_cash->Record().ReadOperInfo();
    }

    void TearDown() override
    {
        // A skipped test never connected, and then there is nothing to restore.
        if (!m_fake.main.connected())
            return;
        // The demo's printers and groupings, as the other tests know them.
        m_fake.main.execute(QStringLiteral("update workplace set printer_type = 1, printer_index = 1 where depart = 1 "
                                           "and number = 1"));
        // Keeps only the code 40 grouping row, with expansion on; GroupingIsHeld... changes code
        // 20 and adds a paytype.
        m_fake.main.execute(QStringLiteral("delete from detail_list where code != 40"));
        m_fake.main.execute(QStringLiteral("update detail_list set show_expand_nominal = 1 where code = 40"));
    }

    // The demo shift 1 of 12.01.2026, whatever day the workplace is on now.
    static void chooseDemoShift(TReport_f& window)
    {
        // The date goes first because changing it reloads the shift list. If "1" is not listed,
        // findText gives -1 and the combo is left with no current item.
        window.oper_d()->setDate(QDate(2026, 1, 12));
        window.CB_Smena()->setCurrentIndex(window.CB_Smena()->findText(QStringLiteral("1")));
    }

    void printers(const QByteArray& lines)
    {
        // The section and each line end in CR LF, and the whole file is rewritten on each call.
        ASSERT_TRUE(m_folder.write(QStringLiteral("winzelk.ini"), "[PRINTER]\r\n" + lines));
    }

    bool journalled(int type, const QString& text) const
    {
        // Journal entries are pairs of record type and text, and the match needs both.
        return std::any_of(m_fake.journal.begin(), m_fake.journal.end(),
                           [&](const auto& r) { return r.first == type && r.second == text; });
    }

    testsupport::ScriptedUi m_ui;
    testsupport::TempFolder m_folder;
    FakeCore m_fake{m_ui};
    AdminMode m_admin;
    ProcessModuleLauncher m_launcher;
    CoreServices m_core{m_fake, m_fake, m_fake, m_fake, m_admin, m_fake, m_launcher, m_fake, m_fake.forms};
    std::shared_ptr<CashSubsystem> m_cash;
};

TEST_F(TReportTest, OpensOnTheWorkplaceDayAndNeedsADocumentAndAShift)
{
    // The expected day is formatted by the server from the workplace's oper_dt.
    const DbResult day
        = m_fake.main.execute(QStringLiteral("select date_format(oper_dt, '%d.%m.%Y') from workplace where depart = 1 and "
                                             "number = 1"));
    TReport_f window(m_fake.forms, *m_cash, m_fake.main);
    EXPECT_EQ(window.oper_d()->date().toString(QStringLiteral("dd.MM.yyyy")), day.rows.at(0).at(0).value_or(QString()));
    chooseDemoShift(window);
    ASSERT_GE(window.CB_Smena()->count(), 1);
    EXPECT_EQ(window.CB_Smena()->currentText(), QStringLiteral("1"));
    // Create needs both a chosen document radio and a shift; here only the shift is set.
    EXPECT_FALSE(window.BCreate()->isEnabled()); // no document chosen
    window.Radio(3)->setChecked(true);
    EXPECT_TRUE(window.BCreate()->isEnabled());

    // A day without shifts empties the list and disables Create even with a document chosen.
    window.oper_d()->setDate(QDate(2031, 7, 1)); // a day without shifts
    EXPECT_EQ(window.CB_Smena()->count(), 0);
    EXPECT_FALSE(window.BCreate()->isEnabled());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
}

// Another register's shift of the same workplace and day is not listed once the
// register is identified: its documents would hold none of this register's payments.
TEST_F(TReportTest, TheShiftsListedAreTheIdentifiedRegistersOwn)
{
    // A second register's shift 7 on the same workplace and day.
    m_fake.main.execute(QStringLiteral("insert into report_mc12 (cash_id, depart, number, smena_date, smena_number) values "
                                       "(2, 1, 1, '2026-01-12', 7)"));
    // A fresh window each call, since the list is built when the window is made and the date
    // chosen.
    const auto shifts = [&] {
        TReport_f window(m_fake.forms, *m_cash, m_fake.main);
        chooseDemoShift(window);
        QStringList listed;
        for (int i = 0; i < window.CB_Smena()->count(); ++i)
            listed << window.CB_Smena()->itemText(i);
        return listed;
    };
    EXPECT_EQ(QStringList({QStringLiteral("1"), QStringLiteral("7")}), shifts()); // no register: every one's
    // The register is identified only now.
    m_cash->Cash().m_ID = 1;
    EXPECT_EQ(QStringList{QStringLiteral("1")}, shifts());
    // EXPECT failures do not return, so this cleanup still runs when a check fails.
    m_fake.main.execute(QStringLiteral("delete from report_mc12 where cash_id = 2 and smena_number = 7"));
}

TEST_F(TReportTest, DocumentsOfTheDemoShift)
{
    TReport_f window(m_fake.forms, *m_cash, m_fake.main);
    window.show();
    chooseDemoShift(window);
    // Radios 0 to 3 are the four documents. The memo is cleared before each click, so a non-empty
    // memo shows this creation's output.
    for (int document = 0; document < 4; ++document) {
        QTest::mouseClick(window.Radio(document), Qt::LeftButton);
        window.Memo1()->clear();
        QTest::mouseClick(window.BCreate(), Qt::LeftButton);
        const QString shown = window.Memo1()->toPlainText();
        EXPECT_FALSE(shown.isEmpty()) << document;
        // The shift's day reads as every date of the workstation does.
        EXPECT_FALSE(shown.contains(QStringLiteral("2026-01-12"))) << document;
        if (document < 3) { // the MC-12s and the consolidated reference name their day
            EXPECT_TRUE(shown.contains(QStringLiteral("за 12.01.2026"))) << document << shown.toStdString();
        }
    }
}

TEST_F(TReportTest, GroupingIsHeldUntilCreateAndARecreatedListResetsIt)
{
    // Starts code 20 at 0 so that the combo's change to 1 is visible in the table.
    m_fake.main.execute(QStringLiteral("update detail_list set show_expand_nominal = 0 where code = 20"));
    {
        TReport_f window(m_fake.forms, *m_cash, m_fake.main);
        window.show();
        QTableWidget* grid = window.DetailGrid();
        int row = -1;
        // The last row reading "20" wins, and -1 means none was found.
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->item(r, 0)->text() == u"20")
                row = r;
        }
        ASSERT_GE(row, 0);
        qobject_cast<QComboBox*>(grid->cellWidget(row, 2))->setCurrentIndex(1); // "по типу и номиналу"
        const auto stored = [&] {
            return m_fake.main.execute(QStringLiteral("select show_expand_nominal from detail_list where code = 20"))
                .rows.at(0)
                .at(0)
                .value_or(QString());
        };
        // Changing the combo alone writes nothing.
        EXPECT_EQ(stored(), QStringLiteral("0"));
        window.Radio(0)->setChecked(true);
        chooseDemoShift(window);
        ASSERT_TRUE(window.BCreate()->isEnabled());
        QTest::mouseClick(window.BCreate(), Qt::LeftButton);
        // Only Create stores the held grouping.
        EXPECT_EQ(stored(), QStringLiteral("1"));
    }
    // A new pay type taken in: the list is rebuilt, every type by type only.
    m_fake.main.execute(QStringLiteral("replace into paytypes (code, name, short_name, receive) values (97, 'Новая', '', 1)"));
    {
        TReport_f window(m_fake.forms, *m_cash, m_fake.main);
        const DbResult rows = m_fake.main.execute(QStringLiteral("select count(*), sum(show_expand_nominal) from detail_list"));
        const DbResult types
            = m_fake.main.execute(QStringLiteral("select count(*) from paytypes where code is not null and receive>0"));
        // One detail_list row per receivable pay type, and a sum of 0 means every row was reset to
        // "by type".
        EXPECT_EQ(rows.rows[0][0], types.rows[0][0]);
        EXPECT_EQ(rows.rows[0][1].value_or(QString()), QStringLiteral("0"));
        EXPECT_EQ(window.DetailGrid()->rowCount(), rows.rows[0][0].value_or(QString()).toInt());
    }
    // Another window, made after code 97 is deleted, rebuilds detail_list without it.
    m_fake.main.execute(QStringLiteral("delete from paytypes where code = 97"));
    TReport_f restore(m_fake.forms, *m_cash, m_fake.main); // and back in step for the other tests
}

// «Сохранить» writes 1251 with CR LF; a folder that takes no file is told with the
// file and the cause, and no file is claimed.
TEST_F(TReportTest, SavedFileIs1251WithCrLfAndAFailureIsTold)
{
    TReport_f window(m_fake.forms, *m_cash, m_fake.main);
    // Two lines, and the memo holds no trailing newline.
    window.Memo1()->setPlainText(QStringLiteral("Смена 1\nИтого"));
    auto* save = window.findChild<QPushButton*>(QStringLiteral("BSave"));
    ASSERT_NE(save, nullptr);
    // The scripted save dialog answers with this path.
    m_ui.files = {m_folder.filePath(QStringLiteral("report.txt"))};
    QTest::mouseClick(save, Qt::LeftButton);
    // The saved bytes are compared exactly against the expected encoding and line ends.
    EXPECT_EQ(m_folder.read(QStringLiteral("report.txt")).toHex(' '),
              QByteArray("d1 ec e5 ed e0 20 31 0d 0a c8 f2 ee e3 ee 0d 0a"));
    EXPECT_EQ(m_ui.lines.filter(QStringLiteral("error\t")), QStringList());

    // The subfolder does not exist, so opening the file fails with ENOENT.
    const QString missing = m_folder.filePath(QStringLiteral("missing/report.txt"));
    m_ui.files = {missing};
    m_ui.lines.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    // The error names the path and the system's text for the failure.
    EXPECT_EQ(m_ui.lines.filter(QStringLiteral("error\t")),
              QStringList{QStringLiteral("error\tОшибка!!!\tНе удалось сохранить отчет в файл \"%1\": %2")
                              .arg(missing, platform::systemErrorText(ENOENT))});
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(TReportTest, PrintingRawAndOnPages)
{
    // printer_type 0 makes printing take the Raw entry of the ini.
    m_fake.main.execute(QStringLiteral("update workplace set printer_type = 0 where depart = 1 and number = 1"));
    const QString raw = m_folder.filePath(QStringLiteral("printer.prn"));
    // With the "file:" prefix the raw output goes into an ordinary file.
    printers("Raw=file:" + raw.toUtf8() + "\r\n");
    TReport_f window(m_fake.forms, *m_cash, m_fake.main);
    window.Memo1()->setPlainText(QStringLiteral("Я"));
    auto* print = window.findChild<QPushButton*>(QStringLiteral("BPrint"));
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print, Qt::LeftButton);
    // The exact bytes written for the one-letter memo.
    EXPECT_EQ(m_folder.read(QStringLiteral("printer.prn")).toHex(' '), QByteArray("1b 40 1b 78 00 1b 12 1b 47 9f"));
    EXPECT_TRUE(journalled(kRecordMessage, kReportPrinted));

    // Without the prefix the same path is opened as a device, and the print fails.
    printers("Raw=" + m_folder.filePath(QStringLiteral("printer.prn")).toUtf8() + "\r\n"); // a file, not a device
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_TRUE(m_ui.lines.join(u'\n').contains(QStringLiteral("Неудачная попытка печати отчета")));
    EXPECT_TRUE(journalled(kRecordError, kReportPrintFailed));

    // Cleared so that the next check sees only the next click's messages.
    m_ui.lines.clear();
    // printer_type 1 with an index no printer has.
    m_fake.main.execute(QStringLiteral("update workplace set printer_type = 1, printer_index = 100000 where depart = 1 "
                                       "and number = 1"));
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_TRUE(m_ui.lines.join(u'\n').contains(QStringLiteral("Ошибка идентификации принтера")));

    // With a PdfFile entry the paged print lands in a PDF, even with printer_index still 100000.
    printers("PdfFile=" + m_folder.filePath(QStringLiteral("report.pdf")).toUtf8() + "\r\n");
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_TRUE(m_folder.read(QStringLiteral("report.pdf")).startsWith("%PDF"));
}

} // namespace
} // namespace workstation
