#include "link/core/settings/settingsfile.h"
#include "link/core/settings/settingslock.h"
#include "platform/codepage.h"
#include "testsupport/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace vorlink;

namespace {

struct Loaded {
    _tlg_config config;
    _tlg_status status;
    SettingsControls controls;
    SchemaPrintCopies copies{};
    bool automatic = false;
};

class SettingsFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("vorlink.ini")); }

    Loaded load() const
    {
        Loaded l;
        l.automatic = SettingsFile(path()).ReadSettings(l.config, l.status, l.controls, l.copies);
        return l;
    }

    QTemporaryDir m_dir;
};

QByteArray crlf(const char* text)
{
    QByteArray bytes(text);
    bytes.replace("\n", "\r\n");
    return bytes;
}

// What a program started in an empty folder leaves behind: every written key
// with its default, in the fixed order, and none of the never-written keys.
TEST_F(SettingsFileTest, FirstWriteOfDefaultsLaysOutTheWholeFile)
{
    Loaded l = load();
    l.controls.bounds = {100, 200, 600, 800};
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());

    const QByteArray expected
        = crlf("[SERVER]\nTCP=1\nhost=127.0.0.1\nport=3333\nhost2=\nport2=0\nCOM=COM1\nbaud=0\nCCM=0\nOnIdleSendKG0=0\n"
               "IdleSendKGTimeOut=3\n\n"
               "[PERFORATOR]\nEnable=0\nCOM=COM1\nbaud=0\nNoBlock=0\n\n"
               "[VPN]\nUse=0\nName=test\nLogin=\nPassword=\nUseTimeTable=0\nTimeTable=\nDisconnectDelay=30\nNoDisturb=0\n\n"
               "[OTHER]\nReSendEnable=0\nReSendHeader=\nAutoRun=1\nTrayMode=0\nNoHideInTaskBar=1\nStartAutomateMode=1\n"
               "AskOnClose=1\nMinimizeOnCloseWindow=1\nProtocolWidth=0\nCode=\nEditNumber=0\nPrfNumber=0\nLineInputNumber=0\n"
               "CheckTlgNotes=0\nCorrectTime=0\nCorrectTimeTZ=0\nTlg_TimeOut=30\nZZTimeOut=4\nTextAA=\nServicePlace=0\n\n"
               "[PATH]\ninp=inp\\\ninp_days=240\nout=out\\\nout_days=240\nprt=prt\\\nprt_days=240\nDayFormat=mmdd\n"
               "SearchDayFormat=????\ntimeout=30\nOutputInAppendMode=1\nSaveRegisterInTlg=0\nSaveTlg_ANSI=1\n"
               "CorrectInputTlg=0\nMarkFilesInList=0\n\n"
               "[STATUS]\nNumberInput=0\nNumberOutput=0\nAutomatic=0\nMMDD=\n\n"
               "[PRINT]\nAutoPrintTlg=0\nAutoPrintMsg=0\nAutoWordWrap=1\nPRN=PRN\nMatrixRAW=1\nWindowsPrinterN=-1\n"
               "WindowsPrinterName=\nWindowsPrinterAsDOS=0\nSkipLines=4\nPrintRegisters=0\nLoadFont=0\nLoadFontFileName=\n\n"
               "[FONT]\nName=Arial\nSize=10\nStyle=\n\n"
               "[FONT_PRN]\nName=Arial\nSize=14\nStyle=\n\n"
               "[EDITOR]\nFromUse=0\nFromString=\nCategory=\x8F,\x91,\x8F\x8C,\x91\x8C,\x8F\x8F\nIndex=141911\nAutoFormat=0\n"
               "ParseOutTextForAutoReplace=0\n\n"
               "[OPERATOR]\nList=\nUseList=0\nCurrent=\"\"\nRAutoConfirm=0\nRAutoConfirmClose=0\n\n"
               "[SOUND]\nRaketa_Type=2\nRaketa_File=alarm.wav\nK_Type=1\nK_File=alarm.wav\nCategory=\nO_Type=0\n"
               "O_File=alarm.wav\nNC_Type=0\nNC_File=alarm.wav\n\n"
               "[WINDOW]\nRestorePosition=0\nTop=100\nLeft=200\nHeight=600\nWidth=800\nPage=Protocol\n");
    EXPECT_EQ(testsupport::readFile(path()), expected);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsFileTest, PageIsWrittenOnlyForTheEditorAndTheJournal)
{
    for (auto [page, expected] : {std::pair{MainPage::Editor, "Page=Editor"}, std::pair{MainPage::Other, ""}}) {
        QFile::remove(path());
        Loaded l = load();
        l.controls.page = page;
        ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
        const QByteArray bytes = testsupport::readFile(path());
        EXPECT_EQ(bytes.contains("Page="), *expected != 0);
        if (*expected) {
            EXPECT_TRUE(bytes.endsWith(QByteArray(expected) + "\r\n"));
        }
    }
}

