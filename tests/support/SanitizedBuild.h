#pragma once

// Whether the tests run in the AddressSanitizer/UBSan build, where the long sweeps over presets,
// trees and settings take a sample of what they cover in the normal build.
namespace zvtest {
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
} // namespace zvtest
