#include "platform/widgets/qtuiservice.h"

#include <QComboBox>
#include <QTemporaryDir>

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
