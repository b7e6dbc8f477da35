/*
 * Tests checkWindow, checkOpenDialogs and saveWindowShot on fixture windows built here.
 * checkWindow returns fault lines, and mentions looks for a widget's name, a text or a quoted
 * caption in them. A case asserts that a cut caption is named and that one which fits is not. The
 * cases cover tab and stacked pages that are not current, menus past the bar's end, item view
 * headers and cells, painted texts passed in by the caller, window titles and shown or running
 * dialogs. NoShots keeps WINDOW_SHOTS unset for each test so that no pictures are written.
 */
#include "testsupport/widgetclipcheck.h"

#include "platform/widgets/windowtitle.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One widget of each kind placed by hand at a fixed width, as the old forms did.
template<typename T>
T* placed(QWidget* parent, const QString& name, int width, const QString& text)
{
    // Every widget placed this way is 24 pixels high, so only the width differs between the narrow
    // and wide copies.
    auto* widget = new T(text, parent);
    widget->setObjectName(name);
    widget->setGeometry(0, 0, width, 24);
    return widget;
}

// The fixtures below are no windows of the programs: no pictures of them.
class NoShots {
public:
    // The variable is saved and cleared for the fixture's lifetime.
    NoShots()
        : m_saved(qgetenv("WINDOW_SHOTS"))
    {
        qunsetenv("WINDOW_SHOTS");
    }
    ~NoShots()
    {
        // A saved value is put back only when it is non-empty; otherwise the variable stays unset.
        if (!m_saved.isEmpty())
            qputenv("WINDOW_SHOTS", m_saved);
    }

private:
    QByteArray m_saved;
};

// Matching is by substring, so a name is found anywhere in a line, including inside a longer name.
bool mentions(const QStringList& faults, const QString& name)
{
    for (const QString& fault : faults) {
        if (fault.contains(name))
            return true;
    }
    return false;
}

} // namespace

