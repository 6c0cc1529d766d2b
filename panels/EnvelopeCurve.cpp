/*
 * Turns shown 0..1 envelope positions into picture geometry inside a rectangle. The constructor
 * places the peak, decay corner, sustain end and release end from the time shares. The bends
 * become the control points of the quadratic segments. handleAt and dragTo then map pointer
 * positions back to handles and to parameter positions. Everything is computed from the stored
 * rectangle and positions, and nothing changes after construction.
 */
#include "panels/EnvelopeCurve.h"

#include <algorithm>

namespace zorvalinth {

namespace {

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

float distanceSquared(kit::Point a, kit::Point b) {
    const kit::Point d = a - b;
    return d.x * d.x + d.y * d.y;
}

} // namespace

EnvelopeCurve::EnvelopeCurve(kit::Bounds rect, const EnvelopePositions& shown)
    : rect_(rect), shown_(shown) {
    const float w = rect.width, h = rect.height;
    // Worked example: attack 1, decay 0.5 and release 0 give xa 0.3, xd 0.45, xs 0.55 and xr 0.55
    // of the width. All three segments at 1 reach 0.3 * 3 + 0.1 = 1.0, the full width.
    xa_ = kSegmentShare * float(shown.attack);
    const float xd = xa_ + kSegmentShare * float(shown.decay);
    xs_ = xd + kSustainShare;
    const float xr = xs_ + kSegmentShare * float(shown.release);
    // Sustain 1 puts the flat segment on the top edge and sustain 0 on the bottom edge.
    const float sustainY = rect.y + h * float(1.0 - shown.sustain);
    peak_ = {rect.x + w * xa_, rect.y};
    decayCorner_ = {rect.x + w * xd, sustainY};
    sustainEnd_ = {rect.x + w * xs_, sustainY};
    releaseEnd_ = {rect.x + w * xr, rect.bottom()};
}

kit::Point EnvelopeCurve::handle(Handle h) const {
    switch (h) {
    case Attack:
        return peak_;
    case DecaySustain:
        return decayCorner_;
    case Release:
        return releaseEnd_;
    default:
        return {};
    }
}

// A bend of 0 puts the control at the box corner that gives a fast start, 1 at the opposite one.
kit::Point EnvelopeCurve::attackControl() const {
    const float ka = float(shown_.attackBend);
    return {rect_.x + ka * rect_.width * xa_, rect_.y + ka * rect_.height};
}

kit::Point EnvelopeCurve::decayControl() const {
    const float kf = float(shown_.fallBend);
    return {peak_.x + kf * (decayCorner_.x - peak_.x),
            decayCorner_.y + kf * (rect_.y - decayCorner_.y)};
}

kit::Point EnvelopeCurve::releaseControl() const {
    const float kf = float(shown_.fallBend);
    const float yb = rect_.bottom();
    return {sustainEnd_.x + kf * (releaseEnd_.x - sustainEnd_.x), yb + kf * (sustainEnd_.y - yb)};
}

EnvelopeCurve::Handle EnvelopeCurve::handleAt(kit::Point p, float radius) const {
    if (rect_.isEmpty()) return None;
    const float r2 = radius * radius;
    const float da = distanceSquared(p, peak_);
    const float dd = distanceSquared(p, decayCorner_);
    const float dr = distanceSquared(p, releaseEnd_);
    if (dr <= r2 && dr <= dd && dr <= da) return Release;
    if (dd <= r2 && dd <= da) return DecaySustain;
    if (da <= r2) return Attack;
    return None;
}

std::vector<EnvelopeCurve::Write> EnvelopeCurve::dragTo(Handle h, kit::Point p) const {
    if (rect_.isEmpty()) return {};
    const double x0 = rect_.x, w = rect_.width;
    // One full segment covers 0.9 / 3 = 0.3 of the width, the same as kSegmentShare. The x
    // distance from a segment's start divided by span therefore gives its position; half a span
    // gives 0.5.
    const double span = w * 0.9 / 3;
    switch (h) {
    case Attack:
        return {{AttackOffset, clamp01((p.x - x0) / span)}};
    case DecaySustain:
        // Sustain is measured upward from the bottom edge, so a pointer at the top gives 1 and one
        // below the rectangle clamps to 0.
        return {{DecayOffset, clamp01((p.x - (x0 + w * xa_)) / span)},
                {SustainOffset, clamp01((rect_.bottom() - p.y) / rect_.height)}};
    case Release:
        return {{ReleaseOffset, clamp01((p.x - (x0 + w * xs_)) / span)}};
    default:
        return {};
    }
}

} // namespace zorvalinth
