#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include "platform/codepage.h"
#include "testsupport/hostilefiles.h"
#include "workstation/core/journal/journalline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace workstation;
using workstation::test::TlgExchangeTest;

namespace {

QByteArray cp1251(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

TEST_F(TlgExchangeTest, AReceivedFileBecomesOneIncomingRowAndItsArcName)
{
    m_exchange->AllowScanIn();
    const QByteArray bytes = cp1251(QStringLiteral("045 ТЕКСТ\r\nВТОРАЯ\r\n")) + QByteArray("\0\x98", 2);
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q123.045"), bytes));
    m_host.op.name = QStringLiteral("О'Нил \\ Анна");
    const int id = m_exchange->ScanInTlgFiles();
    ASSERT_GT(id, 0);
    EXPECT_EQ("1|1|1|1|45|0|7|2026-12-13 08:00:00|О'Нил \\ Анна|0",
              value(QStringLiteral("select concat_ws('|',tws,os,direct,status,DAY_NUMBER,CATEGORY,OPER_ID,OPER_DT,OPERNAME,"
                                   "OUT_NUMBER) from tlg where id=%1")
                        .arg(id)));
    EXPECT_EQ(QString::fromLatin1(bytes.toHex().toUpper()),
              value(QStringLiteral("select hex(text) from tlg where id=%1").arg(id)));
    EXPECT_EQ(bytes, testsupport::readFile(in("1213/ARC1213q123.045")));
    EXPECT_FALSE(QFile::exists(in("1213/1213q123.045")));
    EXPECT_EQ(QStringList{"ВХОД ТЛГ сут.N=123 исх.N=045"}, m_host.status);
    EXPECT_EQ(0, m_exchange->ScanInTlgFiles());
    EXPECT_EQ("1", value("select count(*) from tlg"));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
}

TEST_F(TlgExchangeTest, NoScanBeforeTheStartUpQuestionAndOtherNamesAreSkippedSilently)
{
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q001.001"), "TEXT"));
    EXPECT_EQ(0, m_exchange->ScanInTlgFiles());
    ASSERT_TRUE(QFile::remove(in("1213/1213q001.001")));
    m_exchange->AllowScanIn();
    const char* skipped[] = {"1213q124.046.rcv", "1213q124.tlg", "1213c001.SSS",    "1213u.047",    "1213q125",
                             "1213q 26.048",     "1213q127.0x9", "arc1213q128.049", ".1213q129.050"};
    for (const char* name : skipped)
        ASSERT_TRUE(testsupport::writeFile(in(QStringLiteral("1213/") + QString::fromLatin1(name)), "TEXT"));
    // Neither a link nor a FIFO is read; the FIFO would block a reader.
    ASSERT_TRUE(testsupport::writeFile(m_dir.filePath("elsewhere.txt"), "TEXT"));
    ASSERT_EQ(0,
              ::symlink(QFile::encodeName(m_dir.filePath("elsewhere.txt")).constData(),
                        QFile::encodeName(in("1213/1213q130.051")).constData()));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(in("1213/1213q131.052")).constData(), 0600));
    EXPECT_EQ(0, m_exchange->ScanInTlgFiles());
    EXPECT_EQ("0", value("select count(*) from tlg"));
    EXPECT_EQ(11, QDir(in("1213")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
}

// Incoming names that are no UTF-8 and differ only in those bytes each get a
// line of the daily journal that gives their bytes back.
TEST_F(TlgExchangeTest, TheJournalGivesBackTheBytesOfAnIncomingNameThatIsNotUtf8)
{
    m_exchange->AllowScanIn();
    QDir().mkpath(in("1213"));
    const QList<QByteArray> names = {"1213q\xff"
                                     "01.001",
                                     "1213q\xfe"
                                     "01.001"};
    for (const QByteArray& name : names) {
        const QByteArray path = QFile::encodeName(in("1213/")) + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(0, m_exchange->ScanInTlgFiles());
    QList<QByteArray> written;
    for (const QString& line : m_journal.lines)
        written << formatJournalLine(line.section(u' ', 0, 0).toInt(), QStringLiteral("2026-12-13 08:00:00.000"),
                                     QStringLiteral("2026-12-13 08:00:00.000"), line.section(u' ', 1))
                       .bytes();
    for (const QByteArray& shown : {QByteArray("1213q\\xff01.001' "), QByteArray("1213q\\xfe01.001' ")}) {
        SCOPED_TRACE(shown.toStdString());
        EXPECT_EQ(std::count_if(written.begin(), written.end(), [&](const QByteArray& line) { return line.contains(shown); }), 1)
            << QByteArrayList(written).join('|').toStdString();
    }
}

// What is no regular file in the incoming folder is passed over with one journal
// line, never read; a huge file is set aside once. A received telegram whose ARC
// name is taken by such an entry is stored and kept under its claimed name: the
// entry, and a file a link points at, stay as they were and are never copied.
TEST_F(TlgExchangeTest, EntriesOfAnotherKindAreNeverReadNorAppendedTo)
{
    m_exchange->AllowScanIn();
    ASSERT_TRUE(testsupport::writeFile(m_dir.filePath("secret"), "SECRET"));
    int row = 0;
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Empty || kind == testsupport::HostileFile::Folder)
            continue; // a telegram of no text, a folder scanned into
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        ++row;
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        m_journal.lines.clear();
        m_ui.lines.clear();
        const QString hostile = in(QStringLiteral("1213/1213q14%1.060").arg(row));
        const QString arc = in(QStringLiteral("1213/ARC1213q15%1.061").arg(row));
        const QString good = in(QStringLiteral("1213/1213q15%1.061").arg(row));
        QDir().mkpath(in("1213"));
        ASSERT_TRUE(testsupport::makeHostileFile(hostile, kind, m_dir.filePath("secret")));
        ASSERT_TRUE(testsupport::makeHostileFile(arc, kind, m_dir.filePath("secret")));
        const QByteArray hostileBefore = testsupport::entryFingerprint(hostile);
        const QByteArray arcBefore = testsupport::entryFingerprint(arc);
        ASSERT_TRUE(testsupport::writeFile(good, "GOOD"));

        for (int scan = 0; scan < 3; ++scan)
            m_exchange->ScanInTlgFiles();
        EXPECT_EQ("474F4F44", value("select group_concat(hex(text)) from tlg"));
        EXPECT_EQ(testsupport::entryFingerprint(arc), arcBefore);
        EXPECT_EQ(testsupport::readFile(QFileInfo(good).path() + "/.1213q15" + QString::number(row) + ".061.import"), "GOOD");
        const bool huge = kind == testsupport::HostileFile::Huge;
        EXPECT_EQ(testsupport::entryFingerprint(huge ? hostile + ".brk" : hostile), hostileBefore);
        // The entry and the ARC name each told once, however many scans.
        if (huge) {
            EXPECT_EQ(m_journal.lines.filter(QStringLiteral("больше 64 КБ и не принят")).size(), 1);
        } else {
            EXPECT_EQ(m_journal.lines.filter(QStringLiteral("' пропущен: это ")).size(), 2)
                << m_journal.lines.join('\n').toStdString();
        }
        EXPECT_EQ(m_ui.lines.filter("не удалось дописать его к файлу").size(), 1) << m_ui.lines.join('\n').toStdString();
        QFile::remove(QFileInfo(good).path() + "/.1213q15" + QString::number(row) + ".061.import");
    }
    for (const QFileInfo& file : QDir(in("1213")).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (file.size() < 1024) {
            EXPECT_NE(testsupport::readFile(file.filePath()), "SECRET") << file.fileName().toStdString();
        }
    }
    EXPECT_EQ("SECRET", testsupport::readFile(m_dir.filePath("secret")));
}

TEST_F(TlgExchangeTest, AFileWhoseArcNameIsTakenIsAppendedToIt)
{
    m_exchange->AllowScanIn();
    ASSERT_TRUE(testsupport::writeFile(in("1213/ARC1213q125.048"), "OLD 1\nOLD 2\r\n"));
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q125.048"), "NEW\r\nTEXT"));
    EXPECT_GT(m_exchange->ScanInTlgFiles(), 0);
    EXPECT_EQ("OLD 1\r\nOLD 2\r\nNEW\r\nTEXT\r\n", testsupport::readFile(in("1213/ARC1213q125.048")));
    EXPECT_EQ(QStringList{"ARC1213q125.048"}, QDir(in("1213")).entryList(QDir::Files | QDir::Hidden));
    EXPECT_EQ("4E45570D0A54455854", value("select hex(text) from tlg"));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains("будет дописан к"));

