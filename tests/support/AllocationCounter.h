#pragma once

#include <cstddef>

namespace zvtest {

// Counts calls of the global operator new in this test program (linking this file replaces it).
// Use a window: reset, run the code under test, read the count.
[[nodiscard]] size_t allocationCount() noexcept;
void resetAllocationCount() noexcept;

} // namespace zvtest
