/*
 * Hashes a byte string with SHA-256 and returns the digest as lowercase hexadecimal text.
 */
#include "tools/presetbreed/ContentDigest.h"

#include <cstdint>
#include <nettle/sha2.h>

namespace zvbreed {

// Each digest byte becomes two hex digits, so 32 bytes give 64 characters.
static_assert(kDigestLength == 2 * SHA256_DIGEST_SIZE);

std::string digestOf(std::string_view bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // High nibble first: byte 0x3c appends '3' then 'c'.
    for (const uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

} // namespace zvbreed
