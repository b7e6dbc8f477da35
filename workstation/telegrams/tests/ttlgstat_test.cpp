/*
 * Checks the telegraph statistics window over the exchange fixture's databases. open() builds a
 * TTlgStat from TlgStatServices with a chosen printer type and main database, and the tests press
 * its buttons by object name. The sheet is built into the shared ReportText and shown in Memo1. It
 * is printed either raw to a file port or as pages to a PDF file, both paths set in the
 * winzelk.ini that SetUp writes.
 */
#include "workstation/telegrams/widgets/ttlgstat.h"

#include "platform/codepage.h"
#include "workstation/core/services/reporttext.h"
#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QDateEdit>
#include <QPlainTextEdit>

namespace workstation::test {
namespace {

class TTlgStatTest : public TlgExchangeTest {
protected:
    void SetUp() override
    {
        TlgExchangeTest::SetUp();
        // A skipped base setup leaves no folder to write into.
        if (IsSkipped())
            return;
        // The raw port is a file named prn and the page printer writes stat.pdf, both in the test
        // folder.
        const QByteArray ini = "[PRINTER]\r\nRaw=file:" + m_dir.filePath(QStringLiteral("prn")).toUtf8()
            + "\r\nPdfFile=" + m_dir.filePath(QStringLiteral("stat.pdf")).toUtf8() + "\r\n";
        ASSERT_TRUE(testsupport::writeFile(m_dir.filePath(QStringLiteral("winzelk.ini")), ini));
    }

    std::unique_ptr<TTlgStat> open(int printerType, const QString& mainDatabase = QStringLiteral("winzelk"))
    {
        // The operator name, printer type and last callback are fixed lambdas, so only the printer
        // type and the database vary between tests.
        TlgStatServices s{m_tlg,
                          m_report,
                          mainDatabase,
                          1,
                          1,
                          m_dir.filePath(QStringLiteral("winzelk.ini")),
                          [] { return QStringLiteral("Иванова"); },
                          [printerType] { return printerType; },
                          [] { return 1; }};
        return std::make_unique<TTlgStat>(m_forms, std::move(s), nullptr);
    }

    void setReport(const QString& text)
    {
        m_report.Clear();
        m_report.Append(text);
    }

    FormServices m_forms{*m_ui};
    ReportText m_report;
};

TEST_F(TTlgStatTest, BuildsTodaysSheetAndPrintsTheSameRawBytesTwice)
{
    // A sheet left over from before, to show that opening the window clears it.
    setReport(QStringLiteral("a sheet of before"));
    auto form = open(0);
    EXPECT_EQ(QStringLiteral("Статистика телеграфа"), form->windowTitle());
    EXPECT_TRUE(m_report.IsEmpty());
    EXPECT_EQ(QDate::currentDate(), form->stat_begin()->date());
    EXPECT_EQ(QDate::currentDate(), form->stat_end()->date());
    EXPECT_TRUE(form->Memo1()->isReadOnly());
    const QStringList clipped = testsupport::checkWindow(*form, QStringLiteral("ttlgstat"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();

    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtnOk")));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(m_report.Text().contains(QStringLiteral("\r\nНачало периода ................. ") + today));
    // The memo shows the sheet with its CRLF line ends turned into LF.
    EXPECT_EQ(QString(m_report.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), form->Memo1()->toPlainText());

    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtnPrint")));
    const QByteArray first = m_dir.read(QStringLiteral("prn"));
    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtnPrint")));
    // A second print rewrites the same bytes into prn rather than adding to them.
    EXPECT_EQ(first, m_dir.read(QStringLiteral("prn")));
    QByteArray sheet = platform::fromUnicode(m_report.Text(), platform::CodePage::Cp866);
    // The raw bytes are a fixed escape prefix followed by the sheet in code page 866.
    EXPECT_EQ(QByteArray::fromHex("1b401b78001b121b47") + sheet, first);
}

TEST_F(TTlgStatTest, PrintsPagesOnTheWindowsPrinter)
{
    // Printer type 1 sends the sheet as pages to the PDF file.
    auto form = open(1);
    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtnOk")));
    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtnPrint")));
    EXPECT_TRUE(m_dir.read(QStringLiteral("stat.pdf")).startsWith("%PDF"));
}

TEST_F(TTlgStatTest, AFailingStatementShowsItsErrorAndKeepsTheSheet)
{
    // A missing main database makes the statistics statement fail.
    auto form = open(0, QStringLiteral("no_such_database"));
    setReport(QStringLiteral("kept"));
    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtnOk")));
    // The failed build leaves the report text untouched and shows nothing in the memo.
    EXPECT_EQ(QStringLiteral("kept"), m_report.Text());
    EXPECT_TRUE(form->Memo1()->toPlainText().isEmpty());
    // Exactly one error line is shown, and it names the failing database.
    ASSERT_EQ(1, m_ui->lines.size());
    EXPECT_TRUE(m_ui->lines.first().contains(QStringLiteral("Ошибка формирования статистики телеграфа:")));
    EXPECT_TRUE(m_ui->lines.first().contains(QStringLiteral("no_such_database"))) << m_ui->lines.first().toStdString();
}

} // namespace
} // namespace workstation::test
