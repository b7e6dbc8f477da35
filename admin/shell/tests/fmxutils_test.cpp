/*
 * Checks two file helpers against the real file system. FileDateTime reads a file's modification
 * time, and ExecuteFile starts a program in a given folder, splitting its parameter string like a
 * command line.
 */
#include "admin/shell/fmxutils.h"

#include "testsupport/files.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FmxUtils, FileDateTimeHasTheTwoSecondResolutionOfAFileDate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QDateTime written(QDate(2021, 5, 6), QTime(7, 8, 9, 500));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    // A time 9.5 seconds past the minute comes back as 8, cut to an even second; a missing file
    // yields an invalid QDateTime.
    EXPECT_EQ(FileDateTime(path), QDateTime(QDate(2021, 5, 6), QTime(7, 8, 8)));
    EXPECT_FALSE(FileDateTime(dir.filePath(QStringLiteral("missing"))).isValid());
}

// A loaded machine may take long to start a program.
constexpr int kAnswerWaitMs = 30000;

TEST(FmxUtils, ExecuteFileStartsAProgramWithItsParametersInTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("tool.sh"));
    const QString output = dir.filePath(QStringLiteral("out.txt"));
    // The script writes its working folder and each argument, each ended by a bar, to a temporary
    // name and then renames it, so out.txt appears only once it is complete.
    ASSERT_TRUE(testsupport::writeFile(script, "#!/bin/sh\nprintf '%s|' \"$PWD\" \"$@\" > out.tmp && mv out.tmp out.txt\n"));
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ExecuteFile(dir.filePath(QStringLiteral("missing")), {}, {}, SW_SHOWNORMAL), kExecuteFileNotFound);
    // The quoted pair arrives as one argument and ;rm arrives as plain text; a missing program
    // gives kExecuteFileNotFound.
    ASSERT_EQ(ExecuteFile(script, QStringLiteral("one \"two words\" ;rm"), dir.path(), SW_SHOWNORMAL), kExecuteStarted);

    // the program runs on its own; wait for its answer, however long it takes to come
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(output); }, kAnswerWaitMs));
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(output)),
              QDir(dir.path()).canonicalPath() + QStringLiteral("|one|two words|;rm|"));
}
