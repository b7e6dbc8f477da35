#include "workstation/core/journal/cprotocol.h"

#include "platform/codepage.h"
#include "testsupport/files.h"
#include "testsupport/fulldisk.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/manualclock.h"
#include "testsupport/otheraccount.h"
#include "testsupport/scriptedui.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <ctime>
#include <memory>

using namespace workstation;

namespace {

// 06:15:02.418 UTC; the tests run ten hours east of UTC.
const QDateTime kStart(QDate(2026, 3, 5), QTime(6, 15, 2, 418), QTimeZone::utc());

QByteArray cp1251(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}
const QByteArray kUploadLine = cp1251(QStringLiteral("Загрузка протокола в MySQL"));
const QByteArray kUploadFailed = cp1251(QStringLiteral("Ошибка загрузки протокола в MySQL!"));

class CProtocolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("TZ", "Etc/GMT-10");
        tzset();
    }

    // A settings file with the journal keys; saving to a server that refuses at
    // once, so an upload shows only as its lines in the file.
    std::unique_ptr<CProtocol> journal(int save, int flushMinutes, int maxKb, const QStringList& drop = {},
                                       const QString& folder = {})
    {
        QStringList lines = {"[COMMON]",
                             "DatabaseAddress=127.0.0.1",
                             "DatabasePort=1",
                             "DatabaseUser=u",
                             "DatabasePassword=+p",
                             "ProtocolDatabaseName=journal",
                             QStringLiteral("SaveProtocolToMySQL=%1").arg(save),
                             "GetTimeFromMySQL=0",
                             QStringLiteral("ProtocolFlushInterval=%1").arg(flushMinutes),
                             QStringLiteral("ProtocolFileMaxSize=%1").arg(maxKb)};
        for (const QString& key : drop)
            lines.removeIf([&](const QString& l) { return l.startsWith(key); });
        const QString path = m_dir.filePath(QStringLiteral("winzelk.ini"));
        EXPECT_TRUE(testsupport::writeFile(path, lines.join(QLatin1Char('\n')).toLatin1()));
        platform::IniFile ini(path);
        return std::make_unique<CProtocol>(m_connection, m_query, 1, ini, folder.isEmpty() ? logFolder() : folder, m_clock, m_ui);
    }
    QString logFolder() const { return m_dir.filePath(QStringLiteral("log\\day")); }
    QString logFile(const QString& name) const { return m_dir.filePath(QStringLiteral("log/day/") + name); }
    QByteArray content(const QString& name) const { return testsupport::readFile(logFile(name)); }

    QTemporaryDir m_dir;
    testsupport::ScriptedUi m_ui;
    testsupport::ManualClock m_clock{kStart};
    DbConnection m_connection;
    DbQuery m_query{&m_connection};
};

TEST_F(CProtocolTest, LineBytesAndDailyFile)
{
    auto j = journal(0, 10, 100);
    EXPECT_EQ(1, j->Message(QStringLiteral("Программа запущена.")));
    EXPECT_EQ(1, j->Error(QString::fromLatin1("a\r\nb\0c", 6)));
    EXPECT_EQ(QStringLiteral("20260305.log"), j->DailyFileName());
    EXPECT_EQ(QStringLiteral("protocol_20260305"), j->DayTableName());
    const QByteArray expected = QByteArray::fromHex(
        "3320323032362d30332d30352030363a31353a30322e34313820323032362d30332d30352031363a31353a30322e3431382020"
        "cff0eee3f0e0ecece020e7e0eff3f9e5ede02e0a"
        "3420323032362d30332d30352030363a31353a30322e34313820323032362d30332d30352031363a31353a30322e3431382020"
        "615c725c6e625c30630a");
    EXPECT_EQ(expected.toHex().toStdString(), content(QStringLiteral("20260305.log")).toHex().toStdString());
    const auto perms = QFile::permissions(logFile(QStringLiteral("20260305.log")));
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // 00:30 local on the 6th is still the 5th in UTC: same file.
    m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(14, 30), QTimeZone::utc()));
    j->Trace(QStringLiteral("x"));
    EXPECT_TRUE(content(QStringLiteral("20260305.log")).endsWith("5 2026-03-05 14:30:00.000 2026-03-06 00:30:00.000  x\n"));
    m_clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 0), QTimeZone::utc()));
    j->Packet(QStringLiteral("y"));
    EXPECT_EQ(QByteArray("1 2026-03-06 00:00:00.000 2026-03-06 10:00:00.000  y\n"), content(QStringLiteral("20260306.log")));
}

