#include "platform/gui/graphics/utf.h"

#include <cstdint>

namespace kit {
namespace {

constexpr char32_t kReplacement = 0xfffd;

bool isContinuation(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

bool isScalarValue(char32_t c) {
    return c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
}

} // namespace

std::u32string toUtf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1, c = lead & 0x1f, smallest = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2, c = lead & 0x0f, smallest = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3, c = lead & 0x07, smallest = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        bool complete = true;
        for (int k = 0; k < extra; ++k, ++next) {
            if (next >= utf8.size() || !isContinuation(static_cast<unsigned char>(utf8[next]))) {
                complete = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(utf8[next]) & 0x3f);
        }
        out.push_back(complete && c >= smallest && isScalarValue(c) ? c : kReplacement);
        i = next;
    }
    return out;
}

std::string toUtf8(std::u32string_view utf32) {
    std::string out;
    out.reserve(utf32.size());
    for (char32_t c : utf32) {
        if (!isScalarValue(c)) c = kReplacement;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            out.push_back(char(0xe0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else {
            out.push_back(char(0xf0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

} // namespace kit
