/*
 * Tests ApplyConnFields, which copies the connection dialog's typed fields into a connection, and
 * ConnPropsWork, the working list of per-database settings. Entries are found without regard to
 * case, listed beside a server's databases, and reach a connection only through Apply.
 */
#include "admin/shell/connpropswork.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

namespace {

using mysqlaccess::TAdmServer;
using mysqlaccess::TAdmShowDbProps;
using quarim::ConnPropsWork;

TEST(ConnPropsWork, FieldsGoIntoTheConnection)
{
    testsupport::TestAccess access;
    TAdmServer connection(access);
    quarim::ConnFields fields;
    fields.host = QStringLiteral("db.example");
    // "33o6" holds a letter o, so it is no number and the port stays 3306.
    fields.port = QStringLiteral("33o6");
    fields.userName = QStringLiteral("u");
    quarim::ApplyConnFields(fields, connection);
    EXPECT_EQ(connection.ConnectionName, QStringLiteral("db.example")); // empty name takes the host
    EXPECT_EQ(connection.Server().Port(), 3306);
    fields.port = QStringLiteral("3310");
    fields.connectionName = QStringLiteral("Office");
    quarim::ApplyConnFields(fields, connection);
    EXPECT_EQ(connection.ConnectionName, QStringLiteral("Office"));
    EXPECT_EQ(connection.Server().Port(), 3310);
}

TEST(ConnPropsWork, DoubleClickTogglesAutoOpenAndMarksShown)
{
    ConnPropsWork work;
    // With false as the second argument it returns true and creates the entry, marked shown. With
    // true it returns false.
    EXPECT_TRUE(work.ToggleAutoOpen(QStringLiteral("shop"), false));
    ASSERT_TRUE(work.Find(QStringLiteral("SHOP")));
    EXPECT_TRUE(work.Find(QStringLiteral("shop"))->Show);
    EXPECT_FALSE(work.ToggleAutoOpen(QStringLiteral("Shop"), true));
    EXPECT_FALSE(work.Find(QStringLiteral("shop"))->AutoOpen);
    EXPECT_TRUE(work.Find(QStringLiteral("shop"))->Show); // stays shown
    EXPECT_EQ(work.Entries().size(), 1u);
}

TEST(ConnPropsWork, AddedDatabaseStaysInTheListingChecked)
{
    ConnPropsWork work;
    // The name keeps its leading space. A name that differs only in case is refused, and so is one
    // of only blanks; a 70-character name is found under its first 64 characters.
    EXPECT_TRUE(work.Add(QStringLiteral(" archive")));
    EXPECT_FALSE(work.Add(QStringLiteral(" ARCHIVE")));
    EXPECT_FALSE(work.Add(QStringLiteral("   ")));
    EXPECT_TRUE(work.Add(QString(70, QLatin1Char('x'))));
    EXPECT_TRUE(work.Find(QString(64, QLatin1Char('x'))));
    work.SetShow(QStringLiteral("mysql"), false);
    // The listed databases come first, in the given order, followed by added entries not in the
    // listing. A listed name without an entry takes the second argument as its checked state.
    const auto items = work.ListItems({QStringLiteral("mysql"), QStringLiteral("shop")}, true);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].caption, QStringLiteral("mysql"));
    EXPECT_FALSE(items[0].checked);                          // its entry decides
    EXPECT_TRUE(items[1].checked);                           // stored "show all"
    EXPECT_EQ(items[2].caption, QStringLiteral(" archive")); // as typed
    EXPECT_TRUE(items[2].checked);
    EXPECT_FALSE(items[2].autoOpen);
}

TEST(ConnPropsWork, TypedUserCreatesAnEntryThatOkKeepsEvenUnshown)
{
    ConnPropsWork work;
    work.SetUserName(QStringLiteral("hr"), QStringLiteral("clerk"));
    work.SetShow(QStringLiteral("tmp"), false);
    testsupport::TestAccess access;
    TAdmServer connection(access);
    connection.AddDbProps(QStringLiteral("old"),
                          std::make_unique<TAdmShowDbProps>(TAdmShowDbProps{QStringLiteral("x"), QString(), false, false}));
    // Apply replaces the connection's entries: "old" goes, "tmp" (unshown, no user) is not kept,
    // and "hr" stays for its user.
    work.Apply(connection, false);
    ASSERT_EQ(connection.DbProps.size(), 1u);
    EXPECT_EQ(connection.DbProps[0].first, QStringLiteral("hr"));
    EXPECT_EQ(connection.DbProps[0].second->UserName, QStringLiteral("clerk"));
    EXPECT_FALSE(connection.DbProps[0].second->Show);
}

TEST(ConnPropsWork, LoadCopiesAndRemoveForgets)
{
    testsupport::TestAccess access;
    TAdmServer connection(access);
    connection.AddDbProps(QStringLiteral("shop"),
                          std::make_unique<TAdmShowDbProps>(TAdmShowDbProps{QString(), QString(), true, true}));
    ConnPropsWork work;
    work.Load(connection);
    // Load copies the entries, so this change does not reach the connection.
    work.Find(QStringLiteral("shop"))->AutoOpen = false;
    EXPECT_TRUE(connection.DbProps[0].second->AutoOpen); // only OK writes back
    // Remove finds its entry without regard to case.
    work.Remove(QStringLiteral("SHOP"));
    EXPECT_EQ(work.Find(QStringLiteral("shop")), nullptr);
}

} // namespace
