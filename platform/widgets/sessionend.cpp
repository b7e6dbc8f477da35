#include "platform/widgets/sessionend.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace platform {
namespace {

constexpr char kClosesFromNowOn[] = "closesQuestionsFromNowOn";

// Often enough that the end follows the last dialog at once, seldom enough to cost nothing.
constexpr int kPollMs = 10;

int currentLoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

void closeUnanswered(QWidget& window)
{
    if (auto* box = qobject_cast<QMessageBox*>(&window)) {
        // Its Escape answer (No, Cancel); a box without one is rejected.
        box->close();
        if (box->isVisible())
            box->reject();
    } else if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->reject();
    } else if (window.windowType() == Qt::Popup) {
        window.close();
    }
}

// While the session ends, a dialog or menu that the returning code opens on its
// way out is closed unanswered as soon as its own loop runs (closing it before
// that loop exists would leave the loop running with nothing to end it).
class LateQuestionCloser final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && (qobject_cast<QDialog*>(widget) || widget->windowType() == Qt::Popup))
                QTimer::singleShot(0, widget, [widget] { closeUnanswered(*widget); });
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void closeOpenQuestions()
{
    for (int guard = 0; guard < 32 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const QPointer<QWidget> window(widget);
        if (window && window->isVisible())
            closeUnanswered(*window);
    }
}

void closeQuestionsFromNowOn()
{
    // One for the rest of the program: asked again, it is already there.
    if (!closingQuestionsFromNowOn()) {
        auto* closer = new LateQuestionCloser(qApp);
        closer->setObjectName(QString::fromLatin1(kClosesFromNowOn));
        qApp->installEventFilter(closer);
    }
    closeOpenQuestions();
}

bool closingQuestionsFromNowOn()
{
    return qApp && qApp->findChild<QObject*>(QString::fromLatin1(kClosesFromNowOn), Qt::FindDirectChildrenOnly);
}

void endSessionInMainLoop(int mainLoopLevel, std::function<void()> end, std::function<void()> giveUp, int graceMs)
{
    auto* closer = new LateQuestionCloser(qApp);
    qApp->installEventFilter(closer);
    auto finish = [closer, end = std::move(end)] {
        closeOpenQuestions();
        end();
        closer->deleteLater();
    };
    closeOpenQuestions();
    if (currentLoopLevel() <= mainLoopLevel) {
        finish();
        return;
    }
    auto* poll = new QTimer(closer);
    poll->setInterval(kPollMs);
    const QDeadlineTimer deadline(graceMs);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, mainLoopLevel, deadline, finish = std::move(finish), giveUp = std::move(giveUp)] {
                         if (currentLoopLevel() <= mainLoopLevel) {
                             poll->stop();
                             finish();
                         } else if (deadline.hasExpired()) {
                             poll->stop();
                             giveUp();
                         } else {
                             closeOpenQuestions();
                         }
                     });
    poll->start();
}

} // namespace platform