TEST(WidgetClipCheck, FindsEveryKindOfCutCaptionAndPassesTheOnesThatFit)
{
    const NoShots noShots;
    // The same long caption goes into a 50-pixel and a 650-pixel copy of each kind; only the
    // narrow copy should be reported.
    const QString longText = QStringLiteral("Счетчик до проверки тлг на отправку");
    const struct {
        const char* name;
        // make takes the parent, object name, width and text; the date edit and tool button kinds
        // ignore the text and show their own.
        QWidget* (*make)(QWidget*, const QString&, int, const QString&);
    } kinds[] = {
        {"QLabel", [](QWidget* p, const QString& n, int w, const QString& t) -> QWidget* { return placed<QLabel>(p, n, w, t); }},
        {"QPushButton",
         [](QWidget* p, const QString& n, int w, const QString& t) -> QWidget* { return placed<QPushButton>(p, n, w, t); }},
        {"QCheckBox",
         [](QWidget* p, const QString& n, int w, const QString& t) -> QWidget* { return placed<QCheckBox>(p, n, w, t); }},
        {"QRadioButton",
         [](QWidget* p, const QString& n, int w, const QString& t) -> QWidget* { return placed<QRadioButton>(p, n, w, t); }},
        {"QGroupBox",
         [](QWidget* p, const QString& n, int w, const QString& t) -> QWidget* { return placed<QGroupBox>(p, n, w, t); }},
        {"QDateEdit",
         [](QWidget* p, const QString& n, int w, const QString&) -> QWidget* {
             // The date with its month spelt out in full stands in for the caption here, and this
             // kind gets 20 pixels more width than the others.
             auto* d = new QDateEdit(QDate(2026, 12, 13), p);
             d->setObjectName(n);
             d->setDisplayFormat(QStringLiteral("dd MMMM yyyy"));
             d->setCalendarPopup(true);
             d->setGeometry(0, 30, w + 20, 24);
             return d;
         }},
        {"QToolButton",
         [](QWidget* p, const QString& n, int w, const QString&) -> QWidget* {
             auto* b = new QToolButton(p);
             b->setObjectName(n);
             b->setText(QStringLiteral("Телеграф"));
             // The tool button is 21 pixels high and always shows the same fixed text.
             b->setGeometry(0, 0, w, 21);
             return b;
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QWidget window;
        // 700 pixels wide, so the 650-pixel copy fits inside its window.
        window.resize(700, 100);
        kind.make(&window, QStringLiteral("narrow"), 50, longText);
        kind.make(&window, QStringLiteral("wide"), 650, longText);
        const QStringList faults = checkWindow(window, QString::fromLatin1(kind.name));
        EXPECT_TRUE(mentions(faults, QStringLiteral("narrow"))) << faults.join(u'\n').toStdString();
        EXPECT_FALSE(mentions(faults, QStringLiteral("wide"))) << faults.join(u'\n').toStdString();
    }
}

TEST(WidgetClipCheck, LooksAtEveryTabPageTabTitlesAndMenus)
{
    const NoShots noShots;
    QMainWindow window;
    window.resize(300, 200);
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Процессы"));
    menu->addAction(QStringLiteral("Удаление устаревших данных"));
    // Nine titles on a 300-pixel bar push the last ones past its end; an action inside the first
    // menu is not expected in the faults.
    for (int i = 0; i < 8; ++i)
        window.menuBar()->addMenu(QStringLiteral("Пункт меню %1").arg(i));
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    auto* first = new QWidget;
    tabs->addTab(first, QStringLiteral("Протокол"));
    auto* second = new QWidget;
    // A 40-pixel label on the second tab, which is not current, so the check must visit that page
    // to see it.
    auto* hidden = new QLabel(QStringLiteral("Текст на второй странице, длиннее её"), second);
    hidden->setObjectName(QStringLiteral("secondPage"));
    hidden->setGeometry(0, 0, 40, 20);
    tabs->addTab(second, QStringLiteral("Передача"));

    // A wizard's steps: pages stacked without tabs.
    auto* steps = new QStackedWidget(first);
    steps->setGeometry(0, 30, 200, 40);
    // Step 1 stays current; only the second step has a caption too long for its fixed 40 pixels.
    steps->addWidget(new QLabel(QStringLiteral("Шаг 1")));
    auto* step2 = new QLabel(QStringLiteral("Второй шаг мастера, длиннее своего места"));
    step2->setObjectName(QStringLiteral("secondStep"));
    steps->addWidget(step2);
    step2->setFixedWidth(40);

    const QStringList faults = checkWindow(window, QStringLiteral("tabs"));
    EXPECT_TRUE(mentions(faults, QStringLiteral("secondStep"))) << faults.join(u'\n').toStdString();
    // The check visits the second step but must leave the stack, and likewise the tabs, on the
    // page that was current.
    EXPECT_EQ(steps->currentIndex(), 0);
    EXPECT_TRUE(mentions(faults, QStringLiteral("secondPage"))) << faults.join(u'\n').toStdString();
    // Menu items past the bar's end are out of sight.
    EXPECT_TRUE(mentions(faults, QStringLiteral("Пункт меню 7"))) << faults.join(u'\n').toStdString();
    // The long action inside the first menu and the title of the first tab are not expected among
    // the faults.
    EXPECT_FALSE(mentions(faults, QStringLiteral("Удаление"))) << faults.join(u'\n').toStdString();
    EXPECT_FALSE(mentions(faults, QStringLiteral("Протокол"))) << faults.join(u'\n').toStdString();
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Tabs squeezed below their titles.
    tabs->setElideMode(Qt::ElideRight);
    // Eliding with no scroll buttons and a 90-pixel width forces the tab titles to be shortened,
    // and the shortened tab is named by its title.
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->setFixedWidth(90);
    EXPECT_TRUE(mentions(checkWindow(window, QStringLiteral("tabs")), QStringLiteral("Передача")));
}

TEST(WidgetClipCheck, PaintedTextsAndWrappedLabels)
{
    const NoShots noShots;
    QWidget window;
    window.resize(300, 100);
    auto* wrapped = new QLabel(QStringLiteral("Длинная строка, перенесённая на несколько строк в узкой метке"), &window);
    wrapped->setObjectName(QStringLiteral("wrapped"));
    wrapped->setWordWrap(true);
    // Twenty pixels of height cannot hold the lines this wrapped text needs in 80 pixels, so the
    // label counts as cut.
    wrapped->setGeometry(0, 0, 80, 20);
    const QStringList faults
        = checkWindow(window, QStringLiteral("painted"),
                      {{QStringLiteral("panel 1"), QStringLiteral("Иванова Мария Петровна"), window.font(), 40},
                       {QStringLiteral("panel 4"), QStringLiteral("MySQL"), window.font(), 60}});
    EXPECT_TRUE(mentions(faults, QStringLiteral("wrapped")));
    EXPECT_TRUE(mentions(faults, QStringLiteral("panel 1")));
    EXPECT_FALSE(mentions(faults, QStringLiteral("panel 4")));
}

TEST(WidgetClipCheck, SavesPicturesOnlyWhenAsked)
{
    const NoShots noShots;
    QWidget window;
    window.resize(120, 80);
    // With WINDOW_SHOTS unset nothing is saved and the path is empty.
    EXPECT_EQ(saveWindowShot(window, QStringLiteral("none")), QString());

    const QTemporaryDir folder;
    qputenv("WINDOW_SHOTS", folder.path().toUtf8());
    // The slash, colon and spaces each become an underscore, so ": " turns into two.
    const QString path = saveWindowShot(window, QStringLiteral("a window/with: odd name"));
    qunsetenv("WINDOW_SHOTS");
    EXPECT_EQ(path, folder.filePath(QStringLiteral("a_window_with__odd_name.png")));
    const QImage image(path);
    // The picture has the window's own size.
    EXPECT_EQ(image.size(), QSize(120, 80));
}

TEST(WidgetClipCheck, LooksAtItemViewHeadersAndOpenDialogs)
{
    const NoShots noShots;
    QWidget window;
    window.resize(500, 300);
    auto* table = new QTableView(&window);
    table->setGeometry(0, 0, 480, 120);
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("SubPart"), QStringLiteral("Cardinality")});
    table->setModel(&model);
    table->setColumnWidth(0, 60);
    // "SubPart" at 20 pixels and "Msg_text" at 30 are too narrow; "Id" at 60 and "Cardinality" at
    // 200 fit. Header captions appear quoted in the faults.
    table->setColumnWidth(1, 20);
    table->setColumnWidth(2, 200);
    auto* tree = new QTreeWidget(&window);
    tree->setGeometry(0, 130, 480, 100);
    tree->setHeaderLabels({QStringLiteral("Msg_text"), QStringLiteral("Table")});
    tree->header()->resizeSection(0, 30);

    QStringList faults = checkWindow(window, QStringLiteral("views"));
    EXPECT_TRUE(mentions(faults, QStringLiteral("\"SubPart\""))) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(mentions(faults, QStringLiteral("\"Msg_text\""))) << faults.join(u'\n').toStdString();
    EXPECT_FALSE(mentions(faults, QStringLiteral("Cardinality"))) << faults.join(u'\n').toStdString();
    EXPECT_FALSE(mentions(faults, QStringLiteral("\"Id\""))) << faults.join(u'\n').toStdString();
    // A hidden column is not reported, however narrow it is.
    table->setColumnHidden(1, true);
    EXPECT_FALSE(mentions(checkWindow(window, QStringLiteral("views")), QStringLiteral("SubPart")));

    // A dialog the window shows: looked at with the window, named in the line.
    auto* dialog = new QDialog(&window);
    dialog->setObjectName(QStringLiteral("infoDialog"));
    dialog->resize(200, 100);
    auto* cut = new QLabel(QStringLiteral("Connection Name and more words"), dialog);
    cut->setGeometry(0, 0, 40, 20);
    // While the dialog is not shown, its cut label is not reported.
    EXPECT_FALSE(mentions(checkWindow(window, QStringLiteral("views")), QStringLiteral("Connection Name")));
    dialog->show();
    faults = checkWindow(window, QStringLiteral("views"));
    // Hidden straight after the check so that the dialog does not stay open for the modal case
    // below.
    dialog->hide();
    // The fault line names the dialog's class and object name before the widget.
    EXPECT_TRUE(mentions(faults, QStringLiteral("QDialog infoDialog: QLabel"))) << faults.join(u'\n').toStdString();

    // A modal dialog, parented or not, looked at while it runs.
    QDialog modal;
    modal.setWindowTitle(QStringLiteral("Modal"));
    auto* header = new QTableView(&modal);
    header->setModel(&model);
    // Ten pixels cut "Cardinality" in the modal dialog's header.
    header->setColumnWidth(2, 10);
    header->setGeometry(0, 0, 300, 100);
    QStringList seen;
    // The timer fires inside modal.exec's loop, so checkOpenDialogs sees the dialog while it runs,
    // and reject then ends exec. The dialog has no object name, so its line starts "QDialog:".
    QTimer::singleShot(0, &modal, [&] {
        seen = checkOpenDialogs(QStringLiteral("views"));
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(mentions(seen, QStringLiteral("QDialog: QHeaderView section \"Cardinality\""))) << seen.join(u'\n').toStdString();
}

// The desktop cuts a title its window is too narrow for; a table cuts a cell
// while it leaves free width beside its columns, not when it has none to give.
TEST(WidgetClipCheck, LooksAtWindowTitlesAndCellsCutBesideFreeRoom)
{
    const NoShots noShots;
    QDialog narrow;
    narrow.setWindowTitle(QStringLiteral("Установка номера чека"));
    // Narrowed once shown: the program widens a window to its title as it shows it.
    narrow.show();
    // At 120 pixels the title cannot be shown whole.
    narrow.setFixedSize(120, 60);
    EXPECT_TRUE(mentions(checkWindow(narrow, QStringLiteral("title")), QStringLiteral("window title \"Установка номера чека\"")));
    // Exactly the width titleRoom gives is expected to hold the title without a fault.
    narrow.setFixedSize(platform::titleRoom(narrow), 60);
    EXPECT_TRUE(checkWindow(narrow, QStringLiteral("title")).isEmpty());

    QWidget window;
    window.resize(500, 200);
    auto* table = new QTableView(&window);
    table->setGeometry(0, 0, 480, 180);
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Имя")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("20")));
    // The long name gets 80 pixels while the 480-pixel table leaves free width beside its 120
    // pixels of columns, so the cell is reported.
    model.setItem(0, 1, new QStandardItem(QStringLiteral("Ксерокопирование документов")));
    table->setModel(&model);
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 80);
    EXPECT_TRUE(mentions(checkWindow(window, QStringLiteral("cells")), QStringLiteral("cell \"Ксерокопирование документов\"")));
    // No free width beside the columns: the table has done what it could.
    table->setColumnWidth(1, 460);
    // Columns of 40 plus 460 exceed the 480-pixel table, so no free width is left.
    EXPECT_TRUE(checkWindow(window, QStringLiteral("cells")).isEmpty());
}
