/*
 * Table test of ReadTlgExchangeSettings. Each case writes winzelk.ini, and vorlink.ini when given,
 * into a fresh temporary folder. It then reads the settings through a scripted UI and compares the
 * boxes shown and the values read. As the cases expect, missing keys fall back to "output" and
 * "input", and a missing or unreadable time zone falls back to 0.
 */
#include "workstation/telegrams/services/tlgexchangesettings.h"

#include "testsupport/files.h"
#include "testsupport/scriptedui.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

using testsupport::writeFile;

TEST(TlgExchangeSettings, FoldersWithTheirErrorBoxAndTheLinkProgramsTimeZone)
{
    struct Case {
        const char* name;
        QByteArray winzelk;
        QByteArray vorlink; // empty: no file
        QString outputDir;
        QString inputDir;
        int correctTimeTZ;
        QStringList box;
    };
    // The UTF-16 case gives its length because its bytes hold zeros, which would otherwise end the
    // text early; "%1" in an expected box stands for the vorlink.ini path.
    const Case cases[] = {
        {"both keys", "[MAIN]\r\noutputDir=out2\r\ninputDir=in2\r\n", "[OTHER]\r\nCorrectTimeTZ=-3\r\n", "out2", "in2", -3, {}},
        {"output key missing",
         "[MAIN]\r\ninputDir=in2\r\n",
         "",
         "output",
         "in2",
         0,
         {"message\tОшибка\tОшибка ini-файла\\nНе найдена переменная [MAIN].outputDir"}},
        {"no MAIN section",
         "[COMMON]\r\nx=1\r\n",
         "[OTHER]\r\nCorrectTimeTZ=2\r\n",
         "output",
         "input",
         2,
         {"message\tОшибка\tОшибка ini-файла\\nНе найдена секция [MAIN]\\nНе найдена секция [MAIN]"}},
        {"time zone no number", "[MAIN]\r\noutputDir=o\r\ninputDir=i\r\n", "[OTHER]\r\nCorrectTimeTZ=abc\r\n", "o", "i", 0, {}},
        {"time zone with a remark",
         "[MAIN]\r\noutputDir=o\r\ninputDir=i\r\n",
         "[OTHER]\r\nCorrectTimeTZ=-2 ; Kaliningrad\r\n",
         "o",
         "i",
         -2,
         {}},
        {"link settings in UTF-16",
         "[MAIN]\r\noutputDir=o\r\ninputDir=i\r\n",
         QByteArray("\xFF\xFE[\0O\0T\0H\0E\0R\0]\0\r\0\n\0", 20),
         "o",
         "i",
         0,
         {"message\tОшибка\tОшибка ini-файла\\nФайл %1 не прочитан: файл сохранен в кодировке UTF-16 (Юникод), а не в "
          "8-битной\\n[OTHER] CorrectTimeTZ = 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so no file from an earlier case is read.
        QTemporaryDir dir;
        ASSERT_TRUE(writeFile(dir.filePath("winzelk.ini"), c.winzelk));
        if (!c.vorlink.isEmpty()) {
            ASSERT_TRUE(writeFile(dir.filePath("vorlink.ini"), c.vorlink));
        }
        testsupport::ScriptedUi ui;
        const TlgExchangeSettings read = ReadTlgExchangeSettings(dir.filePath("winzelk.ini"), ui);
        QStringList box = c.box;
        // The folder's path differs on each run, so it is put into the expected text here.
        box.replaceInStrings(QStringLiteral("%1"), dir.filePath("vorlink.ini"));
        // ScriptedUi records each box as one line of tab-separated kind, caption and text.
        EXPECT_EQ(box, ui.lines);
        EXPECT_EQ(dir.filePath("winzelk.ini"), read.settingsPath);
        EXPECT_EQ(c.outputDir, read.outputDir);
        EXPECT_EQ(c.inputDir, read.inputDir);
        EXPECT_EQ(c.correctTimeTZ, read.correctTimeTZ);
    }
}

} // namespace
