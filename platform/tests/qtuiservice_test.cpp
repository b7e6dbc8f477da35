#include "platform/widgets/programwindows.h"
#include "platform/widgets/qtuiservice.h"
#include "testsupport/files.h"
#include "testsupport/widgetclipcheck.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace platform;

// The dialog is set up and read back without being shown: the type the caller
// preselects is the one the dialog shows, and the one the user picks comes back
// as its number.
TEST(QtUiService, FileDialogPreselectsTheTypeAndAnswersWithTheOneChosen)
{
    QTemporaryDir folder;
    const FileDialogRequest request{.caption = QStringLiteral("Export Data to File"),
                                    .folder = folder.path(),
                                    .filter
                                    = QStringLiteral("All Files (*.*)|*.*|Qry Files (*.qry)|*.qry|SQL Files (*.sql)|*.sql"),
                                    .filterIndex = 3,
                                    .defaultExt = QStringLiteral(".sql"),
                                    .confirmOverwrite = false};
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    setUpFileDialog(dialog, request, QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("sql"));
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    // The descriptions as the caller wrote them.
    EXPECT_EQ(types->currentText(), QStringLiteral("SQL Files (*.sql)"));
    EXPECT_EQ(types->itemText(0), QStringLiteral("All Files (*.*)"));

    for (int type = 1; type <= 3; ++type) {
        types->setCurrentIndex(type - 1);
        dialog.selectFile(folder.filePath(QStringLiteral("a")));
        const FileChoice choice = fileDialogChoice(dialog);
        EXPECT_EQ(choice.filterIndex, type);
        EXPECT_FALSE(choice.cancelled());
    }
}

// Qt's own file dialog shows its column titles and a file's size and date whole, in
// the Russian program's texts too (the longest).
TEST(QtUiService, FileDialogShowsItsColumnsWhole)
{
    setUpGuiProgram(QStringLiteral("Dovrant"));
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("rows.csv"), QByteArray(24 * 1024 + 300, 'x')));
    const std::unique_ptr<UiService> ui = makeQtUiService();
    QStringList cut;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        dialog->setViewMode(QFileDialog::Detail);
        // The folder's listing arrives from a thread of the file system model.
        for (int i = 0; i < 100 && details->model()->rowCount(details->rootIndex()) == 0; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
        cut = testsupport::clippedTexts(*dialog);
        const QModelIndex file = details->model()->index(0, 0, details->rootIndex());
        for (int column = 1; column < details->header()->count(); ++column) {
            const QString text = file.siblingAtColumn(column).data().toString();
            if (details->fontMetrics().horizontalAdvance(text) > details->columnWidth(column))
                cut << QStringLiteral("cell %1: %2").arg(column).arg(text);
        }
        if (auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar")))
            for (int row = 0; row < places->model()->rowCount(); ++row) {
                const QModelIndex place = places->model()->index(row, 0);
                if (places->visualRect(place).right() > places->viewport()->width()
                    || places->sizeHintForIndex(place).width() > places->viewport()->width())
                    cut << QStringLiteral("place: %1").arg(place.data().toString());
            }
        looked = true;
        dialog->reject();
    });
    ui->openFileName({.caption = QStringLiteral("Open"), .folder = folder.path(), .filter = QStringLiteral("All|*.*")});
    EXPECT_TRUE(looked);
    EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join(u'\n'));
}