    // An append the disk refuses leaves the archive as it was and keeps the
    // claimed file, told with the archive's name and the cause.
    m_ui.lines.clear();
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q125.048"), "AGAIN"));
    {
        const testsupport::FileSizeLimit full(0);
        EXPECT_GT(m_exchange->ScanInTlgFiles(), 0);
    }
    EXPECT_EQ("OLD 1\r\nOLD 2\r\nNEW\r\nTEXT\r\n", testsupport::readFile(in("1213/ARC1213q125.048")));
    EXPECT_EQ(QByteArray("AGAIN"), testsupport::readFile(in("1213/.1213q125.048.import")));
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[1].endsWith(QStringLiteral("' оставлен: не удалось дописать его к файлу \"")
                                       + in("1213/ARC1213q125.048") + QStringLiteral("\": ")
                                       + QString::fromLocal8Bit(std::strerror(EFBIG))))
        << m_ui.lines[1].toStdString();

    // The claim's name is taken by the file kept: the next one of that name is
    // left where it is, never moved over it.
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q125.048"), "THIRD"));
    EXPECT_EQ(m_exchange->ScanInTlgFiles(), 0);
    EXPECT_EQ(QByteArray("AGAIN"), testsupport::readFile(in("1213/.1213q125.048.import")));
    EXPECT_EQ(QByteArray("THIRD"), testsupport::readFile(in("1213/1213q125.048")));
    ASSERT_EQ(3, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[2].endsWith(QString::fromLocal8Bit(std::strerror(EEXIST)))) << m_ui.lines[2].toStdString();
}

