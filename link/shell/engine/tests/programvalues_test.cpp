/*
 * Tests the command-line parser, the place of the settings lock and the caption suffix.
 * ParseCommandLine takes the arguments and the program folder and returns the settings path, the
 * title, the single-instance name and the autorun suffix. settingsLockPlace turns a settings path
 * into a canonical folder and a lock file name, so that every spelling of one file gives the same
 * lock.
 */
#include "link/shell/engine/programvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

TEST(ParseCommandLine, Options)
{
    const QString folder = QStringLiteral("/opt/vorlink");
    // -i and -C give the settings path, joined to the option or as the next argument, and the last
    // one wins. A relative path stays relative, as b.ini shows. A bare -i or -t keeps the default,
    // but -t followed by an empty argument empties the title. Each -n adds its lowercased name to
    // the instance name, while the autorun suffix comes from the last -n only. Unknown options and
    // stray words change nothing.
    const struct {
        QStringList arguments;
        QString settingsPath;
        QString title;
        QString instance;
        QString autorun;
    } cases[] = {
        {{}, "/opt/vorlink/vorlink.ini", "Vumo/COM", "VORLINK_COM", ""},
        {{"-i/etc/Link.ini"}, "/etc/Link.ini", "Vumo/COM", "VORLINK_COM", ""},
        {{"-C", "/etc/Link.ini"}, "/etc/Link.ini", "Vumo/COM", "VORLINK_COM", ""},
        {{"-i"}, "/opt/vorlink/vorlink.ini", "Vumo/COM", "VORLINK_COM", ""},
        {{"-tЛиния 2"}, "/opt/vorlink/vorlink.ini", "Линия 2", "VORLINK_COM", ""},
        {{"-t"}, "/opt/vorlink/vorlink.ini", "Vumo/COM", "VORLINK_COM", ""},
        {{"-t", ""}, "/opt/vorlink/vorlink.ini", "", "VORLINK_COM", ""},
        {{"-nB2"}, "/opt/vorlink/vorlink.ini", "Vumo/COM", "VORLINK_COMb2", "b2"},
        {{"-n", "Second", "-n", "Third"}, "/opt/vorlink/vorlink.ini", "Vumo/COM", "VORLINK_COMsecondthird", "Third"},
        {{"-n"}, "/opt/vorlink/vorlink.ini", "Vumo/COM", "VORLINK_COM", ""},
        {{"-x", "-iа.ini", "-ib.ini", "stray"}, "b.ini", "Vumo/COM", "VORLINK_COM", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ProgramValues v = ParseCommandLine(c.arguments, folder);
        EXPECT_EQ(v.settingsPath, c.settingsPath);
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(v.singleInstanceName, c.instance);
        EXPECT_EQ(v.autorunSuffix, c.autorun);
    }
}

// One settings file, one lock beside it, however the copies name it; another
// file, another lock.
TEST(SettingsLockPlace, OnePlacePerSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("office")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("office")), dir.filePath(QStringLiteral("via-link"))));
    // The lock is taken once through the real path. The relative names below are read against the
    // current folder, which is changed and then restored, and the path through the symlinked
    // folder must resolve to the same canonical folder.
    const LockPlace lock = settingsLockPlace(dir.filePath(QStringLiteral("office/vorlink.ini")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("office"))));
    EXPECT_EQ(settingsLockPlace(QStringLiteral("vorlink.ini")), lock);
    EXPECT_EQ(settingsLockPlace(QStringLiteral("./../office/vorlink.ini")), lock);
    QDir::setCurrent(previous);
    EXPECT_EQ(settingsLockPlace(dir.filePath(QStringLiteral("via-link/vorlink.ini"))), lock);
    EXPECT_NE(settingsLockPlace(dir.filePath(QStringLiteral("office/other.ini"))), lock);
    EXPECT_NE(settingsLockPlace(dir.filePath(QStringLiteral("vorlink.ini"))), lock);
    EXPECT_EQ(lock.folder, QFileInfo(dir.filePath(QStringLiteral("office"))).canonicalFilePath());
    // The lock name is the settings file name with a leading dot and a .lock ending. A different
    // file in the same folder therefore gets a different lock.
    EXPECT_EQ(lock.fileName, QStringLiteral(".vorlink.ini.lock"));
}

TEST(CaptionSuffix, VersionAndBuildDate)
{
    // buildDate must be eleven characters long, and the suffix puts it between fixed texts.
    EXPECT_EQ(buildDate().size(), 11);
    EXPECT_EQ(captionSuffix(), " RU  Version: 1.15.1 Build: " + buildDate() + "  WinZelk Module");
}

} // namespace
