#include "core/TuningText.h"

#include "core/HostText.h"

namespace zorvalinth {
namespace {

bool isContinuation(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

// Length of the sequence a lead byte starts; 0 for a byte that cannot lead.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0 || length > text.size() - i) return false;
        for (std::size_t k = 1; k < length; ++k)
            if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return false;
        i += length;
    }
    return true;
}

} // namespace

std::string ensureFinalNewline(std::string_view text) {
    std::string out(text);
    if (out.empty() || out.back() == '\n' || out.back() == '\r') return out;
    const std::size_t firstBreak = out.find_first_of("\r\n");
    out += firstBreak == std::string::npos ? '\n' : out[firstBreak];
    return out;
}

std::string toUtf8Lenient(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string stripControlChars(std::string_view text) {
    std::string out;
    for (char c : toUtf8Lenient(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b != 127) out += c;
    }
    out.resize(utf8PrefixLength(out, kMaxTuningNameBytes));
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string rewriteLineError(std::string_view text) {
    constexpr std::string_view prefix = "Line ";
    if (text.substr(0, prefix.size()) != prefix) return std::string(text);
    std::size_t end = prefix.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    const std::size_t digits = end - prefix.size();
    if (digits < 1 || digits > 9 || end >= text.size() || text[end] != ':')
        return std::string(text);
    const long number = std::stol(std::string(text.substr(prefix.size(), digits)));
    return std::string(prefix) + std::to_string(number + 1) + std::string(text.substr(end));
}

} // namespace zorvalinth