// Each case: the file's content and what the read must make of it.
TEST_F(SettingsFileTest, ReadCorrections)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::function<void(const Loaded&)> check;
    };
    const Case cases[] = {
        {"short TCP host becomes loopback", "[SERVER]\nTCP=1\nhost=abc\n",
         [](const Loaded& l) { EXPECT_EQ(l.config.serverHost, "127.0.0.1"); }},
        {"short host kept in serial mode", "[SERVER]\nTCP=0\nhost=abc\n",
         [](const Loaded& l) { EXPECT_EQ(l.config.serverHost, "abc"); }},
        {"lower-case COM port", "[SERVER]\nCOM=com2\n", [](const Loaded& l) { EXPECT_EQ(l.config.serverCOM, "COM1"); }},
        {"two-digit COM port", "[SERVER]\nCOM=COM12\n", [](const Loaded& l) { EXPECT_EQ(l.config.serverCOM, "COM12"); }},
        {"perforator without port is off", "[PERFORATOR]\nEnable=1\n",
         [](const Loaded& l) {
             EXPECT_FALSE(l.config.prfEnable);
             EXPECT_EQ(l.config.prfCOM, "COM1");
         }},
        {"perforator with port stays on", "[PERFORATOR]\nEnable=1\nCOM=COM3\n",
         [](const Loaded& l) { EXPECT_TRUE(l.config.prfEnable); }},
        {"two-character folder", "[PATH]\nout=o\\\ninp=in/x\\\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.config.pathOut, "out\\");
             EXPECT_EQ(l.config.pathInp, "in/x\\");
         }},
        {"short day format resets both", "[PATH]\nDayFormat=ddd\nSearchDayFormat=??????\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.config.dayFormat, "mmdd");
             EXPECT_EQ(l.config.searchDayFormat, "????");
         }},
        {"day format of four kept", "[PATH]\nDayFormat=yymmdd\nSearchDayFormat=??????\n",
         [](const Loaded& l) { EXPECT_EQ(l.config.searchDayFormat, "??????"); }},
        {"automatic start wins over the saved mode", "[STATUS]\nAutomatic=0\n",
         [](const Loaded& l) { EXPECT_TRUE(l.automatic); }},
        {"saved mode when not starting automatic", "[OTHER]\nStartAutomateMode=0\n[STATUS]\nAutomatic=1\n",
         [](const Loaded& l) { EXPECT_TRUE(l.automatic); }},
        {"manual when neither", "[OTHER]\nStartAutomateMode=0\n", [](const Loaded& l) { EXPECT_FALSE(l.automatic); }},
        {"any style with B is bold only", "[FONT]\nStyle=IBU\n[FONT_PRN]\nStyle=I\n",
         [](const Loaded& l) {
             EXPECT_TRUE(l.controls.screenFont.bold);
             EXPECT_FALSE(l.controls.printerFont.bold);
         }},
        {"integers in hex, junk and overflow give the default",
         "[SERVER]\nport=0x1F\nport2=$10\nbaud=two\n[OTHER]\nTlg_TimeOut=99999999999\nCorrectTimeTZ=-3\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.config.serverPort, 31);
             EXPECT_EQ(l.config.serverPort2, 16);
             EXPECT_EQ(l.config.serverBaud, 0);
             EXPECT_EQ(l.config.tlgTimeOut, 30);
             EXPECT_EQ(l.config.correctTimeTZ, -3);
         }},
        {"any non-zero integer is true", "[PATH]\nMarkFilesInList=5\nSaveTlg_ANSI=0\n",
         [](const Loaded& l) {
             EXPECT_TRUE(l.config.markFilesInList);
             EXPECT_FALSE(l.config.saveTlgAnsi);
         }},
        {"operator list of quoted names", "[OPERATOR]\nList=\"Иванов И.И.\",\"Петров П.П.\"\nCurrent=\"Петров П.П.\"\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.controls.operatorItems, (QStringList{"Иванов И.И.", "Петров П.П."}));
             EXPECT_EQ(l.controls.operatorIndex, 1);
         }},
        {"current operator not in the list", "[OPERATOR]\nList=Иванов,Петров\nCurrent=Сидоров\nUseList=1\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.controls.operatorIndex, -1);
             EXPECT_TRUE(l.controls.operatorBoxVisible);
         }},
        {"quoted values lose their quotes", "[OTHER]\nTextAA=\"  КТО ТАМ  \"\n",
         [](const Loaded& l) { EXPECT_EQ(l.config.textAA, "  КТО ТАМ  "); }},
        {"bounds only when restoring", "[WINDOW]\nTop=5\nLeft=6\nPage=Editor\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.controls.bounds.top, 0);
             EXPECT_EQ(l.controls.page, MainPage::Protocol);
         }},
        {"restored bounds keep current values for missing keys", "[WINDOW]\nRestorePosition=1\nTop=5\nLeft=6\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.controls.bounds.top, 5);
             EXPECT_EQ(l.controls.bounds.left, 6);
             EXPECT_EQ(l.controls.bounds.width, 0);
         }},
        {"schema keys of three digits only", "[SCHEMA_PRINT]\n007=5\n07=9\n999=0\n1000=4\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.copies[7], 5);
             EXPECT_EQ(l.copies[999], 0);
             EXPECT_EQ(l.copies[100], 2);
         }},
        {"hub address", "[WINZELK]\nHost=10.0.0.2\nPort=7777\n",
         [](const Loaded& l) {
             EXPECT_EQ(l.config.winzelkHost, "10.0.0.2");
             EXPECT_EQ(l.config.winzelkPort, 7777);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = c.file;
        file.replace("\n", "\r\n");
        ASSERT_TRUE(testsupport::writeFile(path(), platform::fromUnicode(QString::fromUtf8(file), platform::CodePage::Cp1251)));
        c.check(load());
    }
}

