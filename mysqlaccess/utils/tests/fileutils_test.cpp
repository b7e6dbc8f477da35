/*
 * Tests the file helpers against real files in temporary directories: SplitFileExt on paths whose
 * directories contain dots, FindFiles with and without the any-file attribute, and GetTempDir with
 * GetTempFile. The helpers touch and names keep the tests short.
 */
#include "mysqlaccess/utils/fileutils.h"

#include "testsupport/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void touch(const QString& path, const QByteArray& content = {})
{
    // A fatal assertion in a void helper returns only from the helper; the calling test records
    // the failure and goes on.
    ASSERT_TRUE(testsupport::writeFile(path, content));
}

QStringList names(const TFileSearchList& list)
{
    QStringList result;
    for (const TFileSearch& entry : list)
        result << entry.Name;
    return result;
}

} // namespace

TEST(FileUtils, SplitFileExt)
{
    struct Case {
        const char* fileName;
        const char* name;
        const char* ext;
    };
    // A dot inside a directory name, after '/' or '\', is no extension. A trailing dot is an
    // extension of its own, and a dot after a drive colon still splits.
    const Case cases[] = {
        {"report.rtm", "report", ".rtm"},
        {"/data/my.db/report", "/data/my.db/report", ""},
        {"C:\\saves\\my.db\\query", "C:\\saves\\my.db\\query", ""},
        {"/data/a.b.sql", "/data/a.b", ".sql"},
        {"noext", "noext", ""},
        {"trailing.", "trailing", "."},
        {"c:.x", "c:", ".x"},
    };
    for (const Case& c : cases) {
        const TFileNameParts parts = SplitFileExt(QString::fromUtf8(c.fileName));
        EXPECT_EQ(parts.Name, QString::fromUtf8(c.name)) << c.fileName;
        EXPECT_EQ(parts.Ext, QString::fromUtf8(c.ext)) << c.fileName;
    }
}

TEST(FileUtils, FindFilesMatchesMasksWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(QStringLiteral("b.sql")), "select 1");
    touch(dir.filePath(QStringLiteral("A.SQL")));
    touch(dir.filePath(QStringLiteral("c.rtm")));
    touch(dir.filePath(QStringLiteral(".hidden.sql")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.sql")));

    // With attribute 0 only plain, visible files are expected: the hidden file and the directory
    // are left out. b.sql holds the 8 bytes of "select 1".
    const auto plain = FindFiles(dir.path() + QStringLiteral("/*.sql"), 0);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(names(*plain), (QStringList{QStringLiteral("A.SQL"), QStringLiteral("b.sql")}));
    EXPECT_EQ(plain->at(1).Size, 8);
    EXPECT_TRUE(plain->at(1).Time.isValid());

    const auto any = FindFiles(dir.path() + QStringLiteral("/*.sql"), faAnyFile);
    ASSERT_TRUE(any.has_value());
    EXPECT_EQ(names(*any),
              (QStringList{QStringLiteral(".hidden.sql"), QStringLiteral("A.SQL"), QStringLiteral("b.sql"),
                           QStringLiteral("folder.sql")}));
    // The fourth entry is folder.sql, reported with the directory attribute.
    EXPECT_TRUE(any->at(3).Attr & faDirectory);

    // No match, a missing directory and a mask with no directory each give no value rather than an
    // empty list.
    EXPECT_FALSE(FindFiles(dir.path() + QStringLiteral("/*.frm"), faAnyFile).has_value());
    EXPECT_FALSE(FindFiles(dir.path() + QStringLiteral("/missing/*.sql"), faAnyFile).has_value());
    EXPECT_FALSE(FindFiles(QStringLiteral("*.sql"), faAnyFile).has_value());
}

TEST(FileUtils, TempFileIsCreatedOwnerOnlyAndHandedOverOpen)
{
    EXPECT_TRUE(GetTempDir().endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(GetTempDir()).isDir());

    const auto first = GetTempFile();
    const auto second = GetTempFile(QStringLiteral(".txt"));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isOpen());
    EXPECT_NE(first->fileName(), second->fileName());
    EXPECT_TRUE(first->fileName().startsWith(GetTempDir()));
    EXPECT_TRUE(second->fileName().endsWith(QStringLiteral(".txt")));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(second->fileName()).constData(), &st), 0);
    // The new file is readable and writable by its owner only, and it starts empty.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    // the file stays for the program that is handed its name
    ASSERT_EQ(second->write("data"), 4);
    const QString name = second->fileName();
    second->close();
    EXPECT_EQ(testsupport::readFile(name), QByteArray("data"));
    QFile::remove(name);
    QFile::remove(first->fileName());
}
