/*
 * Checks small dialogs one at a time. The access-code prompt's modal AskCode is answered by a
 * zero-delay timer that types into the field and presses a button. The message window collects
 * journal errors until it is closed, and the About and Exit boxes carry an instance name. The
 * prompt test also checks what the field holds at the start of each prompt, both within and across
 * StartPrompts/EndPrompts pairs.
 */
#include "link/shell/widgets/smallforms.h"

#include "testsupport/typing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

// A code typed over the field's text, as the operator types it.
void typeCode(QLineEdit& edit, const QString& code)
{
    // Ctrl+A selects the whole field and Delete clears it, so the code replaces the "0" the prompt
    // starts with instead of being appended to it.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, code);
}

// One command's prompts start at "0" and keep a wrong code; the next command
// finds nothing of what was typed.
TEST(TForm_Access, PromptStartsAtZeroAndForgetsBetweenCommands)
{
    TForm_Access form;
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit_AccessCode"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 16);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);

    QStringList seen;
    auto typeAndAnswer = [&](const QString& code, bool accept) {
        // The timer fires only once AskCode is processing events, so the lambda acts on the open
        // prompt. Code and accept are captured by value because the lambda runs after
        // typeAndAnswer has returned.
        QTimer::singleShot(0, &form, [&, code, accept] {
            seen << edit->text();
            typeCode(*edit, code);
            EXPECT_TRUE(testsupport::press(form, QString::fromLatin1(accept ? "Button_Ok" : "Button_Cancel")));
        });
    };
    form.StartPrompts();
    typeAndAnswer(QStringLiteral("7391"), true);
    EXPECT_EQ(form.AskCode(), std::optional<QString>(QStringLiteral("7391")));
    typeAndAnswer(QStringLiteral("1111"), false);
    EXPECT_EQ(form.AskCode(), std::nullopt);
    form.EndPrompts();
    form.StartPrompts();
    typeAndAnswer(QString(), true);
    EXPECT_EQ(form.AskCode(), std::optional<QString>(QString()));
    form.EndPrompts();
    // The field shows "0" first, still holds the rejected "7391" for the second prompt of the same
    // command, and is back to "0" after the next StartPrompts. EndPrompts leaves it empty.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0"), QStringLiteral("7391"), QStringLiteral("0")}));
    EXPECT_EQ(edit->text(), QString());
}

// The error window shows a failing journal path whole, not behind a scroll bar.
TEST(TForm_PrtWindowMessage, WideEnoughForItsMessage)
{
    TForm_PrtWindowMessage window;
    window.AddMessage(QStringLiteral("12:00:05 Невозможно записать файл протокола /var/lib/vorlink/office-north/prt/1213.prt"));
    // Lets the window lay itself out before the scroll bar and viewport are measured.
    QCoreApplication::processEvents();
    auto* memo = window.findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    // A horizontal maximum of 0 means the whole journal path fits without scrolling.
    EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0) << "width " << window.width();
    EXPECT_GE(memo->viewport()->height(), 3 * memo->fontMetrics().height()) << "room for a few messages";
    window.close();
}

TEST(TForm_About, BuildDateInRussianForm)
{
    const QLocale previous;
    // The default locale is English only while the form is built. A date formatted with the
    // default locale would come out in English, yet the regex still wants digits as dd.MM.yyyy.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TForm_About about(QStringLiteral("Vumo/COM [demo]"));
    QLocale::setDefault(previous);
    auto* memo = about.findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(
        memo->toPlainText().contains(QRegularExpression(QStringLiteral("Версия 1\\.15\\.1 от \\d\\d\\.\\d\\d\\.\\d{4}\n"))))
        << memo->toPlainText().toStdString();
}

// Two copies may run side by side: each box says which one asks.
TEST(TForm_About, AboutAndExitNameTheInstance)
{
    TForm_About about(QStringLiteral("Vumo/COM [b]"));
    auto* memo = about.findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("Vumo/COM [b]\n"))) << memo->toPlainText().toStdString();
    EXPECT_EQ(TForm_Exit(QStringLiteral("Vumo/COM [b]")).windowTitle(), QStringLiteral("Vumo/COM [b]"));
}

TEST(TForm_PrtWindowMessage, CollectsUntilClosed)
{
    TForm_PrtWindowMessage form;
    form.AddMessage(QStringLiteral("10:00:00 Невозможно записать файл протокола /prt/0408.prt"));
    form.AddMessage(QStringLiteral("10:05:00 Невозможно записать файл протокола /prt/0408.prt"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Two messages give exactly one newline, so they are joined line by line with no trailing
    // break. Closing the window then drops the collected text.
    EXPECT_EQ(form.Text().count(u'\n'), 1);
    form.close();
    EXPECT_EQ(form.Text(), QString());
}

} // namespace