TEST_F(SettingsFileTest, CodePage866KeysAndLongValues)
{
    // FromString and the editor's categories in 866, the sound categories kept as bytes.
    ASSERT_TRUE(testsupport::writeFile(path(),
                                       "[EDITOR]\r\nFromString=\x8C\x8E\x91\x8A\x82\x80\r\nCategory=\x8F,\"\xAF \xE0\"\r\n"
                                       "[SOUND]\r\nCategory=\x91\x90\x8E\x97\x8D\x8E,\x8F\x8F\r\n[OTHER]\r\nReSendHeader="
                                           + QByteArray(3000, 'x') + "\r\n"));
    Loaded l = load();
    EXPECT_EQ(l.controls.editorFromString, "МОСКВА");
    EXPECT_EQ(l.controls.editorCategories, (QStringList{"П", "п р"}));
    EXPECT_EQ(l.controls.editorCategoryIndex, 0);
    EXPECT_EQ(l.config.soundCategory, (QByteArrayList{"\x91\x90\x8E\x97\x8D\x8E", "\x8F\x8F"}));
    EXPECT_EQ(l.config.reSendHeader.size(), 2047);

    l.controls.editorFromString = QStringLiteral("КИЕВ");
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
    const QByteArray bytes = testsupport::readFile(path());
    EXPECT_TRUE(bytes.contains("[EDITOR]\r\nFromString=\x8A\x88\x85\x82\r\nCategory=\x8F,\"\xAF \xE0\"\r\n"));
    EXPECT_TRUE(bytes.contains("[SOUND]\r\nCategory=\x91\x90\x8E\x97\x8D\x8E,\x8F\x8F\r\n"));
}

