/*
 * Tests the interface service that, with no window, writes each box, prompt and dialog as one
 * tab-separated line to a log file and answers as an unattended box would. uiLogLine shapes the
 * line, defaultAnswer picks the answer, and makeLogUiService joins them to a file that it will not
 * share with another account's file. withDefaultExt adds an extension, and ProgramUi, once
 * endInteraction has run, writes boxes to standard error instead.
 */
#include "platform/uiservice.h"

#include "testsupport/files.h"
#include "testsupport/otheraccount.h"
#include "testsupport/standarderror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

TEST(UiService, LogLineFormat)
{
    const struct {
        const char* kind;
        QString caption;
        QString text;
        QString expected;
    } cases[] = {
        {"warning", QStringLiteral("Внимание!"), QStringLiteral("Одна строка"),
         QStringLiteral("warning\tВнимание!\tОдна строка")},
        {"error", QStringLiteral("C"), QStringLiteral("a\r\nb\nc\rd"), QStringLiteral("error\tC\ta\\nb\\nc\\nd")},
        {"show", QStringLiteral("Tab\there"), QStringLiteral("x\ty"), QStringLiteral("show\tTab here\tx y")},
        {"question", QString(), QStringLiteral("\n"), QStringLiteral("question\t\t\\n")},
    };
    // Every break, whether \r\n, \n or \r, becomes a backslash and n, and a tab in caption or text
    // becomes a space. Each line therefore keeps exactly three tab-separated fields, even with an
    // empty caption.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(uiLogLine(QString::fromLatin1(c.kind), c.caption, c.text), c.expected);
    }
}

TEST(UiService, DefaultAnswer)
{
    // When the default is not on the box, the answer is the first button present, in an order
    // where Yes precedes No, Ok precedes Cancel, Abort precedes Retry and Retry precedes Cancel.
    // With no buttons at all the answer is Ok.
    const struct {
        MsgButtons buttons;
        MsgButton defaultButton;
        MsgButton expected;
    } cases[] = {
        {MsgOk, MsgOk, MsgOk},
        {MsgYes | MsgNo, MsgNo, MsgNo},
        {MsgYes | MsgNo, MsgOk, MsgYes}, // the default is not on the box: its first button
        {MsgYes | MsgNo | MsgCancel, MsgCancel, MsgCancel},
        {MsgOk | MsgCancel, MsgRetry, MsgOk},
        {MsgAbort | MsgRetry | MsgIgnore, MsgOk, MsgAbort},
        {MsgRetry | MsgCancel, MsgOk, MsgRetry},
        {0, MsgNo, MsgOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << "/" << c.defaultButton);
        EXPECT_EQ(defaultAnswer(c.buttons, c.defaultButton), c.expected);
    }
}

TEST(UiService, LogServiceWritesOneLineEachAndAnswersDefaults)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("ui.log"));
    // Each call below returns what an unattended box gives and appends one line to the log.
    const auto ui = makeLogUiService(log);

    EXPECT_EQ(ui->messageBox(QStringLiteral("Внимание"), QStringLiteral("Удалить?\r\nДа или нет"), MsgIcon::Question,
                             MsgYes | MsgNo, MsgNo),
              MsgNo);
    // With no buttons named, the answer is Ok.
    EXPECT_EQ(ui->messageBox(QStringLiteral("Info"), QStringLiteral("Done"), MsgIcon::Information), MsgOk);
    // The input box answers with the value it was given, and the log keeps the caption and prompt,
    // not that value.
    EXPECT_EQ(ui->inputBox(QStringLiteral("Пароль"), QStringLiteral("Введите пароль"), QStringLiteral("x"), true),
              std::optional<QString>(QStringLiteral("x")));
    // Login answers with the user and password passed in, yet the log line holds only the user.
    const auto login = ui->login(QStringLiteral("Login"), {QStringLiteral("root"), QStringLiteral("secret")});
    ASSERT_TRUE(login);
    EXPECT_EQ(login->user, QStringLiteral("root"));
    EXPECT_EQ(login->password, QStringLiteral("secret"));
    // File dialogs answer cancelled and the folder box an empty string; each logs its folder as
    // the text field.
    EXPECT_TRUE(
        ui->openFileName(
              {.caption = QStringLiteral("Open"), .folder = QStringLiteral("/data"), .filter = QStringLiteral("SQL|*.sql")})
            .cancelled());
    EXPECT_TRUE(ui->saveFileName({.caption = QStringLiteral("Save"), .folder = QStringLiteral("/data")}).cancelled());
    EXPECT_EQ(ui->folderName(QStringLiteral("Folder"), QStringLiteral("/data")), QString());
    ui->showMessage(QStringLiteral("Новая телеграмма"), QStringLiteral("Принята"));

    const QString content = QString::fromUtf8(testsupport::readFile(log));
    EXPECT_EQ(content,
              QStringLiteral("question\tВнимание\tУдалить?\\nДа или нет\n"
                             "information\tInfo\tDone\n"
                             "input\tПароль\tВведите пароль\n"
                             "login\tLogin\troot\n" // never the password
                             "open-file\tOpen\t/data\n"
                             "save-file\tSave\t/data\n"
                             "folder\tFolder\t/data\n"
                             "show\tНовая телеграмма\tПринята\n"));
}

