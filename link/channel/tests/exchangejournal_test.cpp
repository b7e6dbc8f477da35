#include "link/channel/exchangejournal.h"
#include "platform/files.h"

#include "link/channel/linetext.h"
#include "platform/clock.h"
#include "testsupport/codepage.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/manualclock.h"
#include "testsupport/otheraccount.h"
#include "testsupport/scriptedui.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using testsupport::cp866;
using testsupport::readFile;
using testsupport::writeFile;

using vorlink::TProtocol;

class FakeView final : public vorlink::JournalView {
public:
    void LinesAdded() override { ++linesAdded; }
    void RepaintLastLine() override { ++lastLineRepaints; }
    void ScrollToEnd() override {}
    void Refresh() override {}
    int linesAdded = 0;
    int lastLineRepaints = 0;
};

// Every journal lives in a temporary current folder, as the program's own folder.
class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }

    testsupport::TempCurrentFolder m_dir;
    testsupport::ManualClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7))};
    testsupport::ScriptedUi m_ui;
};

TEST_F(ProtocolTest, ReceivedAndSentTextInTheDayFile)
{
    TProtocol journal;
    ASSERT_TRUE(journal.SetFolder(QStringLiteral("prt\\"), m_ui));
    journal.SetFile(QStringLiteral("1213.prt"));
    journal.AddOem("AB\r\nCD", vorlink::kJournalReceived);
    journal.AddOem("EF", vorlink::kJournalReceived);
    journal.AddOem("XY", vorlink::kJournalSent);
    EXPECT_EQ(readFile(path("prt/1213.prt")),
              QByteArray("\x01"
                         "AB<>\r\n"
                         "\x01"
                         "CDEF\x02XY\r\n"));
}

// Whatever an entry quotes (a file name, an exception's text) and whatever the
// centre sends, each journal line is the program's: control characters show as
// escapes, and only the line breaks of the telegraph line end a line of line text.
TEST_F(ProtocolTest, OutsideTextNeverMakesALineOfItsOwn)
{
    TProtocol journal;
    journal.SetTimeStamp(QStringLiteral("10:00:00"));
    ASSERT_TRUE(journal.SetFolder(path("prt/"), m_ui));
    journal.SetFile(QStringLiteral("1213.prt"));
    const QString forged = QStringLiteral("\n00:00:00 ТЛГ ПЕРЕДАНА ПОДДЕЛКА");
    journal.AddText(QStringLiteral("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: out/zz\r") + forged + QStringLiteral("\x1b[2J\t\\x"),
                    vorlink::kJournalError);
    journal.AddOem(cp866(QStringLiteral("ЦКС: \x03") + forged), vorlink::kJournalInfo);
    // Kind bytes, NUL and ESC from the line; its CR, LF and answer-back call are its own.
    journal.AddOem(QByteArray("AB\x03"
                              "00:00:00 X\0\x1b\x05\r\nCD\x01",
                              21),
                   vorlink::kJournalReceived);
    journal.AddText(QStringLiteral("Работа завершена по ошибке:E ") + forged, vorlink::kJournalFatal);

    const QByteArray tail = cp866(QStringLiteral("\\n00:00:00 ТЛГ ПЕРЕДАНА ПОДДЕЛКА"));
    const QList<QByteArray> expected = {
        "\x04"
        "10:00:00 "
            + cp866(QStringLiteral("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: out/zz\\r")) + tail + "\\x1b[2J\\t\\\\x",
        "\x03"
        "10:00:00 "
            + cp866(QStringLiteral("ЦКС: \\x03")) + tail,
        "\x01"
        "AB\\x0300:00:00 X\\0\\x1b\x05<>",
        "\x01"
        "CD\\x01\x05"
            + cp866(QStringLiteral("Работа завершена по ошибке:E ")) + tail,
    };
    EXPECT_EQ(journal.CurrentLines(), expected);
    EXPECT_EQ(TProtocol::SplitLines(readFile(path("prt/1213.prt"))), expected);
}

