#pragma once

#include "TempDir.h"

#include <gtest/gtest.h>
#include <memory>

namespace zvtest {

// Keeps a whole test program away from the user's real data folder: $XDG_DATA_HOME points at a
// temporary folder from the first test to the last.
class DataHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { home_ = std::make_unique<ScopedDataHome>(); }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<ScopedDataHome> home_;
};

} // namespace zvtest
