/*
 * Tests the query designer's free functions: the pages each query kind shows, the start page per
 * mode, EXPLAIN column widths, captions, prompts and settings keys. They also cover the rules for
 * naming and saving a new query file, including how read and write failures are reported. The
 * saving test builds the server model in memory over a temporary folder.
 */
#include "admin/tools/querydesign.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "testsupport/files.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace quarim;
using namespace quarim::querydesign;
using namespace mysqlaccess;

TEST(QueryDesign, PagesByKindAndStartMode)
{
    struct Case {
        quint8 kind;
        bool result, explain;
    } const kinds[] = {
        {qtSelect, true, true},   {qtScript, true, false}, {qtNone, false, false},
        {qtUpdate, false, false}, {qtLoad, false, false},  {qtInsert, false, false},
    };
    // Select gets both the result and EXPLAIN pages, a script only the result page, and every
    // other kind neither. RunShowsRows must agree with the result page.
    for (const Case& c : kinds) {
        EXPECT_EQ(PagesFor(c.kind).result, c.result) << int(c.kind);
        EXPECT_EQ(PagesFor(c.kind).explain, c.explain) << int(c.kind);
        EXPECT_EQ(RunShowsRows(c.kind), c.result) << int(c.kind);
    }
    // Only modes 2 and 3 pick another page. Every other value, out-of-range ones included, starts
    // on the SQL page.
    const std::pair<int, Page> modes[] = {{0, pgSQL}, {1, pgSQL}, {2, pgResult}, {3, pgExplain}, {4, pgSQL}, {-1, pgSQL}};
    for (const auto& [mode, page] : modes)
        EXPECT_EQ(StartPage(mode), page) << mode;
}

TEST(QueryDesign, ExplainWidthsByLowerCasedName)
{
    const std::pair<const char*, int> widths[] = {{"table", 8},   {"TYPE", 4}, {"possible_keys", 15}, {"Key", 12},
                                                  {"key_len", 4}, {"ref", 12}, {"rows", 4},           {"Extra", 12}};
    // The lookup lower-cases the column name, so "TYPE" and "Key" match. Names without a width
    // give an empty optional.
    for (const auto& [name, width] : widths)
        EXPECT_EQ(ExplainWidth(QString::fromLatin1(name)), width) << name;
    for (const char* other : {"id", "select_type", "filtered", "keys"})
        EXPECT_FALSE(ExplainWidth(QString::fromLatin1(other)).has_value()) << other;
}

TEST(QueryDesign, TextsAndPlacementKeys)
{
    EXPECT_EQ(Caption(QStringLiteral("T"), QStringLiteral("d"), QStringLiteral("q")),
              QStringLiteral("[Query Design] Srv: T Db: d Query: q"));
    // A null query name reads as "New Query" in captions and prompts, and drops the last part of
    // the settings section.
    EXPECT_EQ(Caption(QStringLiteral("T"), QStringLiteral("d"), QString()),
              QStringLiteral("[Query Design] Srv: T Db: d Query: New Query"));
    EXPECT_EQ(SaveChangesQuestion(QString()), QStringLiteral("Do you want to save your changes to the query \"New Query\"?"));
    EXPECT_EQ(SaveChangesQuestion(QStringLiteral("q")), QStringLiteral("Do you want to save your changes to the query \"q\"?"));
    EXPECT_EQ(PlacementSection(QStringLiteral("T"), QStringLiteral("d"), QStringLiteral("q")),
              QStringLiteral("Software/Veltro/Quarim/Servers/T/d/SQLDesign_Form_Pos/q"));
    EXPECT_EQ(PlacementSection(QStringLiteral("T"), QStringLiteral("d"), QString()),
              QStringLiteral("Software/Veltro/Quarim/Servers/T/d/SQLDesign_Form_Pos"));
}

TEST(QueryDesign, NewNamesAndTheFirstSave)
{
    testsupport::TempFolder folder;
    testsupport::TestAccess access;
    TAdmServer server(access);
    server.QuerySavePath = folder.filePath(QStringLiteral("saved/T"));
    TAdmDatabase* database = server.Databases.AddItem(&server);
    database->Name = QStringLiteral("shop");
    TAdmQuery* existing = database->Queries.AddItem(database);
    existing->Name = QStringLiteral("Sales");

    const std::pair<const char*, NameCheck> names[] = {
        {"", NameCheck::Empty},      {"   ", NameCheck::Empty},  {"SALES", NameCheck::Refused},
        {".", NameCheck::Refused},   {"..", NameCheck::Refused}, {"../out", NameCheck::Refused},
        {"a/b", NameCheck::Refused}, {"costs", NameCheck::Free}, {"sales 2", NameCheck::Free},
    };
    // Names are trimmed before the empty check. They are compared with existing queries without
    // regard to case, and refused when they are dot names or hold a path separator, since the name
    // becomes a file name in the save folder.
    for (const auto& [name, check] : names)
        EXPECT_EQ(CheckNewName(*database, QString::fromLatin1(name)), check) << name;

    // The first save makes the missing folder and lists the query with its kind.
    TAdmQuery* saved = SaveNewQuery(*database, QStringLiteral("costs"), {QStringLiteral("update t set a = 1")});
    // The file is the database's save folder plus the name and ".sql". The kind is read from the
    // text, the lookup ignores case, and each line is written with a CRLF ending.
    const QString file = database->SaveFolder() + QStringLiteral("/costs.sql");
    EXPECT_EQ(saved->FileName, file);
    EXPECT_EQ(saved->QueryType, qtUpdate);
    EXPECT_EQ(database->FindQuery(QStringLiteral("COSTS")), saved);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("update t set a = 1\r\n"));

    // Two statements turn the saved query into a script.
    SaveQueryLines(*saved, {QStringLiteral("select 1;"), QStringLiteral("select 2;")});
    EXPECT_EQ(saved->QueryType, qtScript);

    // A saved query a hand left in a code page is refused, not read as replacement
    // characters that the next save would write over its letters.
    ASSERT_TRUE(testsupport::writeFile(file, QByteArray("select 1;\r\nselect '\xCF\xF0';\r\n")));
    saved->SQL.clear();
    try {
        saved->GetSQL();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // The offset counts from the start of the file: the 11 bytes of the first line and its
        // CRLF, plus the 8 of "select '", put the bad byte at 19.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Cannot read file \"%1\": byte 0xCF at line 2, byte offset 19 is no UTF-8 text").arg(file));
    }

    // A query file that cannot be written is named with the cause.
    QDir().mkpath(file + QStringLiteral(".d"));
    TAdmQuery unwritable = *saved;
    unwritable.FileName = file + QStringLiteral(".d");
    try {
        // The path is a folder, so opening it for writing fails, and the message says why.
        SaveQueryLines(unwritable, {QStringLiteral("select 3")});
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create file \"%1\": it is a folder, not a file").arg(unwritable.FileName));
    }

    // A folder that cannot be made fails the save and lists nothing.
    QFile blocker(folder.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file now sits where the save folder would go, so making the folder fails. The query
    // must then stay out of the list.
    server.QuerySavePath = blocker.fileName();
    const int count = database->Queries.Count();
    EXPECT_THROW(SaveNewQuery(*database, QStringLiteral("other"), {QStringLiteral("select 1")}), Exception);
    EXPECT_EQ(database->Queries.Count(), count);
}
