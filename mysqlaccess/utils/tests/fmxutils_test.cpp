/*
 * Tests two file helpers on real files in a temporary folder. FileDateTime must read a
 * modification time rounded down to an even second, and must give an invalid value for a missing
 * file. ExecuteFile must report a missing program, and must start an existing one in the given
 * folder with its parameter text split into arguments. The started program's view reaches the test
 * only through a file it writes.
 */
#include "mysqlaccess/utils/fmxutils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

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
    // Written as 7:08:09.500, the time must read back as 7:08:08.
    EXPECT_EQ(FileDateTime(path), QDateTime(QDate(2021, 5, 6), QTime(7, 8, 8)));
    EXPECT_FALSE(FileDateTime(dir.filePath(QStringLiteral("missing"))).isValid());
}

TEST(FmxUtils, ExecuteFileStartsAProgramWithItsParametersInTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("tool.sh"));
    const QString output = dir.filePath(QStringLiteral("out.txt"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writing to out.tmp and then renaming makes out.txt appear only when complete, so the
        // wait below never reads half a result.
        file.write("#!/bin/sh\nprintf '%s|' \"$PWD\" \"$@\" > out.tmp && mv out.tmp out.txt\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EXPECT_EQ(ExecuteFile(dir.filePath(QStringLiteral("missing")), {}, {}, SW_SHOWNORMAL), kExecuteFileNotFound);
    ASSERT_EQ(ExecuteFile(script, QStringLiteral("one \"two words\" ;rm"), dir.path(), SW_SHOWNORMAL), kExecuteStarted);

    // the program runs on its own; wait for its answer, however long it takes to come
    for (int tries = 0; tries < 600 && !QFile::exists(output); ++tries)
        QThread::msleep(50);
    QFile result(output);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // Quotes make one argument of two words, and ;rm arrives as a plain argument, not a command.
    EXPECT_EQ(QString::fromUtf8(result.readAll()), QDir(dir.path()).canonicalPath() + QStringLiteral("|one|two words|;rm|"));
}
