#include "platform/widgets/windowtitle.h"
#include "testsupport/testoutcome.h"
#include "testsupport/testselection.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The dialogs are sized as the programs size them.
    const platform::TitleFitting titles;
    ::testing::InitGoogleTest(&argc, argv);
    if (!testsupport::selectTestsOfSources())
        return 1;
    return testsupport::exitCodeOfRun(RUN_ALL_TESTS());
}
