#include "support/DataHomeEnvironment.h"

#include <cstdlib>

namespace {
// Editors here are headless: without a display they open at the design size at density 1.
const int kNoDisplay = unsetenv("DISPLAY");
const auto* const kDataHome = ::testing::AddGlobalTestEnvironment(new zvtest::DataHomeEnvironment);
} // namespace
