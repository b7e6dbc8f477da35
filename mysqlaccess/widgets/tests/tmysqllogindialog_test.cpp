/*
 * Drives the login dialog with Qt key events where a user would type, so the port's input mask
 * filters each keystroke as it would for real typing. It checks the title and defaults, where the
 * cursor lands after setValues, the port mask, the password's echo mode and that long stored
 * values come back whole.
 */
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/widgets/tmysqllogindialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace mysqlaccess;

namespace {

void type(QLineEdit* edit, const QString& text)
{
    for (const QChar c : text) {
        // Key code 0 with the character as its text: the line edit inserts the text, and the mask
        // keeps or drops each character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

QList<QLineEdit*> edits(const TMySQLLoginDialog& dialog)
{
    // The test takes their order as server, port, user name, password, the order in which the
    // constructor creates them.
    return dialog.findChildren<QLineEdit*>();
}

TEST(TMySQLLoginDialog, ShowsTheFourValuesWithTheServersLimits)
{
    TMySQLLoginDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database Login"));
    const LoginDialog::Values fresh = dialog.values();
    EXPECT_EQ(fresh.server, TMySQLServer::LoopbackHost());
    EXPECT_EQ(fresh.port, QStringLiteral("3306"));

    dialog.setValues({QStringLiteral("db.example"), QStringLiteral("3307"), QString(), QString()});
    dialog.show();
    // Lets the shown window settle before focus is checked.
    QApplication::processEvents();
    const QList<QLineEdit*> fields = edits(dialog);
    ASSERT_EQ(fields.size(), 4);
    // Without a user name the cursor starts there, otherwise in the password.
    EXPECT_EQ(QApplication::focusWidget(), fields[2]);
    dialog.setValues({QStringLiteral("db.example"), QStringLiteral("3307"), QStringLiteral("alice"), QString()});
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), fields[3]);

    fields[1]->clear();
    // The mask drops the letter and stops after five digits, so "12a345678" becomes "12345".
    type(fields[1], QStringLiteral("12a345678"));
    EXPECT_EQ(fields[1]->text(), QStringLiteral("12345"));
    EXPECT_EQ(fields[3]->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.values().port, QStringLiteral("12345"));
    // A stored user name as long as the server takes and a long password come back whole.
    const QString user(128, QLatin1Char('u'));
    // 40000 characters is past QLineEdit's default maximum length of 32767, which the dialog lifts
    // for the password.
    const QString password(40000, QLatin1Char('p'));
    dialog.setValues({QStringLiteral("db.example"), QStringLiteral("3307"), user, password});
    EXPECT_EQ(dialog.values().userName, user);
    EXPECT_EQ(dialog.values().password, password);
}

} // namespace
