// The dump pieces the dialog and the command line share, without a server.
#include "admin/shell/displayformats.h"
#include "admin/shell/dumpcommandline.h"
#include "admin/shell/dumpsetup.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace quarim;
using mysqlaccess::TMySQLDumpTrgOption;

// clicks are applied in order through Set. Every option missing from checked is expected
// unchecked, and every option missing from disabled is expected enabled.
struct RuleCase {
    const char* name;
    std::vector<std::pair<TMySQLDumpTrgOption, bool>> clicks;
    std::vector<TMySQLDumpTrgOption> checked;
    std::vector<TMySQLDumpTrgOption> disabled;
};

// Rules shown by the cases: the two table-creation boxes are enabled only while toCreateTables is
// checked, and unchecking it clears them. The four insert and lock boxes are enabled only while
// toCreateRecords is checked, and come back unchecked when it is checked again. Checking
// toDelayedInsert clears and disables toLockTables, and Set on a disabled box leaves it unchecked.
TEST(DumpOptionBoxes, CheckBoxRules)
{
    const RuleCase cases[] = {
        {"fresh boxes",
         {},
         {},
         {toTableCreateOptions, toDropTables, toDelayedInsert, toCompleteInsert, toExtendedInsert, toLockTables}},
        {"create tables enables its two",
         {{toCreateTables, true}, {toDropTables, true}},
         {toCreateTables, toDropTables},
         {toDelayedInsert, toCompleteInsert, toExtendedInsert, toLockTables}},
        {"unchecking create tables clears its two",
         {{toCreateTables, true}, {toDropTables, true}, {toTableCreateOptions, true}, {toCreateTables, false}},
         {},
         {toTableCreateOptions, toDropTables, toDelayedInsert, toCompleteInsert, toExtendedInsert, toLockTables}},
        {"records off and on again: all four enabled, unchecked",
         {{toCreateRecords, true},
          {toExtendedInsert, true},
          {toLockTables, true},
          {toCreateRecords, false},
          {toCreateRecords, true}},
         {toCreateRecords},
         {toTableCreateOptions, toDropTables}},
        {"delayed insert clears and disables the locks",
         {{toCreateRecords, true}, {toLockTables, true}, {toDelayedInsert, true}},
         {toCreateRecords, toDelayedInsert},
         {toTableCreateOptions, toDropTables, toLockTables}},
        {"a disabled box cannot be checked",
         {{toLockTables, true}, {toDropTables, true}},
         {},
         {toTableCreateOptions, toDropTables, toDelayedInsert, toCompleteInsert, toExtendedInsert, toLockTables}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        DumpOptionBoxes boxes;
        for (auto [option, checked] : c.clicks)
            boxes.Set(option, checked);
        // Every index from 0 to kCount - 1 is cast to an option, so every box is compared, not
        // just the listed ones.
        for (int o = 0; o < DumpOptionBoxes::kCount; ++o) {
            const auto option = static_cast<TMySQLDumpTrgOption>(o);
            const bool checked = std::find(c.checked.begin(), c.checked.end(), option) != c.checked.end();
            const bool disabled = std::find(c.disabled.begin(), c.disabled.end(), option) != c.disabled.end();
            EXPECT_EQ(boxes.Checked(option), checked) << o;
            EXPECT_EQ(boxes.Enabled(option), !disabled) << o;
        }
    }
}

// Load accepts a set holding toCreateDatabase, but Options() returns the set without it while
// keeping the loaded and newly set boxes.
TEST(DumpOptionBoxes, OptionsNeverHoldCreateDatabase)
{
    DumpOptionBoxes boxes;
    TMySQLDumpTrgOptions stored;
    for (const auto option : {toCreateRecords, toExtendedInsert, toDumpToFile, toCreateDatabase})
        stored.set(option);
    boxes.Load(stored);
    boxes.Set(toLogToFile, true);
    TMySQLDumpTrgOptions expected;
    for (const auto option : {toCreateRecords, toExtendedInsert, toDumpToFile, toLogToFile})
        expected.set(option);
    EXPECT_EQ(boxes.Options(), expected);
}

// Accepted names start with an ASCII letter or underscore and go on with letters, digits or
// underscores. "nightly" is refused because it matches the existing "Nightly" regardless of case;
// empty and non-ASCII names are refused too.
TEST(DumpSetUp, ProfileNames)
{
    TMySQLDumpOptionList profiles;
    profiles.AddProfile(QStringLiteral("Nightly"));
    const std::pair<const char*, bool> cases[] = {
        {"Default", true},     {"_x9", true},          {"a", true},        {"", false},        {"9lives", false},
        {"with blank", false}, {"with-hyphen", false}, {"nightly", false}, {"Ünicode", false},
    };
    for (auto [name, accepted] : cases)
        EXPECT_EQ(IsValidNewProfileName(QString::fromUtf8(name), profiles), accepted) << name;
    EXPECT_EQ(ProfileNameRefusedText(QStringLiteral("9a")),
              QStringLiteral("The Dump Profile name \"9a\" is either invalid or already exist"));
}

// Spaces are trimmed and 0 to 65535 are accepted. Text that is empty or not a number falls back to
// 3306, while a number out of range, above or below, throws.
TEST(DumpSetUp, PortTexts)
{
    EXPECT_EQ(DumpPortFromText(QStringLiteral("13306")), 13306);
    EXPECT_EQ(DumpPortFromText(QStringLiteral(" 0 ")), 0);
    EXPECT_EQ(DumpPortFromText(QStringLiteral("65535")), 65535);
    EXPECT_EQ(DumpPortFromText(QStringLiteral("abc")), 3306);
    EXPECT_EQ(DumpPortFromText(QString()), 3306);
    EXPECT_THROW(DumpPortFromText(QStringLiteral("70000")), mysqlaccess::Exception);
    EXPECT_THROW(DumpPortFromText(QStringLiteral("-1")), mysqlaccess::Exception);
}

// A complete profile that dumps to a file. TargetPort "x" is not a number, so a server copy falls
// back to port 3306.
TMySQLDumpOptions profile()
{
    TMySQLDumpOptions p;
    p.SourceServer = QStringLiteral("src");
    p.SourcePort = QStringLiteral("13306");
    p.SourceUserName = QStringLiteral("su");
    p.SourcePwd = QStringLiteral("sp");
    p.SourceDatabase = QStringLiteral("sdb");
    p.SourceCompression = true;
    p.TargetServer = QStringLiteral("trg");
    p.TargetPort = QStringLiteral("x");
    p.TargetUserName = QStringLiteral("tu");
    p.TargetPwd = QStringLiteral("tp");
    p.TargetDatabase = QStringLiteral("tdb");
    p.DumpFile = QStringLiteral("d.sql");
    p.LogFileName = QStringLiteral("d.log");
    p.SourceOptions.set(soLockTables);
    p.TargetOptions.set(toCreateDatabase);
    p.TargetOptions.set(toExtendedInsert);
    p.TargetOptions.set(toDumpToFile);
    return p;
}

// DumpTargetProblem and SetUpDumpEngine agree: whenever the first names a problem, the second
// throws. A file name of one blank counts as missing, and a log file is required only while
// toLogToFile is set.
TEST(DumpSetUp, ProfilesThatWouldWriteNothingAskedForAreRefused)
{
    const struct {
        std::function<void(TMySQLDumpOptions&)> change;
        const char* problem;
    } cases[] = {
        {[](TMySQLDumpOptions&) {}, ""},
        {[](TMySQLDumpOptions& p) { p.TargetOptions.reset(toDumpToFile); }, "The dump writes neither to a file nor to a server."},
        {[](TMySQLDumpOptions& p) { p.DumpFile = QStringLiteral(" "); }, "The dump file must be provided."},
        {[](TMySQLDumpOptions& p) { p.TargetDatabase.clear(); }, "The Target database name must be provided."},
        {[](TMySQLDumpOptions& p) {
             p.TargetOptions.set(toLogToFile);
             p.LogFileName.clear();
         },
         "The log file must be provided."},
    };
    for (const auto& c : cases) {
        TMySQLDumpOptions p = profile();
        c.change(p);
        EXPECT_EQ(DumpTargetProblem(p), QLatin1String(c.problem));
        // A fresh access and engine for each case, so no case sees another's setup.
        testsupport::TestAccess dumpAccess;
        mysqlaccess::TMySQLDump dump(dumpAccess);
        // The first character tells an empty problem text from a real one.
        if (*c.problem)
            EXPECT_THROW(SetUpDumpEngine(dump, p, {}, DisplayFormats::system()), mysqlaccess::Exception) << c.problem;
        else
            EXPECT_NO_THROW(SetUpDumpEngine(dump, p, {}, DisplayFormats::system()));
    }
}

// The file-only engine's target must equal that of an engine never set up; only toDumpToServer
// copies host, port, user and database to the target.
TEST(DumpSetUp, EngineFromProfileTouchesTheTargetOnlyForAServerCopy)
{
    TMySQLDumpOptions p = profile();
    testsupport::TestAccess toFileAccess;
    mysqlaccess::TMySQLDump toFile(toFileAccess);
    SetUpDumpEngine(toFile, p, {QStringLiteral("a"), QStringLiteral("b")}, DisplayFormats::system());
    EXPECT_EQ(toFile.Source().Host(), QStringLiteral("src"));
    EXPECT_EQ(toFile.Source().Port(), 13306);
    EXPECT_EQ(toFile.Source().UserName(), QStringLiteral("su"));
    EXPECT_EQ(toFile.Source().Password(), QStringLiteral("sp"));
    EXPECT_EQ(toFile.Source().DatabaseName(), QStringLiteral("sdb"));
    EXPECT_TRUE(toFile.Source().Compression());
    EXPECT_EQ(toFile.Tables, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(toFile.DumpFile, QStringLiteral("d.sql"));
    EXPECT_EQ(toFile.LogFileName, QStringLiteral("d.log"));
    EXPECT_EQ(toFile.TargetDatabase, QStringLiteral("tdb"));
    EXPECT_TRUE(toFile.has(soLockTables));
    // toCreateDatabase reaches the engine from the profile even though the dialog's boxes never
    // store it.
    EXPECT_TRUE(toFile.has(toCreateDatabase));
    testsupport::TestAccess untouchedAccess;
    mysqlaccess::TMySQLDump untouched(untouchedAccess);
    EXPECT_EQ(toFile.Target().Host(), untouched.Target().Host());
    EXPECT_EQ(toFile.Target().UserName(), untouched.Target().UserName());
    EXPECT_EQ(toFile.Target().Port(), untouched.Target().Port());
    EXPECT_TRUE(toFile.Target().DatabaseName().isEmpty());

    p.TargetOptions.set(toDumpToServer);
    testsupport::TestAccess toServerAccess;
    mysqlaccess::TMySQLDump toServer(toServerAccess);
    SetUpDumpEngine(toServer, p, {}, DisplayFormats::system());
    EXPECT_EQ(toServer.Target().Host(), QStringLiteral("trg"));
    EXPECT_EQ(toServer.Target().Port(), 3306);
    EXPECT_EQ(toServer.Target().UserName(), QStringLiteral("tu"));
    EXPECT_EQ(toServer.Target().DatabaseName(), QStringLiteral("tdb"));
}

TEST(DumpSetUp, HeaderAndLogDatesFollowTheProgramsFormats)
{
    // Date pattern, time pattern, date separator '-' and time separator '.'. The expected text
    // shows that the separators replace the '/' and ':' written in the patterns.
    const DisplayFormats formats{QStringLiteral("yyyy/mm/dd"), QStringLiteral("hh:nn"), QLatin1Char('-'), QLatin1Char('.')};
    testsupport::TestAccess dumpAccess;
    mysqlaccess::TMySQLDump dump(dumpAccess);
    SetUpDumpEngine(dump, profile(), {}, formats);
    EXPECT_EQ(
        mysqlaccess::FormatDateTime(QStringLiteral("ddddd t"), QDateTime(QDate(2026, 3, 7), QTime(14, 5)), dump.FormatSettings),
        QStringLiteral("2026-03-07 14.05"));
}

// Exit codes decided before any connection. Arguments without a dump switch end as done. A switch
// with no name or an empty name is a usage error, and a name not written as "dumpname=" finds no
// profile. The switch is accepted with "/", "-" or "--" and in any case. "dumpname=wide" finds
// "Wide", whose port 70000 fails setup.
TEST(DumpCommandLine, ExitCodesBeforeAnyServer)
{
    TMySQLDumpOptionList profiles;
    profiles.AddProfile(QStringLiteral("Wide"))->SourcePort = QStringLiteral("70000");
    const DisplayFormats formats = DisplayFormats::system();
    testsupport::TestAccess access;
    TDumpCommandLine runner(profiles, formats, access);
    const std::pair<QStringList, int> cases[] = {
        {{}, kExitDone},
        {{QStringLiteral("/printreport")}, kExitDone},
        {{QStringLiteral("/dump")}, kExitUsage},
        {{QStringLiteral("/dump"), QString()}, kExitUsage},
        {{QStringLiteral("/dump"), QStringLiteral("Wide")}, kExitNoProfile},
        {{QStringLiteral("--dump")}, kExitUsage},
        {{QStringLiteral("-DUMP"), QStringLiteral("Wide")}, kExitNoProfile},
        {{QStringLiteral("dump")}, kExitDone},
        {{QStringLiteral("/dump"), QStringLiteral("dumpname=wide")}, kExitSetUpFailed},
    };
    for (const auto& [arguments, code] : cases)
        EXPECT_EQ(runner.RunCommandLine(arguments), code) << arguments.join(QLatin1Char(' ')).toStdString();
}

} // namespace
