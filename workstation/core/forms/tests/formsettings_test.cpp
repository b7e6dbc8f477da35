/*
 * Exercises the form settings file in a temporary folder. It opens once per run, and the file on
 * disk is created only by the first write. A placement reads back through a separate file object,
 * and missing keys fall back to the given defaults.
 */
#include "workstation/core/forms/formsettings.h"

#include "workstation/core/settings/extinifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace workstation;

namespace {

struct FormSettingsTest : ::testing::Test {
    QTemporaryDir dir;
    FormSettingsFile settings;
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("Dovrant.set")); }
};

TEST_F(FormSettingsTest, FirstWrittenPlacementCreatesTheFileAndReadsBack)
{
    ASSERT_EQ(settings.File(), nullptr);
    TExtIniFile* file = settings.Open(dir.path());
    ASSERT_NE(file, nullptr);
    // A second Open with another folder returns the first file, and nothing is on disk until
    // something is written.
    EXPECT_EQ(settings.Open(QDir::tempPath()), file) << "one file per run";
    EXPECT_EQ(settings.File(), file);
    EXPECT_FALSE(QFileInfo::exists(path()));

    const WindowPlacement written{false, 40, 30, 640, 480};
    ASSERT_TRUE(WritePlacement(*file, QStringLiteral("TMainForm"), written));
    ASSERT_TRUE(QFileInfo::exists(path()));

    // Read through a file object of its own, with defaults that differ everywhere.
    TExtIniFile again(path());
    EXPECT_EQ(ReadPlacement(again, QStringLiteral("TMainForm"), WindowPlacement{true, 1, 2, 3, 4}), written);
    EXPECT_EQ(again.readString(QStringLiteral("TMainForm"), QStringLiteral("Top")), QStringLiteral("40"));
    EXPECT_EQ(again.readString(QStringLiteral("TMainForm"), QStringLiteral("Left")), QStringLiteral("30"));
    EXPECT_TRUE(again.valueExists(QStringLiteral("TMainForm"), QStringLiteral("maximize")));
}

TEST_F(FormSettingsTest, MissingKeysGiveTheDesignValues)
{
    TExtIniFile file(path());
    ASSERT_TRUE(file.WriteInteger(QStringLiteral("TMsgForm"), QStringLiteral("Width"), 500));
    const WindowPlacement defaults{true, 10, 20, 300, 200};
    // TMainForm has no keys, so every field comes from the defaults; TMsgForm has only Width, so
    // 500 replaces 300 and the rest stay.
    EXPECT_EQ(ReadPlacement(file, QStringLiteral("TMainForm"), defaults), defaults);
    EXPECT_EQ(ReadPlacement(file, QStringLiteral("TMsgForm"), defaults), (WindowPlacement{true, 10, 20, 500, 200}));
}

} // namespace
