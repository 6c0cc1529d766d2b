#include "panels/StormView.h"

#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {

namespace {

constexpr float kStormPi = 3.14159265f;

Quaternion normalised(Quaternion q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n <= 0.0f || !std::isfinite(n)) return {};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// a applied after b.
Quaternion product(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

std::uint32_t controllerEvents(const MidiActivity& activity) {
    auto read = [](const std::atomic<int32_t>& counter) {
        return std::uint32_t(counter.load(std::memory_order_relaxed));
    };
    std::uint32_t sum =
        read(activity.wheelCount) + read(activity.pressureCount) + read(activity.bendCount);
    for (const auto& count : activity.ccCounts)
        sum += read(count);
    return sum;
}

} // namespace

Quaternion slerp(Quaternion a, Quaternion b, float t) noexcept {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995f)
        return normalised({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                           a.w + (b.w - a.w) * t});
    const float theta = std::acos(d);
    const float ka = std::sin((1.0f - t) * theta) / std::sin(theta);
    const float kb = std::sin(t * theta) / std::sin(theta);
    return {ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w};
}

StormView::StormView(const MeterSource& meters, const MidiActivity& activity)
    : ScaledFrame("storm_view"), meters_(meters), activity_(activity),
      shader_([this](const kit::ShaderPixel& p) { return field_.pixel(p.x, p.y); }),
      frameTimer_([this] { redraw(); }), rng_(std::random_device{}()) {
    setIgnoresMouseEvents(true, false);
    applyPacing();
}

void StormView::setLevel(int level) {
    level_ = std::clamp(level, 0, 2);
    applyPacing();
}

void StormView::visibilityChanged() {
    applyPacing();
}

// Frames come from our own timer, not from redrawing while drawing: the display's rate would
// cost far more than a backdrop is worth, and the reduced level runs at half the rate.
void StormView::applyPacing() {
    if (level_ > 0) shader_.setFrameBudgetMs(kBudgetMs[level_]);
    if (level_ > 0 && isVisible()) {
        if (!frameTimer_.isRunning() || frameTimer_.periodMs() != kFrameMs[level_])
            frameTimer_.start(kFrameMs[level_]);
        redraw();
    } else {
        frameTimer_.stop();
    }
}

float StormView::uniform() {
    return float(rng_() >> 8) * (1.0f / 16777216.0f);
}

void StormView::startRandomTurn() {
    const float z = 2.0f * uniform() - 1.0f;
    const float phi = 2.0f * kStormPi * uniform();
    const float r = std::sqrt(std::max(1.0f - z * z, 0.0f));
    const float half = (0.6f + 1.6f * uniform()) / 2.0f;
    const float sh = std::sin(half);
    const Quaternion q{std::cos(phi) * r * sh, std::sin(phi) * r * sh, z * sh, std::cos(half)};
    turnFrom_ = orientation_;
    turnTo_ = normalised(product(q, orientation_));
    turnProgress_ = 0.0f;
    turnDuration_ = 5.0f + 4.0f * uniform();
}

