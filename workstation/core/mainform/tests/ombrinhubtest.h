#pragma once

#include "workstation/core/mainform/tests/modulehubtest.h"

#include <QString>

namespace workstation::tests {

// The start-up with the fake cash register "ombrin" as module 2 on the hub, its
// script and state files in the test folder.
class OmbrinHubTest : public mainformtest::ModuleHubTest {
protected:
    OmbrinHubTest()
        : ModuleHubTest("OMBRIN", QStringLiteral("ombrin"))
    {
    }

    static void SetUpTestSuite()
    {
        s_loaded = loadDemo("(2, 'Касса', 'ombrin', 1), (3, 'И', '', 0), (5, 'А', '', 0), (7, 'Т', '', 0), (9, 'Н', '', 0)");
    }

    void SetUp() override
    {
        ModuleHubTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        moduleFile("STATE", QStringLiteral("ombrin.state"));
        moduleFile("SILENCES", QStringLiteral("ombrin.silences"));
    }
    // Where ombrin notes the requests it leaves unanswered (RegisterTicks).
    QString silences() const { return m_dir.filePath(QStringLiteral("ombrin.silences")); }
};

} // namespace workstation::tests
