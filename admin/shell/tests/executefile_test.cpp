#include "admin/shell/executefile.h"

#include "testsupport/files.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A loaded machine may take long to start a program.
constexpr int kAnswerWaitMs = testsupport::kDefaultWaitMs;

TEST(ExecuteFile, StartsAProgramWithItsParametersInTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("tool.sh"));
    const QString output = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(testsupport::writeFile(script, "#!/bin/sh\nprintf '%s|' \"$PWD\" \"$@\" > out.tmp && mv out.tmp out.txt\n"));
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ExecuteFile(dir.filePath(QStringLiteral("missing")), {}, {}), kExecuteFileNotFound);
    ASSERT_EQ(ExecuteFile(script, QStringLiteral("one \"two words\" ;rm"), dir.path()), kExecuteStarted);

    // the program runs on its own; wait for its answer, however long it takes to come
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(output); }, kAnswerWaitMs));
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(output)),
              QDir(dir.path()).canonicalPath() + QStringLiteral("|one|two words|;rm|"));
}
