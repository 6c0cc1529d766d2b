#pragma once

#include <cstddef>
#include <string_view>

namespace zorvalinth {

// Copies `text` into a host buffer of `capacity` bytes, always leaving room for the terminator
// and cutting on a UTF-8 character boundary. Nothing is written when capacity is 0.
void copyToHostBuffer(char* buffer, size_t capacity, std::string_view text) noexcept;

} // namespace zorvalinth
