#include "platform/widgets/windowtitle.h"
#include "testsupport/smallestscreen.h"
#include "testsupport/testlimits.h"
#include "testsupport/testoutcome.h"
#include "testsupport/testselection.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The offscreen platform's own screen is 800 x 600: windows are tested on the
// smallest screen the programs are made for instead. Empty when the screen cannot
// be described (the platform's own is then taken).
QByteArray offscreenOnSmallestScreen(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return {};
    const QSize size = testsupport::kSmallestScreen;
    file.write(QStringLiteral(R"({"screens": [{"name": "smallest", "x": 0, "y": 0, "width": %1, "height": %2,)"
                              R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    return file.error() == QFile::NoError ? "offscreen:configfile=" + QFile::encodeName(path) : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::limitTestProcess();
    const QTemporaryDir folder;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QByteArray smallest = offscreenOnSmallestScreen(folder);
        qputenv("QT_QPA_PLATFORM", smallest.isEmpty() ? QByteArray("offscreen") : smallest);
    }
    QApplication app(argc, argv);
    // The dialogs are sized as the programs size them.
    const platform::TitleFitting titles;
    ::testing::InitGoogleTest(&argc, argv);
    if (!testsupport::selectTestsOfSources())
        return 1;
    return testsupport::exitCodeOfRun(RUN_ALL_TESTS());
}
