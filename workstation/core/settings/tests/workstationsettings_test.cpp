/*
 * Runs ReadIni over a winzelk.ini that each case writes fresh into its own temporary folder, in
 * code page 1251 with CRLF lines, with some keys dropped or replaced from a complete valid file. A
 * scripted UI records each message box as a line, so the tests check both the values read and
 * exactly what the user would be shown. The tests also check what ReadIni writes back: the
 * enciphered password with owner-only permissions, defaults for missing sections and keys, and
 * refused files left byte for byte as they were. ParseUpdateTime and IsValidUpdateTime are checked
 * on their own against sscanf-like cases.
 */
#include "workstation/core/settings/workstationsettings.h"

#include "platform/codepage.h"
#include "platform/inifile.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "workstation/core/settings/passwordcipher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

using namespace workstation;

namespace {

// Every required key is present. MessageServerPort=0 and UseCash=2 probe edge values, and the
// leading '+' marks DatabasePassword as plain text that ReadIni enciphers in place.
const QStringList kValidFile = {
    "[COMMON]",
    "WorkPlaceDepart=12",
    "WorkPlaceNumber=3",
    "MessageServerAddress=127.0.0.1",
    "MessageServerPort=0",
    "DatabaseAddress=db.local",
    "DatabasePort=3306",
    "DatabaseUser=operator",
    "DatabasePassword=+Секрет",
    "DatabaseName=winzelk",
    "TlgDatabaseName=tlgdb",
    "ProtocolDatabaseName=journal",
    "UpdateTime=7:5",
    "[ICC]",
    "DatabaseName=",
    "[MAIN]",
    "Debug=0",
    "CheckTlgInDirPeriod=2500",
    "CalcWordsDuringEntering=1",
    "ScanTlgFilesOnAllDirs=0",
    "LogPath=/var/log/dovrant",
    "UseCash=2",
    "[CASH]",
    "COMName=COM3",
    "CashToPay=0",
    "[BARCODE]",
    "Enabled=1",
    "Port=2",
    "Baud=19200",
    "Bits=8",
    "Parity=0",
    "StopBits=1",
    "BufferSize=64",
    "TimeOut=500",
    "Device=/dev/ttyUSB1",
    "PayTypeReplace=1:2;",
    "[TLG_FONT_PRINT]",
    "TlgPrintFontName=Arial",
    "TlgPrintFontSize=10",
    "TlgPrintFontBold=0",
};

// Each test gets its own folder and scripted UI. write() rebuilds the file from kValidFile on
// every call, so a write-back from one case never carries into the next.
class SettingsFileTest : public ::testing::Test {
protected:
    // The valid file with some lines dropped (by their start) or replaced.
    QString write(const QStringList& drop = {}, const QStringList& replace = {})
    {
        QStringList lines = kValidFile;
        // Removes every line that starts with the prefix. So "[BARCODE]" drops only the header and
        // keeps its keys, while "TlgPrint" takes all three font keys.
        for (const QString& prefix : drop)
            lines.removeIf([&](const QString& l) { return l.startsWith(prefix); });
        for (const QString& line : replace) {
            // The key is the text up to the first '=', kept with the '='. So "DatabaseName="
            // replaces both the [COMMON] and the [ICC] DatabaseName lines, but not
            // TlgDatabaseName.
            const QString key = line.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
            for (QString& l : lines) {
                if (l.startsWith(key))
                    l = line;
            }
        }
        // Encoded to 1251, with CRLF after every line including the last.
        EXPECT_TRUE(testsupport::writeFile(
            path(),
            platform::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), platform::CodePage::Cp1251)));
        return path();
    }
    QString path() const { return m_dir.filePath(QStringLiteral("winzelk.ini")); }
    // Builds a new IniFile on each call, so reads see what ReadIni last wrote to disk.
    platform::IniFile ini() const { return platform::IniFile(path()); }

    QTemporaryDir m_dir;
    testsupport::ScriptedUi m_ui;
};

