#include "core/HostText.h"

#include <cstring>

namespace zorvalinth {

size_t utf8PrefixLength(std::string_view text, size_t maxBytes) noexcept {
    if (text.size() <= maxBytes) return text.size();
    // Step back over continuation bytes so that no character is split.
    size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void copyToHostBuffer(char* buffer, size_t capacity, std::string_view text) noexcept {
    if (!buffer || capacity == 0) return;
    const size_t n = utf8PrefixLength(text, capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace zorvalinth
