// The files a user opens and saves through the database window and the windows it
// opens, each name holding what is no file of its own: a link to a file outside or
// to a device, a pipe, a device, a folder, 1 GiB or nothing at all.
#include "admin/tests/toolswindowfixture.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/qtprinters.h"

#include <QDir>
#include <QRegularExpression>
#include <QTreeWidget>

#include <memory>
#include <vector>

using namespace quarim;
using testsupport::HostileEntry;
using testsupport::HostileFile;

namespace {

class UserFilesTest : public quarimtest::ToolsWindowTest {
protected:
    QString saveFolder() const { return m_folder.filePath(QStringLiteral("T/")) + databaseName(); }
    // The error boxes since the last call.
    QString boxes()
    {
        const QString said = m_ui.lines.filter(QRegularExpression(QStringLiteral("^error\t"))).join(u'\n');
        m_ui.lines.clear();
        return said;
    }
    static QString baseName(HostileFile kind) { return QStringLiteral("kind%1").arg(int(kind)); }
    static QStringList captions(const QTreeWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(0);
        return texts;
    }
    static bool select(QTreeWidget* list, const QString& caption)
    {
        const int at = TfrmDB::FindItemByCaption(list, caption);
        if (at < 0)
            return false;
        list->clearSelection();
        list->topLevelItem(at)->setSelected(true);
        list->setCurrentItem(list->topLevelItem(at));
        return true;
    }
};

} // namespace

// Saved queries and reports list only the files of the folder (a link, a pipe, a
// device or a folder of their names is passed over); opening one that is too large
// to be one says why in a box and opens no window, so no save can write over it;
// nothing of the folder changes.
TEST_F(UserFilesTest, SavedQueriesAndReportsListOnlyFilesAndSayWhyOneIsNotRead)
{
    ASSERT_TRUE(QDir().mkpath(saveFolder()));
    std::vector<std::unique_ptr<HostileEntry>> files;
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles)
        for (const char* extension : {".sql", ".rtm"}) {
            files.push_back(
                std::make_unique<HostileEntry>(QDir(saveFolder()).filePath(baseName(kind) + QLatin1String(extension)), kind));
            ASSERT_TRUE(files.back()->made());
        }
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr) << qPrintable(m_ui.lines.join(u'\n'));
    const QStringList listed{baseName(HostileFile::Huge), baseName(HostileFile::Empty)};
    EXPECT_EQ(captions(window->lvQueries()), listed);
    EXPECT_EQ(captions(window->lvReports()), listed);
    EXPECT_EQ(boxes(), QString());

    const QString huge = QDir(saveFolder()).filePath(baseName(HostileFile::Huge));
    const qsizetype windows = m_window->mdiArea()->subWindowList().size();
    ASSERT_TRUE(select(window->lvQueries(), baseName(HostileFile::Huge)));
    ASSERT_TRUE(choose(*window, "actOpenQuery"));
    EXPECT_EQ(boxes(),
              QStringLiteral("error\tQuarim\tCannot open file \"%1.sql\": %2 (Exception)")
                  .arg(huge, testsupport::hostileSizeRefusal(qint64(256) << 20)));
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), windows);

    ASSERT_TRUE(select(window->lvReports(), baseName(HostileFile::Huge)));
    ASSERT_TRUE(choose(*window, "actReportOpen"));
    EXPECT_EQ(boxes(),
              QStringLiteral("error\tQuarim\tCannot open file \"%1.rtm\": %2")
                  .arg(huge, testsupport::hostileSizeRefusal(qint64(16) << 20)));
    m_window->close();
    for (const auto& file : files)
        EXPECT_EQ(file->changes(), QString());
}

// The BLOB window's Load From File and Save To File: a name that is no file of its
// own is refused in a box that says why, the value stays as it was, and so does the
// name with what it leads to.
TEST_F(UserFilesTest, TheBlobWindowLoadsAndSavesOnlyRegularFiles)
{
    exec("create table docs (id int not null primary key, body blob) engine=InnoDB");
    exec("insert into docs values (1, 'bytes')");
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr) << qPrintable(m_ui.lines.join(u'\n'));
    ASSERT_TRUE(select(window->lvTables(), QStringLiteral("docs")));
    ASSERT_TRUE(choose(*window, "actOpenTable"));
    TfrmTblView* view = window->FindTableView(m_database->FindTable(QStringLiteral("docs")));
    ASSERT_NE(view, nullptr);
    view->fraTable().SetCurrentField(QStringLiteral("body"));
    view->fraTable().EditCell();
    TfrmBlob* blob = view->fraTable().FindBlobWindow(QStringLiteral("body"));
    ASSERT_NE(blob, nullptr);
    const QString name = m_folder.filePath(QStringLiteral("picture.png"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        // A file of 1 GiB is as large as a value can be: the user's to load, and the
        // server's to take or refuse; loading one here would take gigabytes.
        if (refused.isEmpty())
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const HostileEntry file(name, kind);
        ASSERT_TRUE(file.made());
        boxes();
        m_ui.files.push_back(name);
        ASSERT_TRUE(choose(*blob, "acLoadFromFile"));
        EXPECT_EQ(boxes(), QStringLiteral("error\tBLOB\tCannot open file \"%1\". %2").arg(name, refused));
        EXPECT_EQ(blob->Content(), QByteArray("bytes"));
        m_ui.files.push_back(name);
        ASSERT_TRUE(choose(*blob, "acSaveToFile"));
        EXPECT_EQ(boxes(), QStringLiteral("error\tBLOB\tCannot create file \"%1\". %2").arg(name, refused));
        EXPECT_EQ(file.changes(), QString());
    }
    view->tblView().Cancel();
    view->parentWidget()->close();
}
