/*
 * Checks that a dump profile stored in the settings file survives a read and a write-back
 * unchanged. kStored is written into a temporary folder and loaded into a SettingsStore.
 * ReadDumpProfile then fills a TMySQLDumpOptions from the Nightly section under kProfiles, and the
 * test checks the parsed table list, option sets, compression flags and port. WriteDumpProfile
 * writes the profile back into the same store, which is saved and must equal kStored byte for
 * byte.
 */
#include "admin/shell/dumpprofiles.h"
#include "admin/shell/settingsstore.h"

#include "common/commatext/commatext.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

namespace {

using namespace quarim;

// Store key that holds the profiles; each profile is a child section named after it, as the
// Nightly section in kStored shows.
const QString kProfiles = QStringLiteral("Software/Veltro/Quarim/DumpOptions/Profiles");

// A profile as an installation keeps it: a table name with a blank in quotes, set
// texts in the stored order, a password enciphered with the default key.
const QByteArray kStored = "# Quarim settings store 1\n"
                           "[Software]\n"
                           "[Software/Veltro]\n"
                           "[Software/Veltro/Quarim]\n"
                           "[Software/Veltro/Quarim/DumpOptions]\n"
                           "[Software/Veltro/Quarim/DumpOptions/Profiles]\n"
                           "[Software/Veltro/Quarim/DumpOptions/Profiles/Nightly]\n"
                           "DumpFile=sz:nightly.sql\n"
                           "LogFileName=sz:nightly.log\n"
                           "SourceCompression=sz:Yes\n"
                           "SourceDatabase=sz:quarim_demo\n"
                           "SourceOptions=sz:[soLockTables]\n"
                           "SourcePort=sz:13446\n"
                           "SourcePwd=sz:FE23AA771F142A\n"
                           "SourceServer=sz:127.0.0.1\n"
                           "SourceTables=sz:\"my table\",colours\n"
                           "SourceUserName=sz:winzelk\n"
                           "TargetCompression=sz:No\n"
                           "TargetDatabase=sz:copy\n"
                           "TargetOptions=sz:[toCreateTables,toDropTables,toCreateRecords,toDumpToFile,toLogToFile]\n"
                           "TargetPort=sz:3306\n"
                           "TargetPwd=sz:\n"
                           "TargetServer=sz:\n"
                           "TargetUserName=sz:\n";

// Reads the profile, checks what the texts became, then writes it back; reading and writing must
// both go through the same key kProfiles.
TEST(DumpProfiles, AStoredProfileReadsAndWritesBackByteForByte)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("quarim.settings"), kStored));
    SettingsStore store(folder.filePath(QStringLiteral("quarim.settings")));
    ASSERT_TRUE(store.load());

    TMySQLDumpOptions profile;
    // Name matches the Nightly section of kStored.
    profile.Name = QStringLiteral("Nightly");
    ASSERT_TRUE(ReadDumpProfile(profile, store, kProfiles));
    // The quoted name comes back without its quotes, so a blank inside a table name survives the
    // comma text.
    EXPECT_EQ(common::splitCommaText(profile.SourceTables), (QStringList{QStringLiteral("my table"), QStringLiteral("colours")}));
    EXPECT_TRUE(profile.SourceOptions.test(soLockTables));
    EXPECT_FALSE(profile.SourceOptions.test(soFlushLogs));
    for (const TMySQLDumpTrgOption option : {toCreateTables, toDropTables, toCreateRecords, toDumpToFile, toLogToFile})
        EXPECT_TRUE(profile.TargetOptions.test(option)) << int(option);
    // A count of exactly 5 also proves that no bit beyond the five listed was set while parsing
    // the bracketed set text.
    EXPECT_EQ(profile.TargetOptions.count(), 5u);
    // The stored texts "Yes" and "No" become true and false.
    EXPECT_TRUE(profile.SourceCompression);
    EXPECT_FALSE(profile.TargetCompression);
    EXPECT_EQ(profile.SourcePort, QStringLiteral("13446"));

    WriteDumpProfile(profile, store, kProfiles);
    ASSERT_TRUE(store.save());
    // Byte equality means the write keeps the header line, the key order, every "sz:" prefix and
    // the keys whose values are empty.
    EXPECT_EQ(folder.read(QStringLiteral("quarim.settings")), kStored);
}

} // namespace