// A run killed between its claim of a received file and its row (a locked table,
// a kill -9), or between the row and the ARC name: the next run's first scan
// finishes the claim, so the telegram reaches the list once.
TEST_F(TlgExchangeTest, AClaimAKilledRunLeftIsImportedOnceAtTheNextStart)
{
    const QByteArray bytes = cp1251(QStringLiteral("077 ТЕКСТ\r\n"));
    const struct {
        const char* name;
        bool rowWritten;
    } cases[] = {
        {"killed before its row", false},
        {"killed after its row", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        QDir(in("1217")).removeRecursively();
        m_journal.lines.clear();
        m_clock.set(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        ASSERT_TRUE(testsupport::writeFile(in("1217/1217u777.077"), bytes));
        if (c.rowWritten) {
            m_exchange->AllowScanIn();
            ASSERT_GT(m_exchange->ScanInTlgFiles(), 0);
            // What the kill left: the row, and the file still under its claim.
            ASSERT_TRUE(QFile::rename(in("1217/ARC1217u777.077"), in("1217/.1217u777.077.import")));
        } else {
            ASSERT_TRUE(QFile::rename(in("1217/1217u777.077"), in("1217/.1217u777.077.import")));
        }
        // The next run.
        const TlgExchangeConfig config = m_exchange->Config();
        m_exchange.emplace(m_main, m_tlg, m_journal, m_host, m_clock, m_ui);
        m_exchange->SetConfig(config);
        m_exchange->AllowScanIn();
        m_exchange->ScanInTlgFiles();
        m_exchange->ScanInTlgFiles();
        EXPECT_EQ("1", value("select count(*) from tlg"));
        EXPECT_EQ(QString::fromLatin1(bytes.toHex().toUpper()),
                  value("select hex(text) from tlg where direct = 1 and DAY_NUMBER = 77"));
        EXPECT_EQ(QStringList{"ARC1217u777.077"}, QDir(in("1217")).entryList(QDir::Files | QDir::Hidden));
        EXPECT_EQ(bytes, testsupport::readFile(in("1217/ARC1217u777.077")));
        EXPECT_EQ(m_journal.lines.filter(QStringLiteral("взятая до останова")).size(), 1)
            << m_journal.lines.join('\n').toStdString();
        EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
    }
}

// The centre's repetition of a telegram already taken (the same name, channel
// number and text) is neither a second row nor appended to the archive: it is
// journalled and goes. Another text under a taken name is a telegram of its own.
TEST_F(TlgExchangeTest, TheSameTelegramReceivedTwiceIsOneRow)
{
    m_exchange->AllowScanIn();
    const QByteArray bytes = cp1251(QStringLiteral("045 ТЕКСТ\r\n"));
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q123.045"), bytes));
    ASSERT_GT(m_exchange->ScanInTlgFiles(), 0);
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q123.045"), bytes));
    EXPECT_EQ(0, m_exchange->ScanInTlgFiles());
    EXPECT_EQ("1", value("select count(*) from tlg"));
    EXPECT_EQ(QStringList{"ARC1213q123.045"}, QDir(in("1213")).entryList(QDir::Files | QDir::Hidden));
    EXPECT_EQ(bytes, testsupport::readFile(in("1213/ARC1213q123.045")));
    EXPECT_EQ(m_journal.lines.filter(QStringLiteral("Повтор вх. телеграммы '") + in("1213/1213q123.045")).size(), 1)
        << m_journal.lines.join('\n').toStdString();
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();

    // The same text in another case is another text.
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q123.045"), cp1251(QStringLiteral("045 текст\r\n"))));
    EXPECT_GT(m_exchange->ScanInTlgFiles(), 0);
    EXPECT_EQ("2", value("select count(*) from tlg"));
}

// A channel number is the day's: the same number and text a day later is a
// telegram of its own (a daily service text), never dropped as a repetition.
TEST_F(TlgExchangeTest, TheSameNumberAndTextOnAnotherDayIsAnotherTelegram)
{
    // The rows and the files carry the real time; the program's clock goes with them.
    m_clock.set(QDateTime::currentDateTime());
    m_exchange->AllowScanIn();
    const QString day = m_exchange->DayFolderName();
    const QByteArray bytes = cp1251(QStringLiteral("001 ПРОВЕРКА СВЯЗИ\r\n"));
    ASSERT_TRUE(testsupport::writeFile(in(day + u'/' + day + QStringLiteral("q001.001")), bytes));
    ASSERT_GT(m_exchange->ScanInTlgFiles(), 0);
    // That row taken the day before.
    ASSERT_TRUE(s_db->exec("UPDATE tlg SET DATETIME = DATETIME - INTERVAL 26 HOUR", "tlgdb"));
    ASSERT_TRUE(testsupport::writeFile(in(day + u'/' + day + QStringLiteral("q002.001")), bytes));
    EXPECT_GT(m_exchange->ScanInTlgFiles(), 0);
    EXPECT_EQ("2", value("select count(*) from tlg"));
    EXPECT_TRUE(m_journal.lines.filter(QStringLiteral("Повтор вх. телеграммы")).isEmpty())
        << m_journal.lines.join('\n').toStdString();
}

TEST_F(TlgExchangeTest, AFailedInsertLeavesTheFileForTheNextScanAndNeverGivesTwoRows)
{
    m_exchange->AllowScanIn();
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q126.049"), "TEXT"));
    TlgExchangeConfig c = m_exchange->Config();
    c.tlgDatabase = QStringLiteral("no_such_tlgdb");
    m_exchange->SetConfig(c);
    EXPECT_EQ(0, m_exchange->ScanInTlgFiles());
    EXPECT_EQ(QStringList{"1213q126.049"}, QDir(in("1213")).entryList(QDir::Files | QDir::Hidden));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].endsWith("!!! Ошибка обновления БД телеграмм !!!\\n сут. номер=126 исх.номер=049"))
        << m_ui.lines[0].toStdString();

    c.tlgDatabase = QStringLiteral("tlgdb");
    m_exchange->SetConfig(c);
    EXPECT_GT(m_exchange->ScanInTlgFiles(), 0);
    EXPECT_EQ(0, m_exchange->ScanInTlgFiles());
    EXPECT_EQ("1", value("select count(*) from tlg"));
}