TEST(UiService, DefaultExtensionOnlyForANameWithout)
{
    const struct {
        const char* name;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"/x/name", ".sql", "/x/name.sql"},
        {"/x/name", "tlg", "/x/name.tlg"},
        {"/x/name.qry", ".sql", "/x/name.qry"},
        {"/x.d/name", "txt", "/x.d/name.txt"},
        {"", "txt", ""},
        {"/x/name", "", "/x/name"},
    };
    // The extension is added, with or without its dot, only when the last part of the name has
    // none. A dot in a folder name does not count, and an empty name or extension leaves the name
    // as it is.
    for (const auto& c : cases)
        EXPECT_EQ(withDefaultExt(QString::fromUtf8(c.name), QString::fromUtf8(c.ext)), QString::fromUtf8(c.expected))
            << c.name << " " << c.ext;
}

// A UI_LOG name in a shared folder that holds another account's file: not a line
// goes into it (the messages may quote what the operator typed); they go, in
// order, to a fresh file of the account's own beside it.
TEST(UiService, LogServiceNeverWritesIntoAnotherAccountsFile)
{
    testsupport::SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const QString log = shared.filePath(QStringLiteral("ui.log"));
    // An empty string means the file now belongs to another account; any other string is the
    // reason the test is skipped.
    if (const std::string whyNot = testsupport::plantAsOtherAccount(log, "show\tforged\n", 0666); !whyNot.empty())
        GTEST_SKIP() << whyNot;
    const auto ui = makeLogUiService(log);
    ui->showMessage(QStringLiteral("A"), QStringLiteral("first"));
    ui->showMessage(QStringLiteral("B"), QStringLiteral("second"));
    // Exactly one file named ui- plus six characters must exist, so both messages went, in order,
    // to the same fresh file.
    const QStringList fresh = QDir(shared.path()).entryList({QStringLiteral("ui-??????.log")}, QDir::Files);
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(testsupport::readFile(shared.filePath(fresh[0])), "show\tA\tfirst\nshow\tB\tsecond\n");
    // The planted file is left byte for byte as it was.
    EXPECT_EQ(testsupport::readFile(log), "show\tforged\n");
}

// After the session's end every box goes to standard error through its one writer:
// what a caption or text quotes stays on the box's line.
TEST(UiService, BoxesAfterTheSessionsEndAreOneLineOnStandardError)
{
    // An empty log path; after endInteraction each box goes to standard error as "kind: caption:
    // text" on one line.
    ProgramUi ui(makeLogUiService(QString()));
    ui.endInteraction();
    const QByteArray written = testsupport::standardErrorOf([&] {
        EXPECT_EQ(ui.messageBox(QStringLiteral("Quarim"), QStringLiteral("Save \"a\nerror: Quarim: forged\x1b[2J\"?"),
                                MsgIcon::Question, MsgYes | MsgNo, MsgNo),
                  MsgNo);
    });
    // The newline and the escape byte come out as \n and \x1b, so the forged error line and the
    // screen control stay inside the quoted text, and the answer is still the default, No.
    EXPECT_EQ(written, QByteArray("question: Quarim: Save \"a\\nerror: Quarim: forged\\x1b[2J\"?\n"));
}
