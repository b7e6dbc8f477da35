#include "workstation/core/db/widgets/dbwaitdialog.h"

#include "platform/widgets/sessionend.h"
#include "workstation/core/forms/progressticker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

DbWaitDialog::DbWaitDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("DbWaitDialog"));
    setWindowTitle(QStringLiteral("Ожидание сервера"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_what = new QLabel(this);
    m_what->setObjectName(QStringLiteral("L_What"));
    m_what->setWordWrap(true);
    m_offer = new QLabel(QStringLiteral("Сервер не отвечает. Запрос можно прервать: то, что он записывал, не будет "
                                        "записано, окно останется открытым, и действие можно повторить, когда сервер "
                                        "ответит."),
                         this);
    m_offer->setWordWrap(true);
    m_giveUp = new QPushButton(QStringLiteral("Прервать запрос"), this);
    m_giveUp->setObjectName(QStringLiteral("btnGiveUp"));
    layout->addWidget(m_what);
    layout->addWidget(m_offer);
    layout->addWidget(m_giveUp, 0, Qt::AlignRight);
    setMinimumWidth(420);
    connect(m_giveUp, &QPushButton::clicked, this, [this] { m_givenUp = true; });
    // Past the main loop nobody answers: a statement of the program's last steps
    // (the journal's upload) that the server keeps waiting is given up at once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_loopEnded = true; });
}

bool DbWaitDialog::Waiting(const QString& what, int seconds, bool offerGiveUp)
{
    if (!isVisible()) {
        m_givenUp = false;
        m_offered = false;
        m_offer->hide();
        m_giveUp->hide();
        m_what->setText(waitCountdownText(what, seconds));
        adjustSize();
        show();
    }
    m_what->setText(waitCountdownText(what, seconds));
    if (offerGiveUp && !m_offered) {
        m_offered = true;
        m_offer->show();
        m_giveUp->show();
        m_giveUp->setFocus();
        // Grown to hold the offer: a window manager need not do it.
        adjustSize();
    }
    // In a loop of its own, so that a session's end can tell it is under way and
    // waits for it to return instead of closing the windows under it.
    QEventLoop loop;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    return m_givenUp || m_loopEnded || platform::closingQuestionsFromNowOn();
}

void DbWaitDialog::Done()
{
    hide();
    m_givenUp = false;
}

void DbWaitDialog::reject()
{
    // Closed unanswered by the program (its session ends): nobody is there to wait.
    m_givenUp = true;
}

void DbWaitDialog::closeEvent(QCloseEvent* event)
{
    // The close box gives up once that is offered; before, the wait goes on.
    event->ignore();
    if (m_offered)
        m_givenUp = true;
}

void DbWaitDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_offered)
            m_givenUp = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

DbWaitDialogOnDemand::DbWaitDialogOnDemand() = default;

bool DbWaitDialogOnDemand::Waiting(const QString& what, int seconds, bool offerGiveUp)
{
    if (!m_dialog)
        m_dialog = std::make_unique<DbWaitDialog>();
    return m_dialog->Waiting(what, seconds, offerGiveUp) || GiveUpAtOnce();
}

void DbWaitDialogOnDemand::Done()
{
    if (m_dialog)
        m_dialog->Done();
}

} // namespace workstation
