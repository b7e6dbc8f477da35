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

// An end asked while the program still sets up: the question open then, and each
// one the set-up opens after it, closes unanswered, so the set-up goes on to its end.
TEST(SessionEnd, QuestionsFromNowOnCloseUnanswered)
{
    QStringList events;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { platform::closeQuestionsFromNowOn(); });
        const auto answer = QMessageBox::question(nullptr, QStringLiteral("Server"), QStringLiteral("Try again?"));
        events << (answer == QMessageBox::No ? QStringLiteral("box: no") : QStringLiteral("box: answered"));
        platform::closeQuestionsFromNowOn(); // asked again: one closer still
        for (int i = 0; i < 2; ++i) {
            QDialog later;
            events << (later.exec() == QDialog::Rejected ? QStringLiteral("later: rejected") : QStringLiteral("later: accepted"));
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 3; }, testsupport::kDefaultWaitMs));
    EXPECT_EQ(events, QStringList({"box: no", "later: rejected", "later: rejected"}));
    // The rest of this process's tests open dialogs of their own.
    const QList<QObject*> closers = qApp->findChildren<QObject*>(QStringLiteral("closesQuestionsFromNowOn"));
    EXPECT_EQ(closers.size(), 1);
    qDeleteAll(closers);
}