// A name holding what code page 866 has no place for (a line separator, a
// direction override, a byte that is no UTF-8, a letter of another script) shows
// that character's escape in the day file and on the page, never a '?' that reads
// like one the name holds; each name reads back one way.
TEST_F(ProtocolTest, CharactersWithoutAPlaceInTheCodePageShowAsEscapes)
{
    TProtocol journal;
    journal.SetTimeStamp(QStringLiteral("10:00:00"));
    ASSERT_TRUE(journal.SetFolder(path("prt/"), m_ui));
    journal.SetFile(QStringLiteral("1213.prt"));
    const struct {
        QString name;
        QByteArray shown;
    } cases[] = {
        {QStringLiteral("sep\u2028x"), "sep\\u2028x"},
        {QStringLiteral("rlo\u202Ex"), "rlo\\u202ex"},
        {QFile::decodeName("bad\xFFx"), "bad\\ufffdx"},
        {QStringLiteral("q?x"), "q?x"},
        {QStringLiteral("lit\\u2028x"), "lit\\\\u2028x"},
        {QStringLiteral("end\\\u2028"), "end\\\\\\u2028"},
        {QStringLiteral("\u00AB\u6F22\u00BB"), "\\u00ab\\u6f22\\u00bb"},
        {platform::fileNameText("bad\xFFx"), "bad\\xffx"},
        {QStringLiteral("Ёж№\u00A0░"), cp866(QStringLiteral("Ёж№\u00A0░"))},
    };
    QList<QByteArray> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        journal.AddText(QStringLiteral("ФАЙЛ ПРОПУЩЕН: out/") + c.name, vorlink::kJournalError);
        expected << "\x04"
                    "10:00:00 "
                + cp866(QStringLiteral("ФАЙЛ ПРОПУЩЕН: out/")) + c.shown;
        EXPECT_EQ(journal.CurrentLines().at(journal.CurrentLines().size() - 2), expected.last());
    }
    expected << QByteArray();
    EXPECT_EQ(journal.CurrentLines(), expected);
    EXPECT_EQ(TProtocol::SplitLines(readFile(path("prt/1213.prt"))), expected);
}

// The day file is continued in place, piece by piece, and always reads as the
// lines in memory; it is written whole only when it must be.
TEST_F(ProtocolTest, DayFileGrowsInPlaceAndAlwaysMatchesTheLines)
{
    TProtocol journal;
    journal.SetTimeStamp(QStringLiteral("10:00:00"));
    ASSERT_TRUE(journal.SetFolder(path("prt/"), m_ui));
    journal.SetFile(QStringLiteral("1213.prt"));
    const QString file = path("prt/1213.prt");
    const auto inode = [&file] {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    journal.AddOem("AB", vorlink::kJournalReceived);
    const ino_t first = inode();
    const struct {
        const char* name;
        std::function<void()> step;
        bool inPlace;
    } steps[] = {
        {"running line grows", [&] { journal.AddOem("CD", vorlink::kJournalReceived); }, true},
        {"direction changes", [&] { journal.AddOem("XY\r\n", vorlink::kJournalSent); }, true},
        {"entry", [&] { journal.AddText(QStringLiteral("СОСТОЯНИЕ: РБ"), vorlink::kJournalInfo); }, true},
        {"text after an entry", [&] { journal.AddOem("EF\nGH", vorlink::kJournalReceived); }, true},
        {"wrapped text",
         [&] {
             journal.SetWrapWidth(TProtocol::kWrapWidth);
             journal.AddOem(QByteArray(150, 'w'), vorlink::kJournalReceived);
         },
         true},
        // A narrower width cuts text the file already holds.
        {"width changed mid-line",
         [&] {
             journal.SetWrapWidth(0);
             journal.AddOem(QByteArray(100, 'n'), vorlink::kJournalReceived);
             journal.SetWrapWidth(TProtocol::kWrapWidth);
             journal.AddOem("N", vorlink::kJournalReceived);
         },
         false},
        {"file cut short behind our back",
         [&] {
             QFile(file).resize(10);
             journal.AddOem("IJ", vorlink::kJournalReceived);
         },
         false},
        {"file removed behind our back",
         [&] {
             QFile::remove(file);
             journal.AddOem("KL", vorlink::kJournalReceived);
         },
         false},
    };
    ino_t before = first;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.step();
        EXPECT_EQ(readFile(file), TProtocol::JoinLines(journal.CurrentLines()));
        if (step.inPlace) {
            EXPECT_EQ(inode(), before);
        }
        before = inode();
    }
    EXPECT_EQ(journal.WriteErrorCount(), 0);
}

