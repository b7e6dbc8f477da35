/*
 * Tests reading a version resource. The test program embeds its own through
 * WINZELK_VERSION_RESOURCE, and TGetVersionInfoFromFile must list its non-empty entries. Feeding
 * LoadFromResource built byte strings shows that reading stops at the first entry out of place, or
 * when there is no translation or a value is no UTF-8. Files without a resource, and names that
 * are no program file, must give no entries and an empty ReadElfSection.
 */
#include "mysqlaccess/utils/getfilever.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Places these zero-terminated pairs in the test program's own .winzelk_version section, so the
// first test reads back exactly this text.
WINZELK_VERSION_RESOURCE(testVersionResource,
                         "Translation\0"
                         "040904E4\0"
                         "CompanyName\0Veltro\0"
                         "FileDescription\0Test program\0"
                         "FileVersion\0"
                         "1.2.3.4\0"
                         "InternalName\0test\0"
                         "LegalCopyright\0\0"
                         "OriginalFilename\0test\0"
                         "ProductName\0Quarim\0"
                         "ProductVersion\0"
                         "1.2\0"
                         "ProductType\0tool\0");

namespace {

// Builds resource bytes: the Translation pair first, then each text of pairs zero-terminated in
// order, then tail appended raw for bytes no QString could carry.
platform::FileBytes resource(const QStringList& pairs, const QByteArray& tail = {})
{
    QByteArray bytes = QByteArrayLiteral("Translation\0"
                                         "040904E4\0");
    for (const QString& text : pairs)
        bytes += text.toUtf8() + '\0';
    return platform::FileBytes(bytes + tail);
}

} // namespace

TEST(GetFileVer, ReadsTheProgramsOwnVersionResource)
{
    const TGetVersionInfoFromFile info(QCoreApplication::applicationFilePath());
    EXPECT_EQ(info.FileName(), QCoreApplication::applicationFilePath());
    // an empty value (LegalCopyright) is left out
    EXPECT_EQ(info.Names(),
              (QStringList{"CompanyName", "FileDescription", "FileVersion", "InternalName", "OriginalFilename", "ProductName",
                           "ProductVersion", "ProductType"}));
    // Names match regardless of case, and an absent name gives an empty text.
    EXPECT_EQ(info.GetValue(QStringLiteral("filedescription")), QStringLiteral("Test program"));
    EXPECT_EQ(info.GetValue(QStringLiteral("FileVersion")), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(info.GetValue(QStringLiteral("Comments")), QString());
}

TEST(GetFileVer, ReadingStopsAtTheFirstMissingEntry)
{
    TGetVersionInfoFromFile info(QString{});
    EXPECT_EQ(info.FileName(), QString());

    // Without CompanyName first nothing is read, even though both entries present are well formed.
    info.LoadFromResource(resource({"FileDescription", "x", "FileVersion", "1"}));
    EXPECT_TRUE(info.Names().isEmpty());

    const QStringList allButType{"CompanyName",    "c", "FileDescription",  "d", "FileVersion", "v", "InternalName",   "i",
                                 "LegalCopyright", "l", "OriginalFilename", "o", "ProductName", "p", "ProductVersion", "pv"};
    info.LoadFromResource(resource(allButType));
    // The first eight names are read because only the last one, ProductType, is absent; pv is
    // ProductVersion's value.
    EXPECT_EQ(info.Names().size(), 8);
    EXPECT_EQ(info.Values().last(), QStringLiteral("pv"));

    info.LoadFromResource(platform::FileBytes(QByteArrayLiteral("CompanyName\0c\0")));
    EXPECT_TRUE(info.Names().isEmpty()) << "no translation";

    // A value that is no UTF-8 is no entry: never shown with U+FFFD in its place.
    info.LoadFromResource(resource({"CompanyName", "c"}, QByteArrayLiteral("FileDescription\0\xC3(\0FileVersion\0v\0")));
    EXPECT_EQ(info.Names(), QStringList{QStringLiteral("CompanyName")});
}

TEST(GetFileVer, FilesWithoutAResource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("plain.txt"));
    ASSERT_TRUE(testsupport::writeFile(text,
                                       "\x7f"
                                       "ELF but not really"));
    const TGetVersionInfoFromFile info(text);
    EXPECT_EQ(info.FileName(), text);
    EXPECT_TRUE(info.Names().isEmpty());
    // Bytes that merely start like an ELF file give an empty section, while the test program's
    // .text section is found.
    EXPECT_TRUE(ReadElfSection(text, QByteArrayLiteral(".text")).isEmpty());
    EXPECT_FALSE(ReadElfSection(QCoreApplication::applicationFilePath(), QByteArrayLiteral(".text")).isEmpty());
}

// A name that is no program file gives no version and never holds the program: a
// FIFO without a writer, a device, a link to either, a folder, 1 GiB of nothing.
TEST(GetFileVer, WhatIsNoFileGivesNoVersionAndNoWait)
{
    // Each kind gets a fresh folder so one entry cannot affect the next; SCOPED_TRACE names the
    // kind in any failure.
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        QTemporaryDir dir;
        const testsupport::HostileEntry entry(dir.filePath(QStringLiteral("program")), kind);
        ASSERT_TRUE(entry.made());
        EXPECT_TRUE(ReadElfSection(entry.path(), QByteArrayLiteral(".winzelk_version")).isEmpty());
        EXPECT_TRUE(TGetVersionInfoFromFile(entry.path()).Names().isEmpty());
        EXPECT_EQ(entry.changes(), QString());
    }
}
