/*
 * Tests the console's helpers directly with table-driven cases. They cover the maintenance
 * statements and captions, which tools a server version enables, how selected tables become a
 * comma list, which names may save a query file, renaming a saved query file, the busy messages,
 * and the picture chosen for a query type. Only the rename test touches the file system, and it
 * works in a temporary folder.
 */
#include "admin/tools/dbconsole.h"

#include "mysqlaccess/model/admmodel.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace quarim;
using namespace quarim::dbconsole;

TEST(DbConsole, MaintenanceStatementsAndCaptions)
{
    // The tag picks the option word. For Check, tags 1 to 4 give quick, fast, changed and
    // extended, while 0 and an unlisted tag such as 7 add nothing. For Repair, 1 gives quick, 2
    // gives extended and 0 gives nothing. The table list is pasted after "table" unchanged.
    struct Case {
        Maintenance command;
        int tag;
        const char* statement;
    } const cases[] = {
        {Maintenance::Optimize, 0, "optimize table a, b"},   {Maintenance::Check, 0, "check table a, b"},
        {Maintenance::Check, 1, "check table a, b quick"},   {Maintenance::Check, 2, "check table a, b fast"},
        {Maintenance::Check, 3, "check table a, b changed"}, {Maintenance::Check, 4, "check table a, b extended"},
        {Maintenance::Check, 7, "check table a, b"},         {Maintenance::Analyze, 0, "analyze table a, b"},
        {Maintenance::Repair, 1, "repair table a, b quick"}, {Maintenance::Repair, 2, "repair table a, b extended"},
        {Maintenance::Repair, 0, "repair table a, b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaintenanceStatement(c.command, c.tag, QStringLiteral("a, b")), QString::fromLatin1(c.statement));
    // The caption is built from the command's name.
    EXPECT_EQ(MaintenanceCaption(Maintenance::Repair), QStringLiteral("Repair table results"));
    EXPECT_EQ(MaintenanceCaption(Maintenance::Check), QStringLiteral("Check table results"));
}

TEST(DbConsole, ToolsEnabledByServerVersion)
{
    // Each case sits on one side of a threshold. Optimize turns on at 32208, check at 32313,
    // analyze at 32322 and the check options at 32323, and a much larger version enables
    // everything.
    struct Case {
        quint32 intVer;
        bool optimize, check, checkOptions, analyze;
    } const cases[] = {
        {32207, false, false, false, false}, {32208, true, false, false, false}, {32313, true, true, false, false},
        {32322, true, true, false, true},    {32323, true, true, true, true},    {100611, true, true, true, true},
    };
    for (const Case& c : cases) {
        const ToolsEnabled e = ToolsEnabledFor(c.intVer);
        EXPECT_EQ(e.optimize, c.optimize) << c.intVer;
        EXPECT_EQ(e.check, c.check) << c.intVer;
        // Repair is expected to switch on at exactly the same version as check.
        EXPECT_EQ(e.repair, c.check) << c.intVer;
        EXPECT_EQ(e.checkOptions, c.checkOptions) << c.intVer;
        EXPECT_EQ(e.analyze, c.analyze) << c.intVer;
    }
}

TEST(DbConsole, EveryEngineOfTheSelectionIsListed)
{
    // noStatus has no Type set, and it must still be listed by name.
    mysqlaccess::TAdmTable a, b, c, noStatus;
    a.Name = QStringLiteral("a");
    a.Type = QStringLiteral("MyISAM");
    b.Name = QStringLiteral("b");
    b.Type = QStringLiteral("InnoDB");
    c.Name = QStringLiteral("c");
    c.Type = QStringLiteral("Aria");
    noStatus.Name = QStringLiteral("n");
    // The engine does not filter the list: MyISAM, InnoDB and Aria tables all appear, joined by a
    // comma and a space. The first argument is null in every case.
    EXPECT_EQ(BuildTableList(nullptr, {&a, &b, &c}), QStringLiteral("a, b, c"));
    EXPECT_EQ(BuildTableList(nullptr, {&b}), QStringLiteral("b"));
    EXPECT_EQ(BuildTableList(nullptr, {&noStatus}), QStringLiteral("n"));
    // An item without table first (the list's own header row) selects nothing.
    EXPECT_EQ(BuildTableList(nullptr, {nullptr, &a}), QString());
}

TEST(DbConsole, SaveNamesAreOneFileNameComponent)
{
    // Refused: empty or blank names, dot and dot-dot (even padded with spaces), and any name
    // holding a slash.
    for (const char* bad : {"", "  ", ".", "..", " .. ", "a/b", "../x"})
        EXPECT_FALSE(ValidSaveName(QString::fromLatin1(bad))) << bad;
    // An embedded NUL character makes the name invalid too.
    EXPECT_FALSE(ValidSaveName(QStringLiteral("a") + QChar(0)));
    // Dots are accepted when the whole name is not . or .., and a backslash counts as an ordinary
    // character.
    for (const char* good : {"q", "my query", "a.b", "...", "a\\b"})
        EXPECT_TRUE(ValidSaveName(QString::fromLatin1(good))) << good;
}

TEST(DbConsole, RenamedFileStaysInItsFolderAndReplacesNothing)
{
    testsupport::TempFolder folder;
    const QString first = folder.filePath(QStringLiteral("q1.sql"));
    const QString other = folder.filePath(QStringLiteral("q2.sql"));
    for (const QString& path : {first, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("select 1");
    }
    // RenameSavedFile takes the path by reference and, as the checks below show, changes it only
    // when the rename succeeds.
    QString name = first;
    // q2.sql already exists, so the rename fails instead of replacing the other file.
    EXPECT_FALSE(RenameSavedFile(name, QStringLiteral("q2"), QStringLiteral(".sql")));
    // A new name that climbs out of the folder is refused, and name still holds the first path.
    EXPECT_FALSE(RenameSavedFile(name, QStringLiteral("../q3"), QStringLiteral(".sql")));
    EXPECT_EQ(name, first);
    // The new name plus the extension lands in the same folder, and the old file no longer exists
    // afterwards.
    EXPECT_TRUE(RenameSavedFile(name, QStringLiteral("q3"), QStringLiteral(".sql")));
    EXPECT_EQ(name, folder.filePath(QStringLiteral("q3.sql")));
    EXPECT_TRUE(QFile::exists(name));
    EXPECT_FALSE(QFile::exists(first));
}

TEST(DbConsole, Texts)
{
    // The last flag switches the text from open to in design. The two sentences are joined with
    // CRLF.
    EXPECT_EQ(TableBusy(QStringLiteral("delete"), QStringLiteral("orders"), false),
              QStringLiteral("You can't delete the table orders while it's open.\r\nClose the table, and then delete it."));
    EXPECT_EQ(TableBusy(QStringLiteral("rename"), QStringLiteral("orders"), true),
              QStringLiteral("You can't rename the table orders while it's in design.\r\nClose the design, and then rename it."));
    EXPECT_EQ(QueryBusy(QStringLiteral("delete"), QStringLiteral("q")),
              QStringLiteral("You can't delete the query q while it's open.\r\nClose the query, and then delete it."));
    // The picture depends on the query type and the flag. A load query without the flag, and a
    // query of type none, both get kPicNone.
    EXPECT_EQ(QueryPicture(mysqlaccess::qtLoad, true), 62);
    EXPECT_EQ(QueryPicture(mysqlaccess::qtLoad, false), kPicNone);
    EXPECT_EQ(QueryPicture(mysqlaccess::qtReplace, false), 39);
    EXPECT_EQ(QueryPicture(mysqlaccess::qtNone, true), kPicNone);
}
