/*
 * Helpers behind the synthesizer page's displays. They pass filter magnitudes through to
 * ovsp_morla_magnitude and fade LED grids through one template: the two public fade functions
 * differ only in the predicate that says which dots are lit. The rest blend colours per channel
 * and draw dotted paths. drawDottedPath first rounds the polyline with roundCorners, then places
 * dots at even arc-length steps.
 */
#include "panels/SynthDisplays.h"

#include "platform/gui/graphics/canvas.h"
#include "platform/ovsp/ovsp_morla_response.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

// `lit(i, j)` says whether column i, row j is on the curve. Lit dots jump to 1 and unlit dots are
// multiplied by decay. With decay 0.5, a dot at 1 reaches 1/256 on the eighth call, which is below
// kOff, so it snaps to 0.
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
            // Snapping to exactly 0 lets the fade end, so `still` can become true and the caller
            // can stop ticking.
            if (next < kOff) next = 0;
            if (next != led) {
                led = next;
                changed = true;
            }
            // Settled means every dot is exactly at its target, so a repeat call with the same
            // curve would change nothing.
            still = still && next == (on ? 1.0f : 0.0f);
        }
    if (settled) *settled = still;
    return changed;
}

} // namespace

// Type 0 or below passes with magnitude 1. Types from 1 up map to the 0-based index that
// ovsp_morla_magnitude takes, and the frequency is normalised to the cutoff.
double filterMagnitude(int filterType, double frequency, double cutoff, double resonance) {
    return filterType >= 1 ? ovsp_morla_magnitude(filterType - 1, frequency / cutoff, resonance)
                           : 1.0;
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

// Works one byte at a time, from the low byte up. Each channel is rounded and clamped to 0..255,
// so t outside 0..1 saturates instead of wrapping. From 0x00 to 0xff at t = 0.5, the result is
// 127.5, which rounds to 128.
std::uint32_t lerpColor(std::uint32_t from, std::uint32_t to, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = float((from >> shift) & 0xffu), b = float((to >> shift) & 0xffu);
        const auto c = std::uint32_t(std::clamp(std::lround(a + (b - a) * t), 0l, 255l));
        out |= c << shift;
    }
    return out;
}

// Fewer than three points have no inner corner and are copied unchanged. Each kept corner becomes
// e1, seven samples of the quadratic whose control point is the corner, then e2: nine points per
// corner.
std::vector<kit::Point> roundCorners(std::span<const kit::Point> points, float radius) {
    if (points.size() < 3) return {points.begin(), points.end()};
    std::vector<kit::Point> out;
    out.push_back(points.front());
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
        const kit::Point a = points[k - 1], p = points[k], b = points[k + 1];
        const float l1 = std::hypot(p.x - a.x, p.y - a.y);
        const float l2 = std::hypot(b.x - p.x, b.y - p.y);
        // A corner with a near-zero leg emits nothing, not even the corner point, so the path runs
        // straight from the previous output point to the next.
        if (l1 < 0.001f || l2 < 0.001f) continue;
        // With radius 10 and legs of 8 and 30, r is 4, so neighbouring corners never overlap on a
        // shared leg.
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
    // The spacing floor keeps the while loop below from running without end.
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
        // `next` carries across segments, so dots fall at whole multiples of spacing along the
        // total length, whatever the segment joins.
        while (next <= walked + length) {
            const float t = (next - walked) / length;
            dot({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            next += spacing;
        }
        walked += length;
    }
}

} // namespace zorvalinth