TEST_F(ProtocolTest, EntriesTakeLinesOfTheirOwnWithTheTimeStamp)
{
    TProtocol journal;
    journal.SetTimeStamp(m_clock.now());
    journal.AddOem("AB", vorlink::kJournalReceived);
    journal.AddText(QStringLiteral("Старт"), vorlink::kJournalInfo);
    journal.AddText(QStringLiteral("Сбой"), vorlink::kJournalError);
    journal.AddOem("CD", vorlink::kJournalReceived);

    const QList<QByteArray> expected = {
        "\x01"
        "AB",
        "\x03"
        "09:05:07 "
            + cp866("Старт"),
        "\x04"
        "09:05:07 "
            + cp866("Сбой"),
        "\x01"
        "CD",
    };
    EXPECT_EQ(journal.CurrentLines(), expected);
    // Until the working day is set, everything goes to startup.prt here.
    EXPECT_EQ(readFile(path("startup.prt")), TProtocol::JoinLines(expected));
}

TEST_F(ProtocolTest, StartupFileOfTheLastRunIsDeleted)
{
    ASSERT_TRUE(writeFile(path("startup.prt"), "old run\r\n"));
    TProtocol journal;
    EXPECT_FALSE(QFile::exists(path("startup.prt")));
}

// Only a file is deleted there: a link, a FIFO, a device or a folder under the
// name stays as it was, through the run's saves too.
TEST_F(ProtocolTest, WhatIsNoFileAtTheStartupNameStays)
{
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Huge || kind == testsupport::HostileFile::Empty)
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry entry(path("startup.prt"), kind);
        if (!entry.made() && kind == testsupport::HostileFile::Device)
            continue; // mknod needs root
        ASSERT_TRUE(entry.made());
        {
            TProtocol journal;
            journal.AddText(QStringLiteral("Start"), kJournalInfo);
        } // saved as it ends
        EXPECT_EQ(entry.changes(), QString());
    }
}

TEST_F(ProtocolTest, WrapsAt69PrintableCharacters)
{
    TProtocol journal;
    journal.SetWrapWidth(TProtocol::kWrapWidth);
    // 100 printable characters with markers among them that take no room.
    QByteArray text;
    for (int i = 0; i < 100; ++i) {
        text.append(char('A' + i % 26));
        if (i == 10)
            text.append("|#&");
        if (i == 20)
            text.append("<");
    }
    journal.AddOem(text, vorlink::kJournalReceived);
    const QList<QByteArray>& lines = journal.CurrentLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "\x01" + text.left(69 + 4));
    EXPECT_EQ(lines[1], "\x01" + text.mid(69 + 4));
    EXPECT_EQ(vorlink::StripAllMarkers(lines[1]).size(), 1 + 31);
}

TEST_F(ProtocolTest, WindowTextIsCutBeforeConversion)
{
    TProtocol journal;
    journal.AddText(QString(3000, u'Я'), vorlink::kJournalInfo);
    EXPECT_EQ(journal.CurrentLines()[0], "\x03 " + QByteArray(2046, '\x9F'));
}

TEST_F(ProtocolTest, FailingWriteReportsOnceAndRecovers)
{
    TProtocol journal;
    FakeView view;
    journal.SetView(&view);
    QStringList errorWindow;
    journal.SetErrorWindow([&](const QString& text) { errorWindow << text; });
    journal.SetTimeStamp(QStringLiteral("10:00:00"));
    ASSERT_TRUE(journal.SetFolder(path("prt/"), m_ui));
    journal.SetFile(QStringLiteral("1213.prt"));

    // A plain file where the folder was: every write fails.
    ASSERT_TRUE(QDir(m_dir.path()).rename(QStringLiteral("prt"), QStringLiteral("prt.away")));
    ASSERT_TRUE(writeFile(path("prt"), {}));

    journal.AddOem("AB\n", vorlink::kJournalReceived);
    journal.AddOem("CD\n", vorlink::kJournalReceived);
    EXPECT_EQ(journal.WriteErrorCount(), 3);
    const QString failed = QStringLiteral("Невозможно записать файл протокола ") + path("prt/1213.prt");
    EXPECT_EQ(errorWindow, QStringList{QStringLiteral("10:00:00 ") + failed});
    EXPECT_TRUE(m_ui.lines.isEmpty());

    ASSERT_TRUE(QFile::remove(path("prt")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("prt")));
    journal.AddOem("EF", vorlink::kJournalReceived);
    EXPECT_EQ(journal.WriteErrorCount(), 0);

    const QList<QByteArray> expected = {
        "\x01"
        "AB>",
        "\x04"
        "10:00:00 "
            + cp866(failed),
        "\x01"
        "CD>",
        "\x01"
        "EF",
        "\x03"
        "10:00:00 "
            + cp866("Запись файла протокола восстановлена"),
        "",
    };
    EXPECT_EQ(journal.CurrentLines(), expected);
    EXPECT_EQ(readFile(path("prt/1213.prt")), TProtocol::JoinLines(expected));
}