TEST_F(SettingsFileTest, ValidFileGivesEveryValue)
{
    const IniReadResult r = ReadIni(write(), m_ui);
    EXPECT_TRUE(r.valid);
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_TRUE(m_ui.lines.isEmpty());
    const WorkstationSettings& s = r.values;
    EXPECT_EQ(12, s.workPlaceDepart);
    // Port 0 is accepted, because the validity check rejects only negatives.
    EXPECT_EQ(0, s.messageServerPort);
    EXPECT_EQ(QStringLiteral("Секрет"), s.databasePassword);
    EXPECT_TRUE(s.hasTlgDatabase);
    // The [ICC] section exists, but its DatabaseName is empty, so there is no ICC database.
    EXPECT_FALSE(s.hasIccDatabase);
    EXPECT_EQ(2500, s.checkTlgInDirPeriod);
    EXPECT_EQ(19200, s.barcode.baud);
    EXPECT_EQ(500, s.barcode.timeOut);
    EXPECT_EQ(QStringLiteral("/dev/ttyUSB1"), s.barcode.device);
    EXPECT_EQ(QStringLiteral("1:2;"), s.payTypeReplace);
    EXPECT_TRUE(s.calcWordsDuringEntering);
    // UseCash=2 counts as true, as does any non-zero value.
    EXPECT_TRUE(s.useCash);
    EXPECT_EQ(QStringLiteral("COM3"), s.comName);
    // Not read from the file: xReportWait is always the fixed 500.
    EXPECT_EQ(500, s.xReportWait);
    EXPECT_EQ(7, s.updateHour);
    EXPECT_EQ(5, s.updateMinute);
    EXPECT_EQ(QStringLiteral("Arial"), s.tlgPrintFontName);
    EXPECT_FALSE(s.tlgPrintFontBold);

    // The '+' password is now stored as its 16 letters, without the '+'.
    const QString stored = ini().readString(QStringLiteral("COMMON"), QStringLiteral("DatabasePassword"));
    EXPECT_EQ(16, stored.size());
    EXPECT_EQ(QStringLiteral("Секрет"), DecryptPassword(stored));
    const auto ownerGroupOther = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    // After the password write-back, only the owner's read and write bits remain.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner, QFile::permissions(path()) & ownerGroupOther);
    EXPECT_TRUE(ReadIni(path(), m_ui).valid); // and reads back the same
    EXPECT_EQ(QStringLiteral("Секрет"), ReadIni(path(), m_ui).values.databasePassword);
}

// A winzelk.ini an editor saved as UTF-8 with its byte order mark before [COMMON]
// reads as the same text does without the mark in code page 1251; the password
// enciphered in place is the one line that changes, and the mark stays.
TEST_F(SettingsFileTest, AByteOrderMarkBeforeTheFirstSectionChangesNothing)
{
    // plain holds the 1251 bytes that write() produced. marked holds the same text as UTF-8 after
    // the three-byte mark.
    const QByteArray plain = testsupport::readFile(write());
    const QByteArray marked = "\xEF\xBB\xBF" + platform::toUnicode(plain, platform::CodePage::Cp1251).toUtf8();
    ASSERT_TRUE(testsupport::writeFile(path(), marked));
    const IniReadResult r = ReadIni(path(), m_ui);
    EXPECT_TRUE(r.valid) << r.errors.toStdString();
    EXPECT_EQ(12, r.values.workPlaceDepart);
    EXPECT_EQ(3306, r.values.databasePort);
    EXPECT_EQ(QStringLiteral("Секрет"), r.values.databasePassword);
    EXPECT_EQ(19200, r.values.barcode.baud);

    const QByteArray stored = ini().readBytes(QStringLiteral("COMMON"), QStringLiteral("DatabasePassword"));
    EXPECT_EQ(16, stored.size());
    QByteArray expected = marked;
    // The expected file is the marked one with only the plain password line swapped for its
    // letters, so the mark and every other byte must survive the write.
    expected.replace("DatabasePassword=+" + QStringLiteral("Секрет").toUtf8(), "DatabasePassword=" + stored);
    // Makes sure the replace matched something; otherwise the comparison below would prove
    // nothing.
    ASSERT_NE(expected, marked);
    EXPECT_EQ(testsupport::readFile(path()), expected);
}

// winzelk.ini saved as UTF-16 (a Windows editor's "Unicode"), or with a remark
// after a number: the first is refused by name in the box and left as it was
// (never written back with 8-bit lines), the second reads as its number.
TEST_F(SettingsFileTest, AUtf16FileIsRefusedAndARemarkAfterANumberIsRead)
{
    // fromLatin1 maps each 1251 byte to one code unit. The Cyrillic comes out garbled, but the
    // lines stay intact, and only the UTF-16 framing matters here.
    const QString text = QString::fromLatin1(testsupport::readFile(write()));
    // The little-endian mark, followed by the raw UTF-16 code units at two bytes each.
    const QByteArray utf16 = "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(testsupport::writeFile(path(), utf16));
    const IniReadResult refused = ReadIni(path(), m_ui);
    EXPECT_TRUE(refused.refused);
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("не прочитан: файл сохранен в кодировке UTF-16")))
        << m_ui.lines[0].toStdString();
    // A refused file is not touched, so the password write-back never ran.
    EXPECT_EQ(testsupport::readFile(path()), utf16);

    m_ui.lines.clear();
    // With a remark after the number, the value still reads as 12, and the line is kept as written
    // when the password write-back rewrites the file.
    const IniReadResult r = ReadIni(write({}, {"WorkPlaceDepart=12 ; the office"}), m_ui);
    EXPECT_TRUE(r.valid) << r.errors.toStdString();
    EXPECT_EQ(12, r.values.workPlaceDepart);
    EXPECT_TRUE(testsupport::readFile(path()).contains("WorkPlaceDepart=12 ; the office\r\n"));
}

