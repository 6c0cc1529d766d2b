/*
 * Fills the 513-entry fuzz curve from the measured points. monotoneSlopes gives each point a
 * slope, and buildTable joins neighbouring points with cubic Hermite segments. ovsp_fuzz_table
 * builds the table on its first call and returns the same static array after that.
 */
#include "platform/ovsp/ovsp_fuzz_table.h"

#include <array>
#include <cmath>
#include <iterator>

namespace {

constexpr int kPointCount = static_cast<int>(std::size(kFuzzPoints));

// Slopes of a monotone piecewise-cubic Hermite interpolant (Fritsch-Carlson with the
// shape-preserving three-point end conditions): no overshoot between the measured points, so the
// curve stays monotone like the measurement.
std::array<double, kPointCount> monotoneSlopes() {
    // h is each span's width in entries and delta its secant slope; points 0 and 32 give h = 32
    // and delta = 0.048955 / 32, about 0.00153.
    std::array<double, kPointCount> h{}, delta{}, slope{};
    for (int k = 0; k + 1 < kPointCount; ++k) {
        h[k] = kFuzzPoints[k + 1].index - kFuzzPoints[k].index;
        delta[k] = (kFuzzPoints[k + 1].value - kFuzzPoints[k].value) / h[k];
    }
    for (int k = 1; k + 1 < kPointCount; ++k) {
        // Where the secants change sign or one is flat, the point gets slope 0, so neither
        // neighbouring segment overshoots it.
        if (delta[k - 1] * delta[k] <= 0.0) {
            slope[k] = 0.0;
            continue;
        }
        const double w1 = 2.0 * h[k] + h[k - 1];
        const double w2 = h[k] + 2.0 * h[k - 1];
        slope[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
    }
    const auto endSlope = [](double h0, double h1, double d0, double d1) {
        // This is a three-point end estimate. It is set to 0 if its sign differs from the nearest
        // secant's, and it is held to three times that secant when the secants change sign.
        double d = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (d * d0 <= 0.0) return 0.0;
        if (d0 * d1 <= 0.0 && std::fabs(d) > 3.0 * std::fabs(d0)) d = 3.0 * d0;
        return d;
    };
    const int last = kPointCount - 1;
    slope[0] = endSlope(h[0], h[1], delta[0], delta[1]);
    slope[last] = endSlope(h[last - 1], h[last - 2], delta[last - 1], delta[last - 2]);
    return slope;
}

std::array<float, kFuzzTableSize> buildTable() {
    const std::array<double, kPointCount> slope = monotoneSlopes();
    std::array<float, kFuzzTableSize> table{};
    for (int k = 0; k + 1 < kPointCount; ++k) {
        const int i0 = kFuzzPoints[k].index;
        const int i1 = kFuzzPoints[k + 1].index;
        const double y0 = kFuzzPoints[k].value;
        const double y1 = kFuzzPoints[k + 1].value;
        const double h = i1 - i0;
        for (int i = i0; i < i1; ++i) {
            const double t = (i - i0) / h;
            const double t2 = t * t;
            const double t3 = t2 * t;
            table[i] =
                static_cast<float>((2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * slope[k] +
                                   (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * h * slope[k + 1]);
        }
    }
    // The loops stop one short of each span's end, so the last point's entry is written here.
    table[kFuzzPoints[kPointCount - 1].index] = kFuzzPoints[kPointCount - 1].value;
    table[kFuzzTableSize - 1] = 0.0f;
    return table;
}

} // namespace

const float* ovsp_fuzz_table() noexcept {
    static const std::array<float, kFuzzTableSize> table = buildTable();
    return table.data();
}