// A character code page 1251 has no place for shows as its escape, never as a '?'
// the text may hold itself.
TEST_F(CProtocolTest, CharactersWithoutAPlaceInTheCodePageShowAsEscapes)
{
    auto j = journal(0, 10, 100);
    EXPECT_EQ(1, j->Message(QStringLiteral("\u6F22?\u2028\\\u00A4Ё")));
    const QByteArray written = content(QStringLiteral("20260305.log"));
    EXPECT_TRUE(written.endsWith("  \\u6f22?\\u2028\\\xa4\xa8\n")) << written.toStdString();
}

// A full disk under the log folder: the lines wait in memory, the operator is told
// once, and the file gets them all, in order, as soon as there is room.
TEST_F(CProtocolTest, LinesAFullDiskRefusesWaitInMemoryAndAreToldOnce)
{
    testsupport::FullDisk disk({QStringLiteral("20260305.log")});
    ASSERT_TRUE(disk.isValid());
    auto j = journal(0, 10, 100, {}, disk.path());
    QStringList told;
    j->setWriteStateObserver([&](const QString& text) { told << text; });
    EXPECT_EQ(0, j->Message(QStringLiteral("первая")));
    EXPECT_EQ(0, j->Error(QStringLiteral("вторая")));
    EXPECT_EQ(0, j->Trace(QStringLiteral("третья")));
    EXPECT_EQ(3, j->heldLines());
    ASSERT_EQ(1, told.size()) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Невозможно записать файл протокола "))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("20260305.log: No space left on device"))) << told[0].toStdString();
    // Nothing half written stays behind (the device stand-in has no content to look at).
    if (disk.realFileSystem()) {
        EXPECT_TRUE(testsupport::readFile(QDir(disk.path()).filePath(QStringLiteral("20260305.log"))).isEmpty());
    }

    disk.makeRoom();
    EXPECT_EQ(1, j->Message(QStringLiteral("четвертая")));
    EXPECT_EQ(0, j->heldLines());
    EXPECT_EQ(QStringList({told[0], QString()}), told);
    const QStringList lines
        = platform::toUnicode(testsupport::readFile(QDir(disk.path()).filePath(QStringLiteral("20260305.log"))),
                              platform::CodePage::Cp1251)
              .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(4, lines.size());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("3 ")) && lines[0].endsWith(QStringLiteral("  первая")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("4 ")) && lines[1].endsWith(QStringLiteral("  вторая")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("5 ")) && lines[2].endsWith(QStringLiteral("  третья")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("  четвертая")));
}