TEST_F(TlgExchangeTest, ReceivedTextsOfOtherShapes)
{
    m_exchange->AllowScanIn();
    QByteArray utf16("\xFF\xFE", 2);
    const QString unicode = QStringLiteral("ТЕСТ 1");
    utf16.append(reinterpret_cast<const char*>(unicode.utf16()), unicode.size() * 2);
    ASSERT_TRUE(testsupport::writeFile(in("1213/1213q140.060"), utf16));
    ASSERT_TRUE(testsupport::writeFile(in("1213/a/1213q141.061"), QByteArray()));
    ASSERT_TRUE(testsupport::writeFile(in("1213/b/1213q142.062"), QByteArray(70000, 'A')));
    // One file of the folder per scan; the subfolders' files come with the next.
    m_exchange->ScanInTlgFiles();
    m_exchange->ScanInTlgFiles();
    EXPECT_EQ(QStringLiteral("60:%1|61:").arg(QString::fromLatin1(cp1251(unicode).toHex().toUpper())),
              value("select group_concat(concat(DAY_NUMBER,':',hex(text)) order by DAY_NUMBER separator '|') from tlg"));
    // Too large for a telegram: set aside as the link program marks what it cannot
    // take, told and journalled once; the next checks pass it by.
    ASSERT_EQ(1, m_ui.lines.size());
    const QString aside = in("1213/b/1213q142.062.brk");
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("больше 64 КБ и не принят: отложен как '") + aside))
        << m_ui.lines[0].toStdString();
    EXPECT_FALSE(QFile::exists(in("1213/b/1213q142.062")));
    EXPECT_EQ(QByteArray(70000, 'A'), testsupport::readFile(aside));
    for (int tick = 0; tick < 3; ++tick)
        m_exchange->ScanInTlgFiles();
    EXPECT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_EQ(1, m_journal.lines.filter(QStringLiteral("больше 64 КБ")).size()) << m_journal.lines.join('\n').toStdString();
}

// A day folder someone made a link to a folder elsewhere is never entered: nothing
// there is imported, claimed or renamed, and the link is told once.
TEST_F(TlgExchangeTest, ADayFolderThatIsALinkIsNeverEntered)
{
    m_exchange->AllowScanIn();
    const QString elsewhere = m_dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere) && QDir().mkpath(in(QString())));
    ASSERT_TRUE(testsupport::writeFile(elsewhere + "/1213q125.048", "TEXT"));
    QDir(in("1213")).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, in("1213")));
    for (int scan = 0; scan < 2; ++scan)
        EXPECT_EQ(m_exchange->ScanInTlgFiles(), 0);
    EXPECT_EQ("0", value("select count(*) from tlg"));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"1213q125.048"});
    EXPECT_EQ(m_journal.lines.filter(QStringLiteral("' пропущен: это символическая ссылка")).size(), 1)
        << m_journal.lines.join('\n').toStdString();
}

} // namespace
