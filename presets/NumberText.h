#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvalinth {

// Number text of the preset files, independent of the process locale (a host may set one with
// a decimal comma). Base 10 throughout.

// Appends `value` as C's "%.17g" writes it, which reads back to the same double.
void appendDouble(std::string& out, double value);
void appendInteger(std::string& out, int64_t value);

// Leading-number readers in the manner of strtod and strtol: optional white space and one sign
// before the number; a value beyond the type's range saturates (a double overflows to
// infinity and underflows to zero). Each returns how many characters it used, 0 when no number
// starts the text, in which case `value` is left alone. The unsigned reader takes no minus.
[[nodiscard]] size_t readDouble(std::string_view text, double& value);
[[nodiscard]] size_t readSigned(std::string_view text, int64_t& value);
[[nodiscard]] size_t readUnsigned(std::string_view text, uint64_t& value);

// The whole text is one number.
[[nodiscard]] bool parseDouble(std::string_view text, double& value);
[[nodiscard]] bool parseSigned(std::string_view text, int64_t& value);
[[nodiscard]] bool parseUnsigned(std::string_view text, uint64_t& value);

} // namespace zorvalinth
