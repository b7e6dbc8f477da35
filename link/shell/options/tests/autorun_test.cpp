/*
 * Tests the autorun entry: its file name, the quoting of its Exec value, and when ApplyAutorun
 * writes, keeps, deletes or refuses it. SetUp points XDG_CONFIG_HOME at a folder inside the
 * fixture's temporary folder before each test, and TearDown removes the variable again. The
 * entry() helper builds the full path from autorunFolder() and autorunFileName(), so the tests
 * look for the file where the code under test puts it. Each call to ApplyAutorun is judged by its
 * AutorunChange result, by the text on disk and, for refusals, by the error it fills in.
 */
#include "link/shell/options/autorun.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/qtprinters.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace vorlink {
namespace {

class AutorunTest : public ::testing::Test {
protected:
    // Set before the test body runs, so every autorunFolder() call in the test sees the temporary
    // config folder.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config")))); }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
    QString entry(const QString& suffix = {}) const { return autorunFolder() + u'/' + autorunFileName(suffix); }

    testsupport::TempFolder m_dir;
};

TEST_F(AutorunTest, NamesAndExecQuoting)
{
    // With an empty suffix the name is just the fixed prefix plus ".desktop".
    EXPECT_EQ(autorunFileName({}), QStringLiteral("WIN_VORLINKIP.desktop"));
    EXPECT_EQ(autorunFileName(QStringLiteral("demo-1_a")), QStringLiteral("WIN_VORLINKIPdemo-1_a.desktop"));
    // Each character that is not a letter, digit, '-' or '_' becomes one '_': "../x y" has three
    // such characters before 'x' and one space, giving "___x_y".
    EXPECT_EQ(autorunFileName(QStringLiteral("../x y")), QStringLiteral("WIN_VORLINKIP___x_y.desktop"));
    // The four Cyrillic letters are not kept either and become four underscores.
    EXPECT_EQ(autorunFileName(QStringLiteral("узел")), QStringLiteral("WIN_VORLINKIP____.desktop"));
    // Every argument is quoted. '"', '$', '`' and '\' each get a backslash, and then every
    // backslash is doubled, because the desktop entry format unescapes the value as a string
    // first. '%' is doubled so it is not read as a field code.
    EXPECT_EQ(desktopExecValue({QStringLiteral("/opt/v l/vorlink_com"), QStringLiteral("-n"), QStringLiteral("a\"$`\\%b")}),
              QString::fromUtf8(R"("/opt/v l/vorlink_com" "-n" "a\\"\\$\\`\\\\%%b")"));
    // An argument holding a line break cannot be put on the Exec line, so the whole value comes
    // back empty.
    EXPECT_EQ(desktopExecValue({QStringLiteral("/opt/vorlink_com"), QStringLiteral("a\nb")}), QString());
}

TEST_F(AutorunTest, WrittenWhenDifferentDeletedWhenOff)
{
    const AutorunCommand command{
        QStringLiteral("/opt/vorlink_com"), {QStringLiteral("-n"), QStringLiteral("demo")}, QStringLiteral("/opt")};
    QString error;
    // The first apply writes the entry and returns Written.
    EXPECT_EQ(ApplyAutorun(true, QStringLiteral("demo"), command, error), AutorunChange::Written);
    const QString path = entry(QStringLiteral("demo"));
    const QByteArray text = testsupport::readFile(path);
    // The Exec and Path lines must follow each other exactly, with the arguments quoted as
    // desktopExecValue does.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/vorlink_com\" \"-n\" \"demo\"\nPath=/opt\n")) << text.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The entry is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The same command again finds the entry already matching and returns None without writing.
    EXPECT_EQ(ApplyAutorun(true, QStringLiteral("demo"), command, error), AutorunChange::None);
    EXPECT_EQ(ApplyAutorun(true, QStringLiteral("demo"), {QStringLiteral("/other"), {}, QStringLiteral("/opt")}, error),
              AutorunChange::Written);
    // Only the working folder differs here, yet the entry is rewritten: the Path line is part of
    // the comparison.
    EXPECT_EQ(ApplyAutorun(true, QStringLiteral("demo"), {QStringLiteral("/other"), {}, QStringLiteral("/srv")}, error),
              AutorunChange::Written)
        << "another folder";
    EXPECT_EQ(ApplyAutorun(false, QStringLiteral("demo"), command, error), AutorunChange::Deleted);
    EXPECT_FALSE(QFile::exists(path));
    // Turning off a second time finds nothing to delete and returns None.
    EXPECT_EQ(ApplyAutorun(false, QStringLiteral("demo"), command, error), AutorunChange::None);

    // A tab in the executable makes the change fail with a reason, and no entry is left behind
    // under the plain name.
    EXPECT_EQ(ApplyAutorun(true, {}, {QStringLiteral("/opt/x\ty"), {}, QStringLiteral("/opt")}, error), AutorunChange::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(entry()));
}

// Started as "./vorlink_com -n demo", the entry still names the program by its
// absolute path and runs it in its folder: the desktop starts it from elsewhere.
// An entry of another kind under the program's name (a link, a FIFO) is neither
// read, replaced nor deleted: the change fails with the reason.
TEST_F(AutorunTest, AnEntryOfAnotherKindIsLeftAsItWas)
{
    // The autorun folder must exist before the entries of other kinds can be made inside it.
    ASSERT_TRUE(QDir().mkpath(autorunFolder()));
    // Links made by makeHostileFile point at this file; the last check shows it was never written
    // through them.
    ASSERT_TRUE(m_dir.write(QStringLiteral("outside"), "[Desktop Entry]\n"));
    const AutorunCommand command{QStringLiteral("/opt/vorlink_com"), {}, QStringLiteral("/opt")};
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        // The empty kind is left out of this loop.
        if (kind == testsupport::HostileFile::Empty)
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        // Each kind gets its own suffix, so the entries made in earlier rounds never collide.
        const QString path = entry(QString::number(int(kind)));
        ASSERT_TRUE(testsupport::makeHostileFile(path, kind, m_dir.filePath(QStringLiteral("outside"))));
        // The fingerprint is taken before both calls, so a change made by either of them shows.
        const QByteArray before = testsupport::entryFingerprint(path);
        // Both turning on (which would write) and turning off (which would delete) must refuse.
        for (const bool on : {true, false}) {
            QString error;
            EXPECT_EQ(ApplyAutorun(on, QString::number(int(kind)), command, error), AutorunChange::Failed);
            EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read ") + path + QStringLiteral(": it is")))
                << error.toStdString();
        }
        EXPECT_EQ(testsupport::entryFingerprint(path), before);
    }
    EXPECT_EQ(m_dir.read(QStringLiteral("outside")), "[Desktop Entry]\n");
}

TEST_F(AutorunTest, RelativeStartIsWrittenAbsolute)
{
    QString error;
    // The relative "./vorlink_com" is resolved against the given working folder, m_dir.
    ASSERT_EQ(ApplyAutorun(true, QStringLiteral("demo"),
                           {QStringLiteral("./vorlink_com"), {QStringLiteral("-n"), QStringLiteral("demo")}, m_dir.path()},
                           error),
              AutorunChange::Written);
    const QByteArray text = testsupport::readFile(entry(QStringLiteral("demo")));
    EXPECT_TRUE(
        text.contains("\nExec=\"" + QFile::encodeName(m_dir.filePath(QStringLiteral("vorlink_com"))) + "\" \"-n\" \"demo\"\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nPath=" + QFile::encodeName(m_dir.path()) + "\n")) << text.toStdString();
    // The command for the running program has an absolute executable and the current directory as
    // its working folder.
    const AutorunCommand running = RunningProgramCommand();
    EXPECT_TRUE(QDir::isAbsolutePath(running.executable));
    EXPECT_EQ(running.workingFolder, QDir::currentPath());
}

} // namespace
} // namespace vorlink
