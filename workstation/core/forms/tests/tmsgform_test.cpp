/*
 * Tests the non-modal message window, whose size follows its message and optional recommendation
 * labels. ShowMsg either hands the text to the UI service or shows a window that frees itself when
 * closed. Windows open centred over the main window. A message shown while a modal dialog is up
 * becomes the dialog's child, so the dialog does not block it; it sits beside the dialog and stays
 * after the dialog closes.
 */
#include "workstation/core/forms/widgets/tmsgform.h"

#include "platform/widgets/windowtitle.h"
#include "testsupport/scriptedui.h"
#include "testsupport/widgetclipcheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace workstation;

namespace {

struct TMsgFormTest : ::testing::Test {
    testsupport::ScriptedUi ui;
    // The message windows register here; none may outlive it.
    FormServices forms{ui};
    // Flushes pending deletes so that windows already closed are gone, then deletes any message
    // window a test left open. This runs before the fixture's FormServices, where those windows
    // registered, is destroyed.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TMsgForm*>(w))
                delete w;
    }
};

TEST_F(TMsgFormTest, WithoutRecommendationTheWindowFitsTheMessage)
{
    TMsgForm form(forms, QStringLiteral("База данных обновлена."), QStringLiteral("Dovrant"), QString());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dovrant"));
    EXPECT_FALSE(form.recommendationPanel()->isVisible());
    const QLabel* label = form.messageLabel();
    EXPECT_EQ(label->pos(), QPoint(15, 15));
    // The width is the wider of the label and the close button plus two 15-pixel margins; the
    // height adds 41 for the button area.
    EXPECT_EQ(form.width(), std::max(label->width(), form.closeButton()->width()) + 30);
    EXPECT_EQ(form.height(), label->height() + 30 + 41);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.isModal());
}

TEST_F(TMsgFormTest, LongRecommendationWidensTheWindowAndAddsItsPanel)
{
    const QString recommendation = QStringLiteral("Проверьте подключение модуля кассы и повторите печать чека позже");
    TMsgForm form(forms, QStringLiteral("Ошибка"), QStringLiteral("Dovrant"), recommendation);
    form.show();
    ASSERT_TRUE(form.recommendationPanel()->isVisible());
    const QLabel* message = form.messageLabel();
    const QLabel* advice = form.recommendationLabel();
    ASSERT_GT(advice->width(), message->width());
    EXPECT_EQ(form.width(), advice->width() + 30);
    // Each panel adds its label height plus 30, then 41 more for the button area.
    EXPECT_EQ(form.height(), message->height() + 30 + advice->height() + 30 + 41);
    EXPECT_EQ(form.closeButton()->x(), (form.width() - form.closeButton()->width()) / 2);
    const QStringList cut = testsupport::checkWindow(form, QStringLiteral("dovrant-message"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

TEST_F(TMsgFormTest, ShowMsgReturnsAtOnceAndClosingFreesTheWindow)
{
    // With false no window is created here; the scripted UI records one show line that joins the
    // text and the recommendation.
    ShowMsg(forms, QStringLiteral("Модуль кассы не запущен"), QStringLiteral("Dovrant"), QStringLiteral("Запустите модуль"),
            false);
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("show\tDovrant\tМодуль кассы не запущен\\n\\nЗапустите модуль")});

    // With true a real window is shown and ShowMsg returns at once, so the test finds the window
    // among the top-level widgets.
    ShowMsg(forms, QStringLiteral("Текст"), QStringLiteral("Заголовок"), QString(), true);
    QPointer<TMsgForm> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TMsgForm*>(w); f && f->isVisible())
            shown = f;
    ASSERT_TRUE(shown);
    shown->closeButton()->click();
    // Closing schedules a deferred delete, and flushing it must clear the guarded pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

// A message opens over the main window, not in the middle of the screen, even when
// nothing is active (a bare X server).
TEST_F(TMsgFormTest, MessageWindowsOpenOverTheMainWindow)
{
    QMainWindow mainWindow;
    mainWindow.setGeometry(20, 30, 420, 300);
    mainWindow.show();
    // Manhattan distance between frame centres; at most 4 pixels counts as centred.
    const auto distance = [&mainWindow](const QWidget& w) {
        return (w.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength();
    };

    // Given the main window as owner, the message centres over it.
    TMsgForm owned(forms, QStringLiteral("Смена закрыта. Откройте смену."), QStringLiteral("Внимание!"), QString(), &mainWindow);
    owned.show();
    EXPECT_LE(distance(owned), 4);
    owned.close();

    // Without an owner, ShowMsg still places the window over the main window.
    ShowMsg(forms, QStringLiteral("Модуль кассы не запущен"), QStringLiteral("Dovrant"), QString(), true);
    QPointer<TMsgForm> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TMsgForm*>(w); f && f->isVisible())
            shown = f;
    ASSERT_TRUE(shown);
    EXPECT_LE(distance(*shown), 4);
    shown->close();
}

// The subscriber's card message comes while the payment window is modal: it can be
// read beside it, closed by its button or Esc (the payment window stays), and it
// stays on its own once the payment window goes.
TEST_F(TMsgFormTest, AMessageOverAModalWindowIsNotBlockedByItAndDoesNotCoverIt)
{
    QDialog payment;
    payment.setWindowTitle(QStringLiteral("Оплата услуг телефонной связи"));
    payment.setGeometry(10, 50, 300, 200); // room on its right on the test screen
    payment.setModal(true);
    payment.show();
    ASSERT_EQ(&payment, QApplication::activeModalWidget());
    // Shows a message and finds its window by text among all widgets, because it is the dialog's
    // child and not a top-level widget.
    const auto message = [this](const QString& text) {
        ShowMsg(forms, text, QStringLiteral("WinZelk Телефонно-телеграфный пункт"), QString(), true);
        TMsgForm* shown = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<TMsgForm*>(w); f && f->isVisible() && f->messageLabel()->text() == text)
                shown = f;
        return shown;
    };

    QPointer<TMsgForm> card = message(QStringLiteral("Абонент: Смирнов Иван Петрович"));
    ASSERT_TRUE(card);
    EXPECT_EQ(&payment, card->parentWidget()); // a window of the modal one: not blocked by it
    // The message sits beside the modal dialog, not over it, and is at least wide enough for its
    // title.
    EXPECT_FALSE(card->frameGeometry().intersects(payment.frameGeometry()));
    EXPECT_GE(card->width(), platform::titleRoom(*card));
    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());

    card = message(QStringLiteral("Абонент: Петров"));
    ASSERT_TRUE(card);
    // Esc closes and frees the message but leaves the modal dialog open.
    QTest::keyClick(card, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
    EXPECT_TRUE(payment.isVisible());

    card = message(QStringLiteral("Абонент: Сидоров"));
    ASSERT_TRUE(card);
    // Rejecting the dialog does not take its child message with it: the message is left without a
    // parent and stays shown.
    payment.reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(nullptr, card->parentWidget());
    card->close();
}

} // namespace
