/*
 * Tests TImportLib, which finds import plug-ins in a folder, lists them by name and runs one, and
 * the TfrmImport dialog built on it. Each test copies test plug-in builds, whose paths come from
 * the ILTEST_* and ILQUENT_PATH macros, into a temporary folder. A plug-in that runs writes the
 * parent and server pointers and its own word to the file ILTEST_OUT names, in a second folder.
 * The checks cover which files get listed, name lookup, refusing a plug-in whose permissions
 * change after listing, and the dialog's hint, descriptions and OK path.
 */
#include "admin/tools/importlib.h"
#include "admin/tools/widgets/tfrmimport.h"
#include "testsupport/widgetclipcheck.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using quarim::TImportLib;

// A folder standing for the program's folder, with the plug-ins a test puts there.
class ImportHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_outside.isValid());
        // Each test gets a fresh output path. importOutput returns an empty string while no
        // plug-in has written there.
        qputenv("ILTEST_OUT", QFile::encodeName(m_outside.filePath(QStringLiteral("import.out"))));
    }
    QString path(const QString& name) const { return m_folder.filePath(name); }
    // The default permissions are owner-only, because files writable by group or others are left
    // out of the list.
    void copy(const char* from, const QString& to, QFile::Permissions permissions = kOwnerOnly)
    {
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), to)) << qPrintable(to);
        ASSERT_TRUE(QFile::setPermissions(to, permissions));
    }
    QString importOutput() const
    {
        QFile file(m_outside.filePath(QStringLiteral("import.out")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Prints both pointers with %p, separated by one space, to match what the plug-in writes
    // before its word.
    static QString pointers(const void* parent, const void* server)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%p %p", parent, server);
        return QString::fromLatin1(text);
    }
    // The folder of test plug-ins: two named Alpha, one without GetInfo, a text
    // file, a group-writable one, a symlink out of the folder and one inside it,
    // and two names outside the mask.
    void fillFolder()
    {
        // Expected outcome: il_a and il_b are listed as Alpha and il_g as Beta. il_c (no GetInfo),
        // the text file il_d, the group-writable il_e, the outside link il_f, and the names
        // outside the mask are skipped.
        copy(ILTEST_FIRST, path(QStringLiteral("il_a.so")));
        copy(ILTEST_SECOND, path(QStringLiteral("il_b.so")));
        copy(ILTEST_NOINFO, path(QStringLiteral("il_c.so")));
        QFile text(path(QStringLiteral("il_d.so")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a library\n");
        text.close();
        copy(ILTEST_BETA, path(QStringLiteral("il_e.so")), kOwnerOnly | QFile::WriteGroup | QFile::ReadGroup);
        copy(ILTEST_BETA, m_outside.filePath(QStringLiteral("il_out.so")));
        ASSERT_TRUE(QFile::link(m_outside.filePath(QStringLiteral("il_out.so")), path(QStringLiteral("il_f.so"))));
        copy(ILTEST_BETA, path(QStringLiteral("zz_beta.so")));
        ASSERT_TRUE(QFile::link(path(QStringLiteral("zz_beta.so")), path(QStringLiteral("il_g.so"))));
        copy(ILTEST_FIRST, path(QStringLiteral("other.so")));
        copy(ILTEST_FIRST, path(QStringLiteral("IL_h.so"))); // the mask is case-sensitive, as the shell's
    }

    static constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QTemporaryDir m_folder;
    QTemporaryDir m_outside;
    int m_server = 0; // stands for the connection: the host only passes it on
};

TEST_F(ImportHostTest, ListsOnlyTrustedPluginsInNameOrderAndTheFirstOfANameWins)
{
    fillFolder();
    auto* server = reinterpret_cast<mysqlaccess::TMySQLServer*>(&m_server);
    int parent = 0;
    TImportLib lib(server, &parent, m_folder.path());
    QStringList names;
    lib.GetNames(names);
    // Both Alpha entries are kept, in file-name order, and il_g's Beta comes last.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    ASSERT_EQ(lib.Items.size(), 3u);
    EXPECT_EQ(lib.Items[0].FileName, path(QStringLiteral("il_a.so")));
    EXPECT_EQ(lib.Items[2].FileName, path(QStringLiteral("il_g.so")));
    // Lookup ignores case, and the first Alpha, il_a.so, answers it. An unknown name gives an
    // empty description.
    EXPECT_EQ(lib.GetDescription(QStringLiteral("alpha")), QStringLiteral("the first"));
    EXPECT_EQ(lib.GetFileName(QStringLiteral("ALPHA")), path(QStringLiteral("il_a.so")));
    EXPECT_EQ(lib.GetDescription(QStringLiteral("Gamma")), QString());

    // Running by name hands the plug-in the parent and server given to the constructor.
    lib.RunImport(QStringLiteral("ALPHA"));
    EXPECT_EQ(importOutput(), pointers(&parent, server) + QStringLiteral(" first"));
    // An unknown name runs nothing, so the previous run's output stays.
    lib.RunImport(QStringLiteral("Gamma"));
    EXPECT_EQ(importOutput(), pointers(&parent, server) + QStringLiteral(" first"));
}

TEST_F(ImportHostTest, AFolderWritableByOthersListsNothing)
{
    copy(ILTEST_FIRST, path(QStringLiteral("il_a.so")));
    // Once the folder itself is writable by others, nothing is listed, not even the owner-only
    // il_a.so.
    ASSERT_TRUE(QFile::setPermissions(m_folder.path(), kOwnerOnly | QFile::WriteOther | QFile::ReadOther | QFile::ExeOther));
    TImportLib lib(nullptr, nullptr, m_folder.path());
    EXPECT_TRUE(lib.Items.empty());
}

TEST_F(ImportHostTest, APluginReplacedAfterListingIsNotRun)
{
    copy(ILTEST_FIRST, path(QStringLiteral("il_a.so")));
    TImportLib lib(nullptr, nullptr, m_folder.path());
    ASSERT_EQ(lib.Items.size(), 1u);
    // The plug-in becomes writable by others after listing. RunImport checks again and runs
    // nothing.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("il_a.so")), kOwnerOnly | QFile::WriteOther));
    lib.RunImport(QStringLiteral("Alpha"));
    EXPECT_EQ(importOutput(), QString());
}

TEST_F(ImportHostTest, DialogShowsTheHintThenDescriptionsAndHandsItselfToThePlugin)
{
    {
        // With no plug-ins, the list is empty, the label shows the hint, and OK runs nothing.
        quarim::TfrmImport empty(nullptr, m_folder.path());
        empty.SetServer(nullptr);
        EXPECT_EQ(empty.lstImpLibs()->count(), 0);
        EXPECT_EQ(empty.lblImpLibDesc()->text(), quarim::kNoImportLibrariesHint);
        EXPECT_EQ(testsupport::checkWindow(empty, QStringLiteral("import-empty")), QStringList());
        empty.cmdOK()->click();
        EXPECT_EQ(importOutput(), QString());
    }
    copy(ILTEST_FIRST, path(QStringLiteral("il_a.so")));
    // The second plug-in lists as ODBC, after Alpha.
    copy(ILQUENT_PATH, path(QStringLiteral("ilquent.so")));
    auto* server = reinterpret_cast<mysqlaccess::TMySQLServer*>(&m_server);
    quarim::TfrmImport dialog(nullptr, m_folder.path());
    dialog.SetServer(server);
    dialog.show();
    QListWidget* list = dialog.lstImpLibs();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("ODBC"));
    // Clicking an item shows that plug-in's description in the label.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(dialog.lblImpLibDesc()->text(), QStringLiteral("Copy ODBC compliant database table's structure and data to MySQL"));
    EXPECT_EQ(testsupport::checkWindow(dialog, QStringLiteral("import")), QStringList());
    // A window that cannot be resized gets no resize handle under its buttons.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(dialog.lblImpLibDesc()->text(), QStringLiteral("the first"));
    // OK runs the selected plug-in with the dialog itself as its parent.
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    EXPECT_EQ(importOutput(), pointers(static_cast<QWidget*>(&dialog), server) + QStringLiteral(" first"));
    EXPECT_TRUE(dialog.isVisible()) << "OK keeps the dialog open";
}

} // namespace