void StormView::update(float dt) {
    const auto notes = std::uint32_t(activity_.noteOnCount.load(std::memory_order_relaxed));
    const std::uint32_t controllers = controllerEvents(activity_);
    if (!countersSeen_) {
        lastNoteOns_ = notes;
        lastControllers_ = controllers;
        countersSeen_ = true;
    }
    const std::uint32_t dn = notes - lastNoteOns_;
    const std::uint32_t dc = controllers - lastControllers_;
    lastNoteOns_ = notes;
    lastControllers_ = controllers;

    float e = energy_ * std::exp(-dt / 1.6f);
    flash_ *= std::exp(-dt / 0.9f);
    if (dn != 0) {
        flash_ = 1.0f;
        e += 0.22f * float(std::min(dn, 4u));
    }
    if (dc != 0) e += 0.03f * float(std::min(dc, 8u));
    energy_ = std::min(e, 1.0f);

    float l = liveliness_ * std::exp(-dt / 7.0f);
    if (dn != 0) {
        l += 0.06f * float(std::min(dn, 6u));
        idle_ = 0.0f;
    } else {
        idle_ += dt;
    }
    liveliness_ = std::min(l, 1.0f);

    if (idle_ > 10.0f && turnProgress_ >= 1.0f && 1.0f - std::abs(orientation_.w) > 1e-4f) {
        turnFrom_ = orientation_;
        turnTo_ = {};
        turnProgress_ = 0.0f;
        turnDuration_ = 14.0f;
    }
    if (dn != 0 && turnProgress_ >= 1.0f && uniform() < 0.12f) startRandomTurn();

    if (turnProgress_ < 1.0f) {
        turnProgress_ = std::min(turnProgress_ + dt / turnDuration_, 1.0f);
        const float p = std::clamp(turnProgress_, 0.0f, 1.0f);
        const float eased = p * p * p * (p * (6.0f * p - 15.0f) + 10.0f);
        orientation_ = slerp(turnFrom_, turnTo_, eased);
    }
}

void StormView::draw(kit::Canvas& canvas) {
    if (level_ <= 0) return;
    const std::int64_t now = kit::steadyUs();
    const float dt =
        lastFrameMicros_ == 0 ? 0.0f : std::min(float(now - lastFrameMicros_) / 1e6f, 0.1f);
    lastFrameMicros_ = now;
    time_ += dt;
    update(dt);
    phase_ += (1.05 * energy_ + 0.35) * dt;

    const float peak = std::clamp(std::max(meters_.peaks[0].load(std::memory_order_relaxed),
                                           meters_.peaks[1].load(std::memory_order_relaxed)),
                                  0.0f, 1.0f);
    const int divisor = std::max(1, int(std::lround(float(kCellSize[level_]) * canvas.dpiScale())));
    if (divisor != cellDivisor_) { // setting it again would undo the budget's coarsening
        cellDivisor_ = divisor;
        shader_.setResolutionDivisor(divisor);
    }
    StormInputs in;
    in.phase = float(phase_);
    in.energy = energy_;
    in.focus = 8.0f + 2.5f * float(std::sin(0.13 * time_));
    in.flash = flash_;
    in.peak = std::isfinite(peak) ? peak : 0.0f;
    in.intensity = (0.22f + 0.63f * liveliness_) * (level_ > 1 ? 1.0f : 0.55f);
    in.time = float(time_);
    in.orientation = orientation_;
    // The particles go onto the grid the quad is blended on (the budget may have coarsened it).
    const int w = int(std::lround(width() * canvas.dpiScale()));
    const int h = int(std::lround(height() * canvas.dpiScale()));
    const int cell = shader_.currentDivisor();
    field_.render(in, w, h, (w + cell - 1) / cell, (h + cell - 1) / cell);

    canvas.setColor(kit::Color(0xffffffff));
    canvas.shader(shader_, 0, 0, width(), height());
    drawPoints(canvas);
}

// The particles too small for the grid, at full resolution: solid to three quarters of their
// radius, fading to the rim. One smaller than a pixel keeps its light in a disc of that size.
void StormView::drawPoints(kit::Canvas& canvas) const {
    constexpr float kSmallestRadiusPx = 0.75f;
    const float dpi = canvas.dpiScale();
    canvas.setBlendMode(kit::BlendMode::Add);
    for (const StormField::Point& p : field_.points()) {
        const float radius = std::max(p.radius, kSmallestRadiusPx);
        const float share = (p.radius * p.radius) / (radius * radius);
        canvas.setColor(kit::Color(std::min(p.r * share, 1.0f), std::min(p.g * share, 1.0f),
                                   std::min(p.b * share, 1.0f), 1.0f));
        canvas.fadeCircle((p.x - radius) / dpi, (p.y - radius) / dpi, 2 * radius / dpi,
                          0.25f * radius / dpi);
    }
    canvas.setBlendMode(kit::BlendMode::Alpha);
}

} // namespace zorvalinth