// A day file that is no regular file (or far too large) is not read, the refusal
// is in the journal and the error window, and neither it nor what a link points
// at is written, during the run or at its end. Another day's is shown refused.
TEST_F(ProtocolTest, ADayFileOfAnotherKindIsToldAndNeverWritten)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("prt")));
    ASSERT_TRUE(writeFile(path("outside"), "outside"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Empty)
            continue; // an empty journal is continued
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const QString day = path("prt/1213.prt");
        QFile::remove(day);
        QDir(day).removeRecursively();
        ASSERT_TRUE(testsupport::makeHostileFile(day, kind, path("outside")));
        const QByteArray before = testsupport::entryFingerprint(day);
        QStringList errorWindow;
        {
            TProtocol journal;
            FakeView view;
            journal.SetView(&view);
            journal.SetErrorWindow([&](const QString& text) { errorWindow << text; });
            ASSERT_TRUE(journal.SetFolder(path("prt/"), m_ui));
            journal.SetFile(QStringLiteral("1213.prt"));
            journal.AddOem("AB\n", vorlink::kJournalReceived);
            EXPECT_TRUE(journal.CurrentLines().join().contains(cp866("Файл протокола " + day + " не прочитан: ")));
            journal.ShowFile(QStringLiteral("1212.prt"));
            journal.SetFile(QStringLiteral("1214.prt"));
            journal.ShowFile(QStringLiteral("1213.prt"));
            EXPECT_TRUE(journal.ShownLines().join().contains(cp866(" - Ошибка загрузки протокола- ")))
                << journal.ShownLines().join().toStdString();
            journal.SetView(nullptr);
        }
        EXPECT_EQ(errorWindow.size(), 1);
        EXPECT_EQ(testsupport::entryFingerprint(day), before);
        EXPECT_EQ(readFile(path("outside")), "outside");
    }
}

// A journal folder shared with another account, which planted the day's file with
// a forged line, or planted the next day's file after the start: the journal
// neither shows nor continues that account's lines and never writes into its file.
// The day goes into a fresh file beside it, which a later look at that day shows,
// and the operator is told once a file which file was passed over, whose it is and
// where the day goes.
TEST_F(ProtocolTest, AnotherAccountsDayFileIsPassedOverForAFreshOne)
{
    testsupport::SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const QString today = shared.filePath(QStringLiteral("1213.prt"));
    const QString tomorrow = shared.filePath(QStringLiteral("1214.prt"));
    const QByteArray forged = "\001FORGED\r\n";
    if (const std::string whyNot = testsupport::plantAsOtherAccount(today, forged, 0666); !whyNot.empty())
        GTEST_SKIP() << whyNot;
    const auto freshFor = [&](const QString& day) {
        const QStringList fresh = QDir(shared.path()).entryList({day + QStringLiteral("-??????.prt")}, QDir::Files);
        return fresh.size() == 1 ? shared.filePath(fresh[0]) : fresh.join(u' ');
    };
    const auto notice = [](const QString& planted, const QString& fresh) {
        return QStringLiteral("Файл протокола ") + planted
            + QStringLiteral(" не используется: файл принадлежит пользователю nobody, а не программе. Протокол пишется в файл ")
            + fresh;
    };
    QStringList errorWindow;
    TProtocol journal;
    FakeView view;
    journal.SetView(&view);
    journal.SetErrorWindow([&](const QString& text) { errorWindow << text; });
    ASSERT_TRUE(journal.SetFolder(shared.path(), m_ui));
    journal.SetFile(QStringLiteral("1213.prt"));
    journal.AddOem("AB", vorlink::kJournalReceived);
    const QString freshToday = freshFor(QStringLiteral("1213"));
    EXPECT_FALSE(journal.CurrentLines().join().contains("FORGED"));
    EXPECT_TRUE(readFile(freshToday).contains(cp866(notice(today, freshToday)))) << freshToday.toStdString();
    EXPECT_TRUE(readFile(freshToday).endsWith("\001AB\r\n"));

    journal.SetFile(QStringLiteral("1214.prt"));
    if (const std::string whyNot = testsupport::plantAsOtherAccount(tomorrow, forged, 0666); !whyNot.empty())
        GTEST_SKIP() << whyNot;
    journal.AddOem("CD", vorlink::kJournalReceived);
    journal.AddOem("EF", vorlink::kJournalReceived);
    const QString freshTomorrow = freshFor(QStringLiteral("1214"));
    const QByteArray tomorrowsDay = readFile(freshTomorrow);
    EXPECT_TRUE(tomorrowsDay.startsWith("\001CD\r\n")) << tomorrowsDay.toStdString();
    EXPECT_TRUE(tomorrowsDay.contains(cp866(notice(tomorrow, freshTomorrow))));
    EXPECT_TRUE(tomorrowsDay.endsWith("\001EF\r\n"));

    journal.ShowFile(QStringLiteral("1213.prt"));
    EXPECT_TRUE(journal.ShownLines().join().contains("\001AB"));
    EXPECT_FALSE(journal.ShownLines().join().contains("FORGED"));
    journal.SetView(nullptr);

    ASSERT_EQ(errorWindow.size(), 2);
    EXPECT_TRUE(errorWindow[0].endsWith(notice(today, freshToday))) << errorWindow[0].toStdString();
    EXPECT_TRUE(errorWindow[1].endsWith(notice(tomorrow, freshTomorrow))) << errorWindow[1].toStdString();
    EXPECT_EQ(readFile(today), forged);
    EXPECT_EQ(readFile(tomorrow), forged);
}