TEST_F(SettingsFileTest, RewriteKeepsForeignLinesAndNeverWrittenKeys)
{
    ASSERT_TRUE(
        testsupport::writeFile(path(),
                               "; comment\r\n[PRINT]\r\nIP=10.1.1.1\r\n[WINZELK]\r\nHost=10.0.0.9\r\n[SCHEMA_PRINT]\r\n001=3\r\n"
                               "[STATUS]\r\nNumberInput=12\r\nMMDD=0412\r\n"));
    Loaded l = load();
    EXPECT_EQ(l.config.printIP, "10.1.1.1");
    l.status.NumberInput = 13;
    l.status.workingDay = QStringLiteral("0413");
    l.status.AutomaticMode = true;
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
    const QByteArray bytes = testsupport::readFile(path());
    EXPECT_TRUE(
        bytes.startsWith("; comment\r\n[PRINT]\r\nIP=10.1.1.1\r\n[WINZELK]\r\nHost=10.0.0.9\r\n[SCHEMA_PRINT]\r\n001=3\r\n"));
    EXPECT_TRUE(bytes.contains("[STATUS]\r\nNumberInput=13\r\nMMDD=0413\r\nAutomatic=1\r\n"));

    l.status.NumberOutput = 7;
    l.status.workingDay = QStringLiteral("1213");
    ASSERT_TRUE(SettingsFile(path()).SaveCounters(l.status).ok());
    EXPECT_EQ(load().status.NumberOutput, 7);
    // With their day, so that a restart on the same day keeps them.
    EXPECT_EQ(load().status.workingDay, QStringLiteral("1213"));
}

// Closing writes every key of a new file, but a line whose value the program holds as read
// stays as it was, bytes without a letter in code page 1251 and blanks included;
// a changed value is written in the program's form.
TEST_F(SettingsFileTest, UnchangedLinesAreKeptByteForByte)
{
    const QByteArray fileLine = "O_File = \"C:\\\xc7\xe2\xf3\xea\x98.wav\"";
    ASSERT_TRUE(testsupport::writeFile(path(), "[SOUND]\r\nO_Type = 1\r\n" + fileLine + "\r\n"));
    Loaded l = load();
    EXPECT_EQ(l.config.soundOType, 1);
    l.config.soundOType = 2;
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
    const QByteArray bytes = testsupport::readFile(path());
    EXPECT_TRUE(bytes.contains("\r\nO_Type=2\r\n" + fileLine + "\r\n")) << bytes.toStdString();
}