// A day file someone made a link, a FIFO, a device or a folder is never written
// through nor waited on: the lines wait in memory as on a full disk, told once
// with the reason, and the entry and what a link points at stay as they were.
TEST_F(CProtocolTest, ADayFileOfAnotherKindIsNeverWritten)
{
    ASSERT_TRUE(testsupport::writeFile(m_dir.filePath(QStringLiteral("outside")), "outside"));
    ASSERT_TRUE(QDir().mkpath(logFile({})));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Empty || kind == testsupport::HostileFile::Huge)
            continue; // the journal's own file, appended to
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const QString day = logFile(QStringLiteral("20260305.log"));
        QFile::remove(day);
        QDir(day).removeRecursively();
        ASSERT_TRUE(testsupport::makeHostileFile(day, kind, m_dir.filePath(QStringLiteral("outside"))));
        const QByteArray before = testsupport::entryFingerprint(day);
        auto j = journal(0, 10, 100);
        QStringList told;
        j->setWriteStateObserver([&](const QString& text) { told << text; });
        EXPECT_EQ(0, j->Message(QStringLiteral("первая")));
        EXPECT_EQ(0, j->Message(QStringLiteral("вторая")));
        EXPECT_EQ(2, j->heldLines());
        ASSERT_EQ(1, told.size());
        EXPECT_TRUE(told[0].contains(QStringLiteral("20260305.log: это "))) << told[0].toStdString();
        j.reset();
        EXPECT_EQ(testsupport::entryFingerprint(day), before);
    }
    EXPECT_EQ(testsupport::readFile(m_dir.filePath(QStringLiteral("outside"))), "outside");
}

// LogPath on a shared folder where another account planted today's day file: the
// journal writes not a byte into it (that account would read every line, and its
// own lines would pass for the program's) but into a fresh file of its own beside
// it, and tells the operator once, in the journal too, which file it passed over,
// whose it is and where the lines go.
TEST_F(CProtocolTest, AnotherAccountsDayFileIsPassedOverForAFreshOne)
{
    testsupport::SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const QString planted = shared.filePath(QStringLiteral("20260305.log"));
    const std::string whyNot = testsupport::plantAsOtherAccount(planted, "3 forged\n", 0666);
    if (!whyNot.empty())
        GTEST_SKIP() << whyNot;
    auto j = journal(0, 10, 100, {}, shared.path());
    EXPECT_EQ(1, j->Message(QStringLiteral("первая")));
    EXPECT_EQ(1, j->Message(QStringLiteral("вторая")));

    const QStringList fresh = QDir(shared.path()).entryList({QStringLiteral("20260305-??????.log")}, QDir::Files);
    ASSERT_EQ(1, fresh.size());
    const QString notice = QStringLiteral("Файл протокола ") + planted
        + QStringLiteral(" не используется: файл принадлежит пользователю nobody, а не программе. Строки пишутся в файл ")
        + shared.filePath(fresh[0]) + u'.';
    const QStringList lines = platform::toUnicode(testsupport::readFile(shared.filePath(fresh[0])), platform::CodePage::Cp1251)
                                  .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(3, lines.size());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("3 ")) && lines[0].endsWith(QStringLiteral("  первая")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("4 ")) && lines[1].endsWith(QStringLiteral("  ") + notice))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("  вторая")));
    EXPECT_EQ(QStringList({QStringLiteral("show\tЖурнал\t") + notice}), m_ui.lines);
    EXPECT_EQ(testsupport::readFile(planted), "3 forged\n");
}

