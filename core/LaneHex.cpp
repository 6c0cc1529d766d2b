#include "core/LaneHex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zorvalinth {
namespace {

constexpr float kSteps = 65534.0f;
constexpr unsigned kEmptyPoint = 0xffff;
constexpr size_t kDigits = 4;

} // namespace

std::string encodeLaneHex(const std::vector<float>& points) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(points.size() * kDigits);
    for (const float p : points) {
        // Single precision and halves away from zero, as the files have always been written.
        const unsigned code =
            std::isnan(p) ? kEmptyPoint
                          : static_cast<unsigned>(std::lround(std::clamp(p, 0.0f, 1.0f) * kSteps));
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(code >> shift) & 0xF];
    }
    return out;
}

std::vector<float> decodeLaneHex(std::string_view data) {
    std::vector<float> points;
    points.reserve(data.size() / kDigits);
    for (size_t at = 0; at + kDigits <= data.size(); at += kDigits) {
        const char* first = data.data() + at;
        unsigned code = 0;
        const auto [end, ec] = std::from_chars(first, first + kDigits, code, 16);
        if (ec != std::errc{} || end != first + kDigits) return {};
        points.push_back(code == kEmptyPoint ? std::numeric_limits<float>::quiet_NaN()
                                             : static_cast<float>(code) / kSteps);
    }
    return points;
}

} // namespace zorvalinth
