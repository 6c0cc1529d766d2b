#include "core/HostText.h"

#include <cstring>

namespace zorvalinth {

void copyToHostBuffer(char* buffer, size_t capacity, std::string_view text) noexcept {
    if (!buffer || capacity == 0) return;
    size_t n = text.size() < capacity ? text.size() : capacity - 1;
    // Step back over continuation bytes so that no character is split.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace zorvalinth