TEST_F(ProtocolTest, FolderThatCannotBeMadeKeepsTheOldOne)
{
    ASSERT_TRUE(writeFile(path("file"), {}));
    TProtocol journal;
    const QString before = journal.Folder();
    EXPECT_FALSE(journal.SetFolder(path("file/prt/"), m_ui));
    EXPECT_EQ(journal.Folder(), before);
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Ошибка сохранения файла. Не найден и не создан каталог ")));
}

TEST_F(ProtocolTest, DayFileContinuesAndOtherDaysAreShown)
{
    {
        TProtocol journal;
        ASSERT_TRUE(journal.SetFolder(path("prt"), m_ui));
        EXPECT_EQ(journal.Folder(), path("prt/"));
        journal.SetFile(QStringLiteral("1212.prt"));
        journal.AddOem("OLD\n", vorlink::kJournalReceived);
    }
    TProtocol journal;
    journal.SetTimeStamp(QStringLiteral("11:11:11"));
    ASSERT_TRUE(journal.SetFolder(path("prt/"), m_ui));
    journal.SetFile(QStringLiteral("1213.prt"));
    journal.AddOem("NEW", vorlink::kJournalSent);

    journal.ShowFile(QStringLiteral("1212.prt"));
    EXPECT_FALSE(journal.ShowsCurrentDay());
    EXPECT_EQ(journal.ShownLines(),
              (QList<QByteArray>{"\x01"
                                 "OLD>",
                                 "", ""}));

    journal.ShowFile(QStringLiteral("1201.prt"));
    EXPECT_EQ(journal.ShownLines(),
              (QList<QByteArray>{"\x04"
                                 "11:11:11 "
                                     + cp866("- Нет протокола -"),
                                 ""}));

    journal.ShowFile(QStringLiteral("1213.prt"));
    EXPECT_TRUE(journal.ShowsCurrentDay());
    EXPECT_EQ(journal.ShownLines(),
              (QList<QByteArray>{"\x02"
                                 "NEW"}));

    // A day switched to again goes on with its file.
    journal.SetFile(QStringLiteral("1212.prt"));
    journal.AddOem("MORE", vorlink::kJournalReceived);
    EXPECT_EQ(readFile(path("prt/1212.prt")),
              QByteArray("\x01"
                         "OLD>\r\n"
                         "\x01"
                         "MORE\r\n"));
}

TEST_F(ProtocolTest, ViewHearsOfAddedLinesOrOfTheRunningLine)
{
    TProtocol journal;
    FakeView view;
    journal.SetView(&view);
    journal.AddOem("AB", vorlink::kJournalReceived); // the first line
    journal.AddOem("CD", vorlink::kJournalReceived);
    journal.AddOem("\n", vorlink::kJournalReceived);
    EXPECT_EQ(view.linesAdded, 2);
    EXPECT_EQ(view.lastLineRepaints, 1);
    EXPECT_TRUE(journal.Changed());
}

} // namespace
