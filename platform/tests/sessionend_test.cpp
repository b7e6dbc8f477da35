// A session's end while questions are open: each closes unanswered (a box with its
// Escape answer, a dialog rejected, one opened on the way out too), and the end
// runs only once every nested loop has returned.
#include "platform/widgets/sessionend.h"
#include "testsupport/wait.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

TEST(SessionEnd, OpenQuestionsEndUnansweredAndTheEndRunsInTheMainLoop)
{
    QStringList events;
    bool ended = false;
    QTimer::singleShot(0, [&] {
        QDialog outer;
        QTimer::singleShot(0, &outer, [&] {
            QTimer::singleShot(0, [&] {
                platform::endSessionInMainLoop(
                    0,
                    [&] {
                        events << QStringLiteral("end at level %1").arg(QThread::currentThread()->loopLevel());
                        ended = true;
                    },
                    [&] { events << QStringLiteral("gave up"); });
            });
            const auto answer = QMessageBox::question(&outer, QStringLiteral("Delete?"), QStringLiteral("Delete record?"));
            events << (answer == QMessageBox::No ? QStringLiteral("box: no") : QStringLiteral("box: answered"));
            // The code that asked goes on and asks once more on its way out.
            QDialog late(&outer);
            events << (late.exec() == QDialog::Rejected ? QStringLiteral("late: rejected") : QStringLiteral("late: accepted"));
        });
        events << (outer.exec() == QDialog::Rejected ? QStringLiteral("outer: rejected") : QStringLiteral("outer: accepted"));
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, testsupport::kDefaultWaitMs));
    EXPECT_EQ(events, QStringList({"box: no", "late: rejected", "outer: rejected", "end at level 0"}));
}
