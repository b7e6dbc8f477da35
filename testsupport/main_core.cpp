/*
 * Core test entry point: limits the process, makes a QCoreApplication, initialises Google Test,
 * then returns 1 if test selection fails, else the run's exit code.
 */
#include "testsupport/testlimits.h"
#include "testsupport/testoutcome.h"
#include "testsupport/testselection.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::limitTestProcess();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!testsupport::selectTestsOfSources())
        return 1;
    return testsupport::exitCodeOfRun(RUN_ALL_TESTS());
}
