#pragma once

#include "testsupport/privatedb.h"

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

// Tests over the demo installation on the private server, loaded afresh once a
// suite (take LOCKS winzelk_schema). A test skips without a server; a derived
// SetUp returns when IsSkipped() or HasFatalFailure().
class DemoDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    static inline std::optional<PrivateDb> s_db;
    static inline bool s_loaded = false;
};

} // namespace testsupport
