#include "platform/widgets/qtuiservice.h"

#include "platform/programlocale.h"
#include "platform/uiservice.h"
#include "platform/widgets/programwindows.h"
#include "platform/widgets/windowtitle.h"
#include "testsupport/files.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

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
    const GuiProgram program(QStringLiteral("Dovrant"));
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

// A box narrower than its title has it cut by the desktop ("Модуль … кассой"):
// every box and input box is at least as wide as its title needs.
TEST(QtUiService, BoxesAreAsWideAsTheirTitles)
{
    const auto ui = makeQtUiService();
    // The width of the box the call shows, read while it is up and then closed by a key.
    const auto widthOf = [](const std::function<void()>& show, Qt::Key close) {
        int width = 0;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(nullptr, box);
            width = box->width();
            QTest::keyClick(box, close);
        });
        show();
        return width;
    };
    const QString title = QStringLiteral("WinZelk Телефонно-телеграфный пункт");
    QWidget probe;
    probe.setWindowTitle(title);
    EXPECT_GE(widthOf([&] { ui->messageBox(title, QStringLiteral("Да"), MsgIcon::Information); }, Qt::Key_Return),
              titleRoom(probe));
    // Without a caption the desktop shows the program's name.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(title);
    EXPECT_GE(widthOf([&] { ui->messageBox(QString(), QStringLiteral("Да"), MsgIcon::None); }, Qt::Key_Return), titleRoom(probe));
    QCoreApplication::setApplicationName(name);
    probe.setWindowTitle(QStringLiteral("Пароль администратора"));
    EXPECT_GE(widthOf([&] { ui->inputBox(QStringLiteral("Пароль администратора"), QStringLiteral("Пароль"), QString(), true); },
                      Qt::Key_Escape),
              titleRoom(probe));
    // An input box cannot be resized (no resize handle under its buttons), and its own
    // layout, which then sets its size, keeps the title's room.
    probe.setWindowTitle(QStringLiteral("Open Database"));
    bool fixed = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(nullptr, box);
        fixed = box->minimumSize() == box->maximumSize() && box->width() >= titleRoom(probe);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    ui->inputBox(QStringLiteral("Open Database"), QStringLiteral("Enter Database Name"), QString(), false);
    EXPECT_TRUE(fixed);
}

// The file dialog's own texts are the program's: the kind of an entry and its time.
TEST(QtUiService, FileDialogSpeaksTheProgramsLanguage)
{
    const GuiProgram program(QStringLiteral("Dovrant"));
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("отчеты")));
    QFile file(folder.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFileDialog dialog(nullptr, QStringLiteral("Сохранить"), folder.path());
    setUpFileDialog(dialog, FileDialogRequest{.folder = folder.path()}, QFileDialog::AcceptSave);
    QAbstractProxyModel* texts = dialog.proxyModel();
    ASSERT_NE(nullptr, texts);
    auto* files = qobject_cast<QFileSystemModel*>(texts->sourceModel());
    ASSERT_NE(nullptr, files);
    const QModelIndex root = texts->mapFromSource(files->index(folder.path()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return texts->rowCount(root) == 2; }));
    QStringList kinds;
    for (int row = 0; row < 2; ++row)
        kinds << texts->index(row, 2, root).data().toString();
    kinds.sort();
    EXPECT_EQ(QStringList({QStringLiteral("Папка"), QStringLiteral("Файл TXT")}), kinds);
    EXPECT_EQ(QStringLiteral("Тип"), texts->headerData(2, Qt::Horizontal).toString());
    const QString time = texts->index(0, 3, root).data().toString();
    EXPECT_EQ(programLocale().toString(QFileInfo(folder.path()).lastModified().date(), QLocale::ShortFormat),
              time.section(u' ', 0, 0))
        << time.toStdString();
}

// An English program's file dialog is English throughout: its column titles, the
// kind of an entry, its size and time, as the dialog's own list shows them.
TEST(QtUiService, AnEnglishProgramsFileDialogIsEnglish)
{
    const GuiProgram program(QCoreApplication::applicationName(), ProgramLanguage::English);
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("reports")));
    QFile file(folder.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(24 * 1024, 'x'));
    file.close();
    QFileDialog dialog(nullptr, QStringLiteral("Save"), folder.path());
    setUpFileDialog(dialog, FileDialogRequest{.folder = folder.path()}, QFileDialog::AcceptSave);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QAbstractItemModel* shown = list->model();
    QStringList titles;
    for (int column = 0; column < 4; ++column)
        titles << shown->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Name", "Size", "Type", "Date Modified"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown->rowCount(list->rootIndex()) == 2; }));
    QStringList rows;
    for (int row = 0; row < 2; ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
            cells << shown->index(row, column, list->rootIndex()).data().toString();
        rows << cells.join(u'|');
    }
    rows.sort();
    ASSERT_EQ(rows.size(), 2);
    // The file's type is the desktop's English name of its kind ("plain text document").
    EXPECT_TRUE(rows[0].startsWith(QLatin1String("report.txt|24.00 KiB|"))) << qPrintable(rows[0]);
    EXPECT_EQ(QString::fromLatin1(rows[0].toLatin1()), rows[0]);
    EXPECT_EQ(rows[1], QLatin1String("reports||Folder"));
    const QString time = shown->index(0, 3, list->rootIndex()).data().toString();
    EXPECT_FALSE(time.contains(u'.')) << qPrintable(time); // not 14.12.2026
    dialog.close();
}
