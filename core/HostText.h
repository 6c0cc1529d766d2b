#pragma once

#include <cstddef>
#include <string_view>

namespace zorvalinth {

// Length of the longest start of `text` that holds at most `maxBytes` bytes without splitting a
// UTF-8 character.
[[nodiscard]] size_t utf8PrefixLength(std::string_view text, size_t maxBytes) noexcept;

// Copies `text` into a host buffer of `capacity` bytes, always leaving room for the terminator
// and cutting on a UTF-8 character boundary. Nothing is written when capacity is 0.
void copyToHostBuffer(char* buffer, size_t capacity, std::string_view text) noexcept;

} // namespace zorvalinth
