#include "tools/standalone/StatusText.h"

#include <algorithm>

namespace zvstandalone {
namespace {

// Upper bounds of the advance widths of the editor's small text (Quicksand Regular at 12
// units), by class of character; a test holds them against the font. Others are 7.5.
constexpr std::string_view kNarrow = " '.,:;!|`()[]{}\"*-1Iifjlrt"; // 5.0
constexpr std::string_view kSmall = "sxzc3<>?~";                    // 6.4
constexpr std::string_view kMedium = "eFEhJkLSuvyY256789/\\=+^$";   // 7.0
constexpr std::string_view kLarge = "ABCDGHKNORUVXZQ4gw#&_";        // 9.2
constexpr std::string_view kWidest = "MWm@%";                       // 11.7, as any non-ASCII
constexpr float kEllipsis = 7.4f;

// The character of UTF-8 `text` at `at`, advancing past it: itself when ASCII, else U+FFFD,
// which has the bound of every other character.
char32_t next(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return 0xFFFD;
}

// `text` cut at a character so that it and an ellipsis fit `width`; whole when it fits.
std::string shortened(std::string_view text, float width) {
    if (widthBound(text) <= width) return std::string(text);
    float used = 0.0f;
    std::size_t at = 0;
    std::size_t cut = 0;
    while (at < text.size()) {
        used += widthBound(next(text, at));
        if (used + kEllipsis > width) break;
        cut = at;
    }
    return std::string(text.substr(0, cut)) + "\u2026";
}

} // namespace

float widthBound(char32_t c) {
    if (c >= 0x80) return 11.7f;
    const auto in = [ascii = char(c)](std::string_view set) {
        return set.find(ascii) != std::string_view::npos;
    };
    return in(kNarrow)   ? 5.0f
           : in(kSmall)  ? 6.4f
           : in(kMedium) ? 7.0f
           : in(kLarge)  ? 9.2f
           : in(kWidest) ? 11.7f
                         : 7.5f;
}

float widthBound(std::string_view text) {
    float width = 0.0f;
    for (std::size_t at = 0; at < text.size();)
        width += widthBound(next(text, at));
    return width;
}

std::string quotedDevice(const std::string& name, float width) {
    std::string quoted(1, '"');
    quoted += shortened(name, width - 2 * widthBound(U'"'));
    quoted += '"';
    return quoted;
}

std::string stoppedText(const std::string& device) {
    const std::string tail = " stopped; trying again";
    return quotedDevice(device, kStatusWidth - widthBound(tail)) + tail;
}

std::string missingText(const std::string& missing, const std::string& playing) {
    const std::string head = "No ";
    const std::string middle = "; playing ";
    const float names = kStatusWidth - widthBound(head) - widthBound(middle);
    // The device playing takes what it needs up to half; the missing one the rest.
    const std::string now =
        quotedDevice(playing, std::min(names / 2, widthBound(playing) + 2 * widthBound(U'"')));
    return head + quotedDevice(missing, names - widthBound(now)) + middle + now;
}

std::string missingMidiText(const std::string& input) {
    const std::string head = "No MIDI input ";
    return head + quotedDevice(input, kStatusWidth - widthBound(head));
}

std::string fitStatus(const std::string& text) {
    return shortened(text, kStatusWidth);
}

} // namespace zvstandalone
