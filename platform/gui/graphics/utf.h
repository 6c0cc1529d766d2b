// UTF-8 and UTF-32 conversion of the GUI kit's texts.
#pragma once

#include <string>
#include <string_view>

namespace kit {

/// Decodes UTF-8; a malformed or overlong sequence, a surrogate or a value above U+10FFFF
/// becomes U+FFFD, so any byte string gives a usable text.
[[nodiscard]] std::u32string toUtf32(std::string_view utf8);

/// Encodes UTF-32; surrogates and values above U+10FFFF become U+FFFD.
[[nodiscard]] std::string toUtf8(std::u32string_view utf32);

} // namespace kit