TEST_F(CProtocolTest, TimeText)
{
    struct Case {
        const char* text;
        const char* utc;
        const char* local;
    };
    const Case cases[] = {
        {"2026030506150241820260305161502418", "2026-03-05 06:15:02.418", "2026-03-05 16:15:02.418"},
        {"2026130506150241820260305161502418", "", "2026-03-05 16:15:02.418"},
        {"20260305061502418202603051615024x8", "2026-03-05 06:15:02.418", ""},
        {"20260229000000000", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        QString utc, local;
        CProtocol::SplitTimeText(QString::fromLatin1(c.text), utc, local);
        EXPECT_EQ(QString::fromLatin1(c.utc), utc) << c.text;
        EXPECT_EQ(QString::fromLatin1(c.local), local) << c.text;
    }
}

TEST_F(CProtocolTest, UploadTriggers)
{
    struct Case {
        int flushMinutes;
        int minutesLater;
        bool upload;
        int clockStepMinutes = 0; // the wall clock stepped, between the lines
    };
    const Case cases[] = {
        {0, 0, true},      {90, 0, false},   {90, 89, false},      {90, 90, true},
        {1500, 59, false}, {1500, 60, true}, {90, 10, false, 120}, {90, 90, true, -120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flushMinutes << " after " << c.minutesLater << ", stepped " << c.clockStepMinutes);
        QDir(m_dir.filePath(QStringLiteral("log"))).removeRecursively();
        m_clock.set(kStart);
        auto j = journal(1, c.flushMinutes, 1000);
        j->Message(QStringLiteral("first"));
        // Not into another day's file.
        m_clock.set(kStart.addSecs(qint64(c.clockStepMinutes) * 60));
        if (c.minutesLater > 0) {
            m_clock.advance(qint64(c.minutesLater) * 60 * 1000);
            j->Message(QStringLiteral("second"));
        }
        const QByteArray text = content(QStringLiteral("20260305.log"));
        EXPECT_EQ(c.upload, text.contains(kUploadLine));
        if (c.upload) { // the server refuses: every line stays, with the failure noted
            EXPECT_TRUE(text.contains(kUploadFailed));
            EXPECT_TRUE(text.contains("first"));
        }
        j.reset();
    }
}

TEST_F(CProtocolTest, FileSizeTrigger)
{
    for (const int extra : {0, 1}) {
        QDir(m_dir.filePath(QStringLiteral("log"))).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("log/day")));
        ASSERT_TRUE(testsupport::writeFile(logFile(QStringLiteral("20260305.log")), QByteArray(1024 + extra, 'z')));
        auto j = journal(1, 600, 1);
        j->Message(QStringLiteral("first"));
        EXPECT_EQ(extra == 1, content(QStringLiteral("20260305.log")).contains(kUploadLine))
            << "file of 1024+" << extra << " bytes";
    }
}

TEST_F(CProtocolTest, UploadingOffOnlyGrowsTheFile)
{
    auto j = journal(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        j->Message(QStringLiteral("line"));
    j.reset();
    EXPECT_EQ(3, content(QStringLiteral("20260305.log")).count('\n'));
}

// Setting the journal up never waits for its server: the connection is tried
// when the owner asks or the journal first needs the server, once, and a server
// that refuses is told once.
TEST_F(CProtocolTest, TheServerIsTriedOnceWhenAskedOrFirstNeeded)
{
    struct Case {
        const char* name;
        int save;
        int flushMinutes; // 0: the first line uploads
        bool boxAtFirstLine;
        bool boxWhenAsked;
    };
    const Case cases[] = {
        {"asked by the owner", 1, 600, false, true},
        {"needed by the first line", 1, 0, true, true},
        {"no server in use", 0, 0, false, false},
    };
    const QString box = platform::uiLogLine(platform::uiLogKind(platform::MsgIcon::None), QString(),
                                            QStringLiteral("Журнал не соединился со своей базой данных"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.lines.clear();
        auto j = journal(c.save, c.flushMinutes, 1000);
        EXPECT_TRUE(m_ui.lines.isEmpty());
        j->Message(QStringLiteral("first"));
        EXPECT_EQ(c.boxAtFirstLine ? 1 : 0, m_ui.lines.size());
        j->ConnectDatabase();
        j->ConnectDatabase();
        ASSERT_EQ(c.boxWhenAsked ? 1 : 0, m_ui.lines.size());
        if (c.boxWhenAsked) {
            EXPECT_TRUE(m_ui.lines.front().startsWith(box)) << m_ui.lines.front().toStdString();
        }
        j.reset();
    }
}

TEST_F(CProtocolTest, InvalidSettingsEndTheProgram)
{
    auto j = journal(0, 0, 0, {"ProtocolFileMaxSize"});
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_EQ(platform::uiLogLine(platform::uiLogKind(platform::MsgIcon::Error), QStringLiteral("Ошибка"),
                                  QStringLiteral("Формат INI-файла неверен\nПродолжение работы невозможно")),
              m_ui.lines.front());
    EXPECT_FALSE(j->Settings().valid); // its owner ends the program
    EXPECT_EQ(0, j->Message(QStringLiteral("lost")));
}

} // namespace
