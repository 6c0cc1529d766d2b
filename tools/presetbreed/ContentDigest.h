#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zvbreed {

// What `bytes` hold, as a journal or a run's list names a file it wrote: their SHA-256 in
// hexadecimal.
[[nodiscard]] std::string digestOf(std::string_view bytes);

// The digest's length in hexadecimal digits.
inline constexpr std::size_t kDigestLength = 64;

} // namespace zvbreed
