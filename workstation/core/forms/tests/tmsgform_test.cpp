#include "workstation/core/forms/widgets/tmsgform.h"

#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace workstation;

namespace {

struct TMsgFormTest : ::testing::Test {
    void TearDown() override { TMsgForm::SetWindowsEnabled(false); }
};

TEST_F(TMsgFormTest, WithoutRecommendationTheWindowFitsTheMessage)
{
    TMsgForm form(QStringLiteral("База данных обновлена."), QStringLiteral("Dovrant"), QString());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dovrant"));
    EXPECT_FALSE(form.recommendationPanel()->isVisible());
    const QLabel* label = form.messageLabel();
    EXPECT_EQ(label->pos(), QPoint(15, 15));
    EXPECT_EQ(form.width(), std::max(label->width(), form.closeButton()->width()) + 30);
    EXPECT_EQ(form.height(), label->height() + 30 + 41);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.isModal());
}

TEST_F(TMsgFormTest, LongRecommendationWidensTheWindowAndAddsItsPanel)
{
    const QString recommendation = QStringLiteral("Проверьте подключение модуля кассы и повторите печать чека позже");
    TMsgForm form(QStringLiteral("Ошибка"), QStringLiteral("Dovrant"), recommendation);
    form.show();
    ASSERT_TRUE(form.recommendationPanel()->isVisible());
    const QLabel* message = form.messageLabel();
    const QLabel* advice = form.recommendationLabel();
    ASSERT_GT(advice->width(), message->width());
    EXPECT_EQ(form.width(), advice->width() + 30);
    EXPECT_EQ(form.height(), message->height() + 30 + advice->height() + 30 + 41);
    EXPECT_EQ(form.closeButton()->x(), (form.width() - form.closeButton()->width()) / 2);
}

TEST_F(TMsgFormTest, ShowMsgReturnsAtOnceAndClosingFreesTheWindow)
{
    testsupport::ScopedScriptedUi ui;
    ShowMsg(QStringLiteral("Модуль кассы не запущен"), QStringLiteral("Dovrant"), QStringLiteral("Запустите модуль"));
    EXPECT_EQ(ui->lines,
              QStringList{QStringLiteral("show\tDovrant\tМодуль кассы не запущен\\n\\nЗапустите модуль")});

    TMsgForm::SetWindowsEnabled(true);
    ShowMsg(QStringLiteral("Текст"), QStringLiteral("Заголовок"), QString());
    QPointer<TMsgForm> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TMsgForm*>(w); f && f->isVisible())
            shown = f;
    ASSERT_TRUE(shown);
    shown->closeButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

} // namespace