// A plain password that cannot be enciphered in place is still used, and the user
// is told that it stays in the clear, with the file and the cause.
TEST_F(SettingsFileTest, APlainPasswordLeftInTheClearIsTold)
{
    write();
    IniReadResult r;
    {
        // A zero file-size limit, held only inside this block, makes the password write-back fail
        // with EFBIG while reading still works.
        const testsupport::FileSizeLimit full(0);
        r = ReadIni(path(), m_ui);
    }
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(QStringLiteral("Секрет"), r.values.databasePassword);
    // The file still holds the plain '+' form.
    EXPECT_EQ(QStringLiteral("+Секрет"), ini().readString(QStringLiteral("COMMON"), QStringLiteral("DatabasePassword")));
    ASSERT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    // The single message is an error box naming the key, the file and the EFBIG text.
    EXPECT_EQ(platform::uiLogLine(platform::uiLogKind(platform::MsgIcon::Error), QStringLiteral("Ошибка"),
                                  QStringLiteral("Пароль [COMMON] DatabasePassword остается открытым текстом: зашифрованный "
                                                 "пароль не сохранен в файл \"")
                                      + path() + QStringLiteral("\": ") + QString::fromLocal8Bit(std::strerror(EFBIG))),
              m_ui.lines.front());

    // Once the file can be written, the next start enciphers it without a word.
    m_ui.lines.clear();
    EXPECT_TRUE(ReadIni(path(), m_ui).valid);
    EXPECT_TRUE(m_ui.lines.isEmpty());
    EXPECT_EQ(16, ini().readString(QStringLiteral("COMMON"), QStringLiteral("DatabasePassword")).size());
}

