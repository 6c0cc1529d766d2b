#include "panels/SynthDisplays.h"

#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace zorvalinth {
namespace {

using Complex = std::complex<double>;

// Scaled (Smith) division, so a large w neither overflows nor loses the quotient. A zero
// denominator gives infinity over a non-zero numerator and NaN over zero.
Complex divide(Complex n, Complex d) {
    const double a = n.real(), b = n.imag(), c = d.real(), e = d.imag();
    if (c == 0 && e == 0) {
        const double inf = std::numeric_limits<double>::infinity();
        return (a == 0 && b == 0) ? Complex(std::nan(""), 0) : Complex(inf, 0);
    }
    if (std::abs(c) >= std::abs(e)) {
        const double r = e / c, den = c + e * r;
        return {(a + b * r) / den, (b - a * r) / den};
    }
    const double r = c / e, den = c * r + e;
    return {(a * r + b) / den, (b * r - a) / den};
}

template <typename Lit>
bool decayLeds(std::vector<float>& leds, int columns, int rows, float decay, Lit lit,
               bool* settled) {
    const std::size_t size = std::size_t(columns) * std::size_t(rows);
    if (leds.size() != size) leds.assign(size, 0.0f);
    constexpr float kOff = 1.0f / 255.0f;
    bool changed = false;
    bool still = true;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            float& led = leds[std::size_t(i * rows + j)];
            const bool on = lit(i, j);
            float next = on ? 1.0f : led * decay;
            if (next < kOff) next = 0;
            if (next != led) {
                led = next;
                changed = true;
            }
            still = still && next == (on ? 1.0f : 0.0f);
        }
    if (settled) *settled = still;
    return changed;
}

} // namespace

double filterMagnitude(int filterType, double frequency, double cutoff, double resonance) {
    const double q = resonance;
    const Complex s(0, frequency / cutoff);
    const Complex p = divide(1.0, 1.0 + s); // one-pole low pass
    const Complex l = 1.0 - p;
    const Complex p2 = p * p, p4 = p2 * p2;
    const Complex d = 1.0 + (2 - 1.98 * q) * s + s * s;
    switch (filterType) {
    case 1:
        return std::abs(divide(1.0, d));
    case 2:
        return std::abs(divide(s * s, d));
    case 3:
        return std::abs(divide(s, d));
    case 4:
        return std::abs(divide(p4, 1.0 + 4 * q * p4));
    case 5:
        return std::abs(divide(4.0 * p2 * l * l, 1.0 + 4 * q * p4));
    case 6:
        return std::abs(divide(l * l * l * l, 1.0 + 4 * q * p4));
    case 7:
        return std::abs(divide(p4, 1.0 + 17 * q * p4)) * (1 + q / 2);
    case 8:
        return std::abs(divide(p2, 1.0 - 1.98 * q * l * l));
    case 9:
        return std::abs(divide(l * l, 1.0 - 1.98 * q * l * l));
    case 10:
        return std::abs(divide(p2 * p, 1.0 - 1.95 * q * p * l));
    // The voice filter's high pass mixes input - 2 x stage 1 + stage 2, and only stage 2 sits
    // inside the resonant loop; measured on the filter itself.
    case 11:
        return std::abs(1.0 - 2.0 * p + divide(p2, 1.0 - 1.95 * q * p * l));
    default:
        return 1;
    }
}

bool decayLedColumns(std::vector<float>& leds, int columns, int rows, float decay,
                     const int* litRow, bool* settled) {
    return decayLeds(
        leds, columns, rows, decay, [litRow](int i, int j) { return j == litRow[i]; }, settled);
}

bool decayLedSpans(std::vector<float>& leds, int columns, int rows, float decay,
                   const int* firstRow, const int* lastRow, bool* settled) {
    return decayLeds(
        leds, columns, rows, decay,
        [firstRow, lastRow](int i, int j) { return firstRow[i] <= j && j <= lastRow[i]; }, settled);
}

std::uint32_t lerpColor(std::uint32_t from, std::uint32_t to, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = float((from >> shift) & 0xffu), b = float((to >> shift) & 0xffu);
        const auto c = std::uint32_t(std::clamp(std::lround(a + (b - a) * t), 0l, 255l));
        out |= c << shift;
    }
    return out;
}

std::vector<kit::Point> roundCorners(std::span<const kit::Point> points, float radius) {
    if (points.size() < 3) return {points.begin(), points.end()};
    std::vector<kit::Point> out;
    out.push_back(points.front());
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
        const kit::Point a = points[k - 1], p = points[k], b = points[k + 1];
        const float l1 = std::hypot(p.x - a.x, p.y - a.y);
        const float l2 = std::hypot(b.x - p.x, b.y - p.y);
        if (l1 < 0.001f || l2 < 0.001f) continue;
        const float r = std::min({radius, l1 / 2, l2 / 2});
        const kit::Point e1{p.x - (p.x - a.x) * r / l1, p.y - (p.y - a.y) * r / l1};
        const kit::Point e2{p.x + (b.x - p.x) * r / l2, p.y + (b.y - p.y) * r / l2};
        out.push_back(e1);
        for (int step = 1; step < 8; ++step) {
            const float t = float(step) / 8, u = 1 - t;
            out.push_back({u * u * e1.x + 2 * u * t * p.x + t * t * e2.x,
                           u * u * e1.y + 2 * u * t * p.y + t * t * e2.y});
        }
        out.push_back(e2);
    }
    out.push_back(points.back());
    return out;
}

void drawDottedPath(kit::Canvas& canvas, std::span<const kit::Point> points, float cornerRadius,
                    float spacing, float dotDiameter) {
    const std::vector<kit::Point> path = roundCorners(points, cornerRadius);
    if (path.size() < 2 || spacing < 0.001f) return;
    const auto dot = [&](kit::Point c) {
        canvas.circle(c.x - dotDiameter / 2, c.y - dotDiameter / 2, dotDiameter);
    };
    dot(path.front());
    float walked = 0;
    float next = spacing;
    for (std::size_t k = 1; k < path.size(); ++k) {
        const kit::Point a = path[k - 1], b = path[k];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        if (length < 1e-6f) continue;
        while (next <= walked + length) {
            const float t = (next - walked) / length;
            dot({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            next += spacing;
        }
        walked += length;
    }
}

} // namespace zorvalinth
