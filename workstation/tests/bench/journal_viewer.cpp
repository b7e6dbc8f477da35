// The journal viewer («Протокол работы») on the year's journal, as the operator waits
// for it: the newest `days` day tables chosen and «Отобрать» clicked, timed to the
// grid painted with its rows; then one tick of «Автообновление» to the grid painted
// again; a jump to the middle row and the pages on either side of it as the grid
// scrolls; one step of the search and a search through every row; the process's
// peak memory. One run per process, so the peak is the run's.
// Usage: workstation_journal_viewer_benchmark <port> <days> [journal database]
#include "workstation/core/db/dbconnection.h"
#include "workstation/maintenance/journalviewer.h"
#include "workstation/maintenance/widgets/tformprotocol.h"

#include "testsupport/peakmemory.h"
#include "testsupport/scriptedui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QSet>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace workstation;

namespace {

constexpr qint64 kWaitMs = 600000;

class PaintWatch final : public QObject {
public:
    QSet<QObject*> painted;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QTableView*>(object->parent()))
            painted.insert(object);
        return false;
    }
};

// Milliseconds from the action until the grid painted after it; -1 when it never did.
double untilPainted(QTableView* grid, const std::function<void()>& action)
{
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer took;
    took.start();
    action();
    while (!watch.painted.contains(grid->viewport()) && took.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(took.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&watch);
    return watch.painted.contains(grid->viewport()) ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "usage: workstation_journal_viewer_benchmark <port> <days> [journal database]\n");
        return 2;
    }
    DbConnection main;
    main.setHostName(qEnvironmentVariable("WINZELK_DB_HOST", QStringLiteral("127.0.0.1")));
    main.setPort(args.at(0).toInt());
    main.setUser(qEnvironmentVariable("WINZELK_DB_USER", QStringLiteral("winzelk")));
    main.setPassword(qEnvironmentVariable("WINZELK_DB_PASSWORD"));
    main.setDatabase(QStringLiteral("winzelk"));
    main.connect();
    JournalViewer viewer(main, QStringLiteral("winzelk"), args.value(2, QStringLiteral("winzelk_log")));
    viewer.Create();
    testsupport::ScriptedUi ui;
    TFormProtocol form(ui, viewer, {});
    form.resize(1000, 700);
    form.show();
    QTableView* grid = form.Grid();
    QCoreApplication::processEvents();
    QListWidget* days = form.DayList();
    const int chosen = std::min(args.at(1).toInt(), days->count());
    for (int i = days->count() - chosen; i < days->count(); ++i)
        days->item(i)->setSelected(true);
    auto* select = form.findChild<QAbstractButton*>(QStringLiteral("B_Select"));
    const double before = testsupport::peakResidentMiB();
    const double open = untilPainted(grid, [select] { select->click(); });
    const int rows = grid->model()->rowCount();
    const double opened = testsupport::peakResidentMiB();
    // One tick of «Автообновление», as its timer gives it.
    form.findChild<QCheckBox*>(QStringLiteral("CB_AutoRefresh"))->setChecked(true);
    form.RefreshTimer().setInterval(0);
    const double refresh = untilPainted(grid, [&form] { form.RefreshTimer().start(); });
    // The grid's scroll bar dragged to the middle row, then the pages below and above it.
    JournalPages& view = viewer.View();
    const int middle = view.recordCount() / 2;
    const int content = view.fieldIndex(QStringLiteral("content"));
    const auto timed = [](const std::function<void()>& action) {
        QElapsedTimer took;
        took.start();
        action();
        return double(took.nsecsElapsed()) / 1e9;
    };
    const double jump = timed([&] { view.setRecNo(middle); });
    const double below = timed([&] { (void)view.valueAt(middle + JournalPages::kPageRows, content); });
    const double above = timed([&] { (void)view.valueAt(middle - JournalPages::kPageRows, content); });
    // One step of the search from the middle row, as a press walks it.
    const double step = timed([&] {
        (void)view.findContentFrom(middle, view.recordCount(), QStringLiteral("нет такого текста"),
                                   JournalPages::kSearchStepRows);
    });
    // A search through every row for a text no row holds, round to where it started.
    QElapsedTimer searching;
    searching.start();
    int asked = 0;
    viewer.Search(
        QStringLiteral("нет такого текста"), [] { return true; }, [] {},
        [&asked](int, int) {
            ++asked;
            return true;
        });
    const double search = double(searching.nsecsElapsed()) / 1e9;
    std::printf("days %d rows %d click-to-paint %.3f s refresh %.3f s middle row %.3f s page below %.3f s page above %.3f s "
                "search step of %d rows %.3f s whole search %.3f s (asked to go on %d times) peak %.0f MiB (%.0f before "
                "the click, %.0f after it)\n",
                chosen, rows, open / 1000, refresh / 1000, jump, below, above, JournalPages::kSearchStepRows, step, search, asked,
                testsupport::peakResidentMiB(), before, opened);
    return open < 0 ? 1 : 0;
}