TEST_F(SettingsFileTest, MissingRequiredKeysMakeTheFileInvalid)
{
    struct Case {
        QStringList drop;
        QStringList replace;
        QString errors;
    };
    // Each missing key adds its own line starting with a newline, so the lines for two keys simply
    // concatenate, as the last case shows.
    const QString key = QStringLiteral("\nНе найдена переменная ");
    const Case cases[] = {
        {{"WorkPlaceDepart"}, {}, key + "[COMMON].WorkPlaceDepart"},
        {{"DatabasePassword"}, {}, key + "[COMMON].DatabasePassword"},
        {{"ProtocolDatabaseName"}, {}, key + "[COMMON].ProtocolDatabaseName"},
        {{"Debug"}, {}, key + "[MAIN].Debug"},
        {{"LogPath"}, {}, key + "[MAIN].LogPath"},
        {{"COMName"}, {}, key + "[CASH].COMName"},
        {{"[ICC]"}, {}, QStringLiteral("\nНе найдена секция [ICC]")}, // optional database, required section
        {{}, {"DatabaseName=", "UseCash=0"}, {}},                     // present but empty: no line
        {{}, {"WorkPlaceNumber=-1"}, {}},                             // negative: no line
        {{"Debug", "Enabled"}, {}, key + "[MAIN].Debug" + key + "[BARCODE].Enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors.toStdString());
        m_ui.lines.clear();
        const IniReadResult r = ReadIni(write(c.drop, c.replace), m_ui);
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(c.errors, r.errors);
        // Each invalid read shows exactly one box, with no icon: the heading followed by the error
        // lines.
        ASSERT_EQ(1, m_ui.lines.size());
        EXPECT_EQ(platform::uiLogLine(platform::uiLogKind(platform::MsgIcon::None), QStringLiteral("Ошибка"),
                                      QStringLiteral("Ошибка ini-файла") + c.errors),
                  m_ui.lines.front());
    }
}

TEST_F(SettingsFileTest, WriteBacks)
{
    // No [BARCODE] and no [TLG_FONT_PRINT]: valid, and their keys are written.
    QStringList drop
        = {"[BARCODE]",      "Enabled",          "Port=",    "Baud",     "Bits", "Parity", "StopBits", "BufferSize", "TimeOut",
           "PayTypeReplace", "[TLG_FONT_PRINT]", "TlgPrint", "CashToPay"};
    // CheckTlgInDirPeriod=0 counts as unset and becomes 4000, both in the values and in the file.
    IniReadResult r = ReadIni(write(drop, {"CheckTlgInDirPeriod=0"}), m_ui);
    EXPECT_TRUE(r.valid) << r.errors.toStdString();
    EXPECT_EQ(4000, r.values.checkTlgInDirPeriod);
    EXPECT_EQ(9600, r.values.barcode.baud);
    EXPECT_EQ(QStringLiteral("Courier New"), r.values.tlgPrintFontName);
    EXPECT_TRUE(r.values.tlgPrintFontBold);
    const auto file = ini();
    // A missing [BARCODE] gets each default key written in this order, then PayTypeReplace from
    // its own reader. Device is not written.
    EXPECT_EQ(QStringList({"Enabled", "Port", "Baud", "Bits", "Parity", "StopBits", "BufferSize", "TimeOut", "PayTypeReplace"}),
              file.keyNames(QStringLiteral("BARCODE")));
    EXPECT_EQ(QStringLiteral("9:9;"), file.readString(QStringLiteral("BARCODE"), QStringLiteral("PayTypeReplace")));
    EXPECT_EQ(4000, file.readInteger(QStringLiteral("MAIN"), QStringLiteral("CheckTlgInDirPeriod"), 0));
    EXPECT_EQ(QStringLiteral("Courier New"),
              file.readString(QStringLiteral("TLG_FONT_PRINT"), QStringLiteral("TlgPrintFontName")));
    // CashToPay is written as false when it is absent.
    EXPECT_TRUE(file.valueExists(QStringLiteral("CASH"), QStringLiteral("CashToPay")));

    // A [BARCODE] without Baud takes 9600 silently and does not get the key.
    r = ReadIni(write({"Baud"}), m_ui);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(9600, r.values.barcode.baud);
    // Keys are written only when the whole section is missing. A single missing key in a present
    // section just takes its default.
    EXPECT_FALSE(ini().valueExists(QStringLiteral("BARCODE"), QStringLiteral("Baud")));

    // A missing CalcWordsDuringEntering fails once and is written as false.
    r = ReadIni(write({"CalcWordsDuringEntering"}), m_ui);
    EXPECT_FALSE(r.valid);
    // The first read fails with one error line but writes false, so the second read of the same
    // file passes.
    EXPECT_EQ(QStringLiteral("\nНе найдена переменная [MAIN].CalcWordsDuringEntering"), r.errors);
    r = ReadIni(path(), m_ui);
    EXPECT_TRUE(r.valid);
    EXPECT_FALSE(r.values.calcWordsDuringEntering);

    // A missing period is an error and is written as 4000 too.
    r = ReadIni(write({"CheckTlgInDirPeriod"}), m_ui);
    EXPECT_FALSE(r.valid);
    // Missing, the period reads as 0 and its error line stays, but 4000 is written for the next
    // start.
    EXPECT_EQ(4000, ini().readInteger(QStringLiteral("MAIN"), QStringLiteral("CheckTlgInDirPeriod"), 0));
}

TEST(UpdateTimeTest, ParseAndCheck)
{
    struct Case {
        const char* text;
        int hour;
        int minute;
        bool valid;
    };
    // Parsing follows "%d:%d". Blanks before each number are skipped, a blank before the colon
    // ends parsing after the hour, and a part that never parses stays -1. Validity is checked
    // separately, so "25:00" parses fully and is still invalid.
    const Case cases[] = {
        {"7:5", 7, 5, true}, {"23:59", 23, 59, true},  {"25:00", 25, 0, false}, {"-1:-1", -1, -1, false},
        {"7", 7, -1, false}, {"x:5", -1, -1, false},   {" 8:30", 8, 30, true},  {"8 :30", 8, -1, false},
        {"0:0", 0, 0, true}, {"12:60", 12, 60, false},
    };
    for (const Case& c : cases) {
        const UpdateTime t = ParseUpdateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(c.hour, t.hour) << c.text;
        EXPECT_EQ(c.minute, t.minute) << c.text;
        EXPECT_EQ(c.valid, IsValidUpdateTime(t.hour, t.minute)) << c.text;
    }
}

} // namespace
