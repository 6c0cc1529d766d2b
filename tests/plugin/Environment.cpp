/*
 * Registers one global gtest environment during static initialization; gtest owns it afterwards.
 */
#include "support/DataHomeEnvironment.h"

namespace {
const auto* const kDataHome = ::testing::AddGlobalTestEnvironment(new zvtest::DataHomeEnvironment);
} // namespace
