/*
 * Converts numbers to and from base-10 text with std::to_chars and std::from_chars, which ignore
 * the locale. Each reader skips leading blanks and one '+' through numberStart, lets from_chars
 * read the rest, and clamps an out-of-range result to the type's limit. It returns how far it
 * read, counted from the start of the text. The parse functions accept a number only when that
 * count covers the whole text.
 */
#include "presets/NumberText.h"

#include <charconv>
#include <limits>

namespace zorvalinth {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where the number proper starts: past leading blanks and a '+', which std::from_chars does
// not take.
size_t numberStart(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // A '+' directly before '-' is left in place, so "+-5" reads as no number and returns 0.
    if (i < text.size() && text[i] == '+' && (i + 1 == text.size() || text[i + 1] != '-')) ++i;
    return i;
}

template <class T> size_t readInteger(std::string_view text, T& value) {
    const size_t start = numberStart(text);
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    T v{};
    const auto [end, ec] = std::from_chars(first, last, v);
    if (end == first) return 0;
    if (ec == std::errc::result_out_of_range)
        v = *first == '-' ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    value = v;
    // The count includes the skipped blanks and '+', so "  +42" returns 5.
    return static_cast<size_t>(end - text.data());
}

template <class T>
bool parseWhole(std::string_view text, T& value, size_t (*read)(std::string_view, T&)) {
    T v{};
    // Trailing text fails the parse: "42 " reads 2 of 3 characters. `value` changes only on
    // success.
    if (text.empty() || read(text, v) != text.size()) return false;
    value = v;
    return true;
}

} // namespace

void appendDouble(std::string& out, double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    out.append(buffer, result.ptr);
}

void appendInteger(std::string& out, int64_t value) {
    char buffer[24];
    // 24 bytes hold the longest int64_t text, the 20 characters of its minimum.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

size_t readDouble(std::string_view text, double& value) {
    const size_t start = numberStart(text);
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    double v = 0.0;
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (end == first) return 0;
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: tell them apart by the exponent's sign.
        const std::string_view digits(first, static_cast<size_t>(end - first));
        const size_t e = digits.find_first_of("eE");
        // "1e-400" underflows to zero and "1e400" overflows to infinity; the sign follows the
        // leading minus.
        const bool tiny =
            e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        v = *first == '-' ? -magnitude : magnitude;
    }
    value = v;
    return static_cast<size_t>(end - text.data());
}

size_t readSigned(std::string_view text, int64_t& value) {
    return readInteger(text, value);
}

// std::from_chars takes a minus only for signed types, so "-1" is no unsigned number here
// (strtoul would wrap it around).
size_t readUnsigned(std::string_view text, uint64_t& value) {
    return readInteger(text, value);
}

bool parseDouble(std::string_view text, double& value) {
    return parseWhole(text, value, readDouble);
}

bool parseSigned(std::string_view text, int64_t& value) {
    return parseWhole(text, value, readSigned);
}

bool parseUnsigned(std::string_view text, uint64_t& value) {
    return parseWhole(text, value, readUnsigned);
}

} // namespace zorvalinth