// A file written by hand: LF line ends, leading zeros, a comment, a key the
// program does not know, bytes without a letter. Saving the settings leaves each
// of its lines as it was; changing one value afterwards changes that line alone.
TEST_F(SettingsFileTest, SavingKeepsHandWrittenLinesByteForByte)
{
    const QByteArray handWritten = "; set up by hand \x98\n"
                                   "[OTHER]\n"
                                   "Tlg_TimeOut=030\n"
                                   "ProtocolWidth=007\n"
                                   "NotOurs = \x98\xff\t\n"
                                   "[PRINT]\r\n"
                                   "IP=10.1.1.1\n";
    ASSERT_TRUE(testsupport::writeFile(path(), handWritten));
    Loaded l = load();
    EXPECT_EQ(l.config.tlgTimeOut, 30);
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
    const QByteArray saved = testsupport::readFile(path());
    for (const QByteArray& line : handWritten.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(saved.contains(line + '\n')) << line.toStdString();
        }
    }

    Loaded again = load();
    again.config.protocolWidth = 0;
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(again.config, again.status, again.controls).ok());
    QByteArray expected = saved;
    expected.replace("ProtocolWidth=007\n", "ProtocolWidth=0\n");
    EXPECT_EQ(testsupport::readFile(path()).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

// A file an editor saved with a UTF-8 byte order mark before [SERVER] reads as it
// does without the mark, and closing writes it back with the mark and a single
// [SERVER], every byte kept but the changed value.
TEST_F(SettingsFileTest, AByteOrderMarkBeforeTheFirstSectionChangesNothing)
{
    Loaded defaults = load();
    defaults.config.serverPort = 4444;
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(defaults.config, defaults.status, defaults.controls).ok());
    const QByteArray plain = testsupport::readFile(path());
    ASSERT_TRUE(plain.startsWith("[SERVER]\r\n"));
    ASSERT_TRUE(testsupport::writeFile(path(), "\xEF\xBB\xBF" + plain));

    Loaded l = load();
    EXPECT_EQ(l.config.serverPort, 4444);
    EXPECT_EQ(l.config.serverHost, defaults.config.serverHost);
    l.config.tlgTimeOut = 77;
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
    QByteArray expected = "\xEF\xBB\xBF" + plain;
    expected.replace("\r\nTlg_TimeOut=" + QByteArray::number(defaults.config.tlgTimeOut) + "\r\n", "\r\nTlg_TimeOut=77\r\n");
    ASSERT_NE(expected, "\xEF\xBB\xBF" + plain);
    EXPECT_EQ(testsupport::readFile(path()).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

// A file another editor wrote (a byte order mark, a comment in 1251, CR LF and a
// bare LF, no final break, most keys missing) is written back as it was: closing
// adds no key the program holds as the missing key reads, and a changed value
// is the one line that changes.
TEST_F(SettingsFileTest, AKeptFileGetsOnlyTheChangedValue)
{
    const QByteArray handWritten = "\xEF\xBB\xBF[SERVER]\r\n; \xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9\r\nhost=10.0.0.5\n"
                                   "port=4444\r\n[OTHER]\r\nAskOnClose=0\r\nTlg_TimeOut=30";
    ASSERT_TRUE(testsupport::writeFile(path(), handWritten));
    Loaded l = load();
    ASSERT_EQ(l.config.serverPort, 4444);
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
    EXPECT_EQ(testsupport::readFile(path()).toHex(' ').toStdString(), handWritten.toHex(' ').toStdString());

    l.config.tlgTimeOut = 45;
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
    QByteArray expected = handWritten;
    expected.replace("Tlg_TimeOut=30", "Tlg_TimeOut=45");
    EXPECT_EQ(testsupport::readFile(path()).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

// The engine keeps its settings file: a read after a write, its own or another
// program's, sees what was written.
TEST_F(SettingsFileTest, AKeptFileReadsWhatWasWrittenSince)
{
    const SettingsFile kept(path());
    Loaded l;
    kept.ReadSettings(l.config, l.status, l.controls, l.copies);
    EXPECT_EQ(l.status.NumberOutput, 0);
    l.status.NumberOutput = 7;
    ASSERT_TRUE(kept.SaveCounters(l.status).ok());
    Loaded again;
    kept.ReadSettings(again.config, again.status, again.controls, again.copies);
    EXPECT_EQ(again.status.NumberOutput, 7);
    l.status.NumberOutput = 8;
    ASSERT_TRUE(SettingsFile(path()).SaveCounters(l.status).ok());
    kept.ReadSettings(again.config, again.status, again.controls, again.copies);
    EXPECT_EQ(again.status.NumberOutput, 8);
}

// A file edited by hand while the program runs: closing writes only what the
// program changed since it read the file, into the file as it is now. Each case
// edits the file after the read, changes the records, and says what the file
// must hold after the write, and which keys were kept as the user left them.
TEST_F(SettingsFileTest, HandEditsMadeWhileRunningAreKept)
{
    const QByteArray started = "[SERVER]\r\nport=16286\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=30\r\n";
    struct Case {
        const char* name;
        QByteArray handEdited;
        std::function<void(Loaded&)> programChange;
        QByteArray expected;
        QStringList kept;
    };
    const Case cases[] = {
        {"user's edits stay, the window's bounds are added",
         "[SERVER]\r\nport=16300\r\n[PATH]\r\ntimeout=25\r\n[OTHER]\r\nTlg_TimeOut=30\r\n",
         [](Loaded& l) {
             l.controls.bounds = {10, 20, 300, 400};
         },
         "[SERVER]\r\nport=16300\r\n[PATH]\r\ntimeout=25\r\n[OTHER]\r\nTlg_TimeOut=30\r\n\r\n[WINDOW]\r\nTop=10\r\n"
         "Left=20\r\nHeight=300\r\nWidth=400\r\n",
         {}},
        {"the program's change lands beside the user's",
         "[SERVER]\r\nport=16300\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=30\r\n",
         [](Loaded& l) { l.config.tlgTimeOut = 45; },
         "[SERVER]\r\nport=16300\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=45\r\n",
         {}},
        {"a key both changed keeps the user's value and is named",
         "[SERVER]\r\nport=16300\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=30\r\n",
         [](Loaded& l) {
             l.config.serverPort = 4000;
             l.config.pathTimeout = 12;
         },
         "[SERVER]\r\nport=16300\r\n[PATH]\r\ntimeout=12\r\n[OTHER]\r\nTlg_TimeOut=30\r\n",
         {"[SERVER] port"}},
        {"a key both changed alike is not named",
         "[SERVER]\r\nport=4000\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=30\r\n",
         [](Loaded& l) { l.config.serverPort = 4000; },
         "[SERVER]\r\nport=4000\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=30\r\n",
         {}},
        {"a remark the user added changes no value: the program's change lands beside it",
         "[SERVER]\r\nport=16286\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=030 ; seconds\r\n",
         [](Loaded& l) { l.config.tlgTimeOut = 45; },
         "[SERVER]\r\nport=16286\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=45 ; seconds\r\n",
         {}},
        {"a key the user removed stays removed",
         "[SERVER]\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=30\r\n",
         [](Loaded&) {},
         "[SERVER]\r\n[PATH]\r\ntimeout=10\r\n[OTHER]\r\nTlg_TimeOut=30\r\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::writeFile(path(), started));
        const SettingsFile kept(path());
        Loaded l;
        kept.ReadSettings(l.config, l.status, l.controls, l.copies);
        ASSERT_EQ(l.config.serverPort, 16286);
        ASSERT_TRUE(testsupport::writeFile(path(), c.handEdited));
        c.programChange(l);
        QStringList keptInFile;
        ASSERT_TRUE(kept.WriteSettings(l.config, l.status, l.controls, &keptInFile).ok());
        EXPECT_EQ(testsupport::readFile(path()).toStdString(), c.expected.toStdString());
        EXPECT_EQ(keptInFile, c.kept);
        // What the user kept is not the program's to write at the next write either.
        keptInFile.clear();
        ASSERT_TRUE(kept.WriteSettings(l.config, l.status, l.controls, &keptInFile).ok());
        EXPECT_EQ(testsupport::readFile(path()).toStdString(), c.expected.toStdString());
        EXPECT_TRUE(keptInFile.isEmpty());
    }
}

// A number followed by a remark reads as the number, and closing leaves the
// line as the user wrote it, whether or not the program kept what it read.
TEST_F(SettingsFileTest, NumbersWithARemarkAreReadAndTheirLinesKept)
{
    const QByteArray file = "[SERVER]\r\nport=16286 ; centre\r\nTCP=1 ;tcp\r\n[PATH]\r\ntimeout=10 ; seconds\r\n";
    for (const bool keptReader : {true, false}) {
        SCOPED_TRACE(keptReader ? "the reading object writes" : "another object writes");
        ASSERT_TRUE(testsupport::writeFile(path(), file));
        const SettingsFile kept(path());
        Loaded l;
        kept.ReadSettings(l.config, l.status, l.controls, l.copies);
        EXPECT_EQ(l.config.serverPort, 16286);
        EXPECT_EQ(l.config.pathTimeout, 10);
        EXPECT_TRUE(l.config.serverTCP);
        ASSERT_TRUE((keptReader ? kept : SettingsFile(path())).WriteSettings(l.config, l.status, l.controls).ok());
        EXPECT_EQ(testsupport::readFile(path()).toStdString(), file.toStdString());
    }
}

// A close that changed nothing leaves the file alone: the same bytes in the same
// file (its owner, its links, its inode), so that it needs no room on the disk and
// cannot fail there; a counter line the program did not read as a number is
// never rewritten either.
TEST_F(SettingsFileTest, ACloseThatChangedNothingLeavesTheFileAlone)
{
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"a file of plain keys", "[SERVER]\r\nport=16286\r\n[OTHER]\r\nTlg_TimeOut=30\r\n"},
        {"a counter followed by other text", "[STATUS]\r\nNumberInput=12 x\r\nNumberOutput=7\r\nMMDD=1217\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::writeFile(path(), c.file));
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
        const SettingsFile kept(path());
        Loaded l;
        kept.ReadSettings(l.config, l.status, l.controls, l.copies);
        ASSERT_TRUE(kept.WriteSettings(l.config, l.status, l.controls).ok());
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
        EXPECT_EQ(testsupport::readFile(path()).toStdString(), c.file.toStdString());
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    }
}

// The mode the program ends in is the one the next start takes (where the file
// does not start every run automatic): the program starts in the mode the file
// names, as the window sets it after its read, and the operator or the line
// switches it.
TEST_F(SettingsFileTest, TheModeTheProgramEndsInIsStored)
{
    const struct {
        const char* name;
        bool endsAutomatic;
        QByteArray stored;
        QByteArray expected;
    } cases[] = {
        {"started automatic, ended manual", false, "[OTHER]\r\nStartAutomateMode=0\r\n[STATUS]\r\nAutomatic=1\r\n",
         "[OTHER]\r\nStartAutomateMode=0\r\n[STATUS]\r\nAutomatic=0\r\n"},
        {"started manual, ended automatic", true, "[OTHER]\r\nStartAutomateMode=0\r\n[STATUS]\r\nAutomatic=0\r\n",
         "[OTHER]\r\nStartAutomateMode=0\r\n[STATUS]\r\nAutomatic=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::writeFile(path(), c.stored));
        const SettingsFile kept(path());
        Loaded l;
        l.status.AutomaticMode = kept.ReadSettings(l.config, l.status, l.controls, l.copies);
        ASSERT_NE(l.status.AutomaticMode, c.endsAutomatic);
        l.status.AutomaticMode = c.endsAutomatic;
        ASSERT_TRUE(kept.WriteSettings(l.config, l.status, l.controls).ok());
        EXPECT_EQ(testsupport::readFile(path()).toStdString(), c.expected.toStdString());
    }
}

// A file that turned into something the program does not read while it ran (saved
// as UTF-16, a link put in its place) keeps nothing "as in the file": the write
// fails and no key is named as kept.
TEST_F(SettingsFileTest, AFileThatCannotBeReadAtCloseNamesNoKeyAsKept)
{
    const QByteArray started = "[SERVER]\r\nport=16286\r\n";
    const QByteArray wide
        = QByteArray("\xFF\xFE") + QByteArray::fromRawData(reinterpret_cast<const char*>(u"[SERVER]\r\nport=16286\r\n"), 2 * 22);
    ASSERT_TRUE(testsupport::writeFile(path(), started));
    const SettingsFile kept(path());
    Loaded l;
    kept.ReadSettings(l.config, l.status, l.controls, l.copies);
    ASSERT_TRUE(testsupport::writeFile(path(), wide));
    l.config.serverPort = 4000;
    QStringList keptInFile;
    EXPECT_FALSE(kept.WriteSettings(l.config, l.status, l.controls, &keptInFile).ok());
    EXPECT_EQ(keptInFile, QStringList());
    EXPECT_EQ(testsupport::readFile(path()).toHex().toStdString(), wide.toHex().toStdString());
}

// A file an editor saved as UTF-8 with its byte order mark shows its Cyrillic as
// typed, and a value the program writes into it goes in the same encoding.
TEST_F(SettingsFileTest, AFileMarkedUtf8KeepsItsCyrillic)
{
    const QByteArray file = QByteArray("\xEF\xBB\xBF[OPERATOR]\r\nList=") + QStringLiteral("Петров,Иванов").toUtf8()
        + "\r\nCurrent=" + QStringLiteral("Петров").toUtf8() + "\r\n";
    ASSERT_TRUE(testsupport::writeFile(path(), file));
    const SettingsFile kept(path());
    Loaded l;
    kept.ReadSettings(l.config, l.status, l.controls, l.copies);
    EXPECT_EQ(l.controls.operatorItems, QStringList({QStringLiteral("Петров"), QStringLiteral("Иванов")}));
    l.controls.operatorIndex = 1;
    ASSERT_TRUE(kept.WriteSettings(l.config, l.status, l.controls).ok());
    const QByteArray written = testsupport::readFile(path());
    EXPECT_TRUE(written.contains(QStringLiteral("Current=\"Иванов\"").toUtf8())) << written.toHex(' ').toStdString();
}

// Where the file does not restore the window, the bounds it never read are the
// window's own: moved since, they are the program's change, stored and named as
// no one's edit.
TEST_F(SettingsFileTest, BoundsTheFileDoesNotRestoreAreStoredWhenMoved)
{
    ASSERT_TRUE(testsupport::writeFile(path(), "[WINDOW]\r\nRestorePosition=0\r\nTop=5\r\n"));
    const SettingsFile kept(path());
    Loaded l;
    l.controls.bounds.top = 40;
    kept.ReadSettings(l.config, l.status, l.controls, l.copies);
    l.controls.bounds.top = 70;
    QStringList keptInFile;
    ASSERT_TRUE(kept.WriteSettings(l.config, l.status, l.controls, &keptInFile).ok());
    EXPECT_EQ(keptInFile, QStringList());
    EXPECT_TRUE(testsupport::readFile(path()).contains("Top=70\r\n")) << testsupport::readFile(path()).toStdString();
}

TEST_F(SettingsFileTest, LegacyClearLockIsStoredHashed)
{
    ASSERT_TRUE(testsupport::writeFile(path(), "[OTHER]\r\nCode=1234\r\n"));
    Loaded l = load();
    EXPECT_TRUE(accessCodeMatches(l.config.Code, QStringLiteral("1234")));
    ASSERT_TRUE(SettingsFile(path()).WriteSettings(l.config, l.status, l.controls).ok());
    EXPECT_FALSE(testsupport::readFile(path()).contains("Code=1234"));
    const Loaded again = load();
    EXPECT_TRUE(isHashedAccessCode(again.config.Code));
    EXPECT_TRUE(accessCodeMatches(again.config.Code, QStringLiteral("1234")));
    EXPECT_FALSE(accessCodeMatches(again.config.Code, QStringLiteral("12345")));
}

TEST_F(SettingsFileTest, UnwritableFileReportsTheError)
{
    const QString missingFolder = m_dir.filePath(QStringLiteral("gone/vorlink.ini"));
    Loaded l;
    const SettingsFile file(missingFolder);
    for (const platform::Outcome& written : {file.WriteSettings(l.config, l.status, l.controls), file.SaveCounters(l.status)}) {
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(file.WriteFailureText(written),
                  QStringLiteral("Unable to write to %1: No such file or directory").arg(missingFolder));
    }
    EXPECT_FALSE(QFile::exists(missingFolder));
}

TEST(SettingsPath, RelativeBelowTheProgramFolderAbsoluteAsIs)
{
    EXPECT_EQ(settingsPath("/opt/vorlink", "prt\\"), "/opt/vorlink/prt/");
    EXPECT_EQ(settingsPath("/opt/vorlink", "/var/tlg/out\\"), "/var/tlg/out/");
}

} // namespace
