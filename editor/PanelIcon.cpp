#include "editor/PanelIcon.h"

#include "controls/EditorTheme.h"
#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zorvalinth {
namespace {

constexpr float kBox = 30; // units
constexpr float kPi = 3.14159f;

float frac(float x) {
    return x - std::floor(x);
}

// Seconds after which each page's glyph shows the same pose again (the sines' own periods).
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kCycle[kPanelCount] = {kTwoPi / 1.6, kTwoPi / 2, 2, kTwoPi / 1.2, kTwoPi / 1.5};
// Seconds: two of the editor's ticks. The glyphs move slowly (a pixel a step at most at 1x),
// and every step shown costs the host's X server a picture.
constexpr double kPoseStep = 0.066;

} // namespace

PanelIcon::PixelBox PanelIcon::paintedBox(const kit::Bitmap& picture) {
    PixelBox box{picture.width(), picture.height(), 0, 0};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if ((picture.pixel(x, y) >> 24) == 0) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box.isEmpty() ? PixelBox{} : box;
}

void PanelIcon::PixelBox::join(const PixelBox& other) {
    if (other.isEmpty()) return;
    if (isEmpty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

void PanelIcon::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    clearPoses();
    redraw();
}

void PanelIcon::clearPoses() {
    poses_.clear();
    shownPose_ = kNoPose;
    posesDrawn_ = 0;
    fillCursor_ = 0;
    sweep_ = {};
}

void PanelIcon::mouseEnter(const kit::MouseEvent&) {
    hover_.setTarget(true);
    redraw();
}

void PanelIcon::mouseExit(const kit::MouseEvent&) {
    hover_.setTarget(false);
    redraw();
}

void PanelIcon::mouseDown(const kit::MouseEvent&) {
    if (onClick) onClick(id_);
}

void PanelIcon::draw(kit::Canvas& canvas) {
    const float e = hover_.value();
    if (active_) {
        drawMovingGlyph(canvas);
        return;
    }
    canvas.setColor(kit::Color(theme::kGlyphIdle).interpolate(kit::Color(theme::kGlyphHover), e));
    drawGlyph(canvas, kBox * scale(), 0);
    if (hover_.isRunning()) redraw();
}

void PanelIcon::drawMovingGlyph(kit::Canvas& canvas) {
    const float dpi = canvas.dpiScale();
    if (!posesFit(dpi)) clearPoses();
    posesWidth_ = int(std::ceil(width() * dpi));
    posesHeight_ = int(std::ceil(height() * dpi));
    posesDpi_ = dpi;
    posesScale_ = scale();
    const double cycle = kCycle[int(id_)];
    if (poses_.empty()) poses_.resize(std::size_t(std::max(1.0, std::round(cycle / kPoseStep))));
    const double step = cycle / double(poses_.size());
    shownPose_ = poseAt(canvas.time());
    const Pose& pose = keptPose(shownPose_, step);
    // One more pose each frame until all are kept: ticks that keep skipping a step (a tick a
    // little longer than the step) must not hold off the smaller redraws.
    while (posesDrawn_ < poses_.size() && poses_[fillCursor_].drawn)
        fillCursor_ = (fillCursor_ + 1) % poses_.size();
    if (posesDrawn_ < poses_.size()) (void)keptPose(fillCursor_, step);
    canvas.setColor(kit::Color(theme::kAccent));
    canvas.coverage(pose.coverage, float(pose.box.left) / dpi, float(pose.box.top) / dpi);
}

const PanelIcon::Pose& PanelIcon::keptPose(std::size_t index, double step) {
    Pose& pose = poses_[index];
    if (pose.drawn) return pose;
    kit::Bitmap picture(posesWidth_, posesHeight_);
    kit::Canvas poseCanvas(picture, posesDpi_);
    poseCanvas.setColor(kit::Color(theme::kAccent));
    drawGlyph(poseCanvas, kBox * scale(), float(double(index) * step));
    pose.box = paintedBox(picture);
    pose.coverage = kit::Coverage(picture, pose.box.left, pose.box.top,
                                  pose.box.right - pose.box.left, pose.box.bottom - pose.box.top);
    pose.drawn = true;
    ++posesDrawn_;
    sweep_.join(pose.box);
    return pose;
}

bool PanelIcon::posesFit(float dpi) const {
    return posesWidth_ == int(std::ceil(width() * dpi)) &&
           posesHeight_ == int(std::ceil(height() * dpi)) && posesDpi_ == dpi &&
           posesScale_ == scale();
}

std::size_t PanelIcon::poseAt(double seconds) const {
    const double count = double(poses_.size());
    return std::size_t(std::fmod(std::floor(seconds * count / kCycle[int(id_)]), count));
}

void PanelIcon::animate() {
    if (!active_) return;
    if (poses_.empty() || posesDrawn_ < poses_.size() || !posesFit(dpiScale()) ||
        sweep_.isEmpty()) {
        redraw();
        return;
    }
    if (poseAt(double(kit::steadyNs()) * 1e-9) == shownPose_) return; // still the same step
    // Every pose lies in the box they sweep; a device pixel more on each side covers the
    // rounding of the icon's place to whole pixels.
    const float d = posesDpi_;
    redraw(kit::Bounds{float(sweep_.left - 1) / d, float(sweep_.top - 1) / d,
                       float(sweep_.right - sweep_.left + 2) / d,
                       float(sweep_.bottom - sweep_.top + 2) / d});
}

void PanelIcon::drawGlyph(kit::Canvas& canvas, float a, float t) const {
    const auto dot = [&](float cx, float cy, float d) {
        canvas.circle((cx - d / 2) * a, (cy - d / 2) * a, d * a);
    };
    const auto ring = [&](float d, float thickness) {
        canvas.ring((0.5f - d / 2) * a, (0.5f - d / 2) * a, d * a, thickness * a);
    };
    switch (id_) {
    case PanelId::Genetics:
        for (int i = 0; i <= 5; ++i) {
            const float u = float(i) / 5;
            const float y = 0.19f + 0.62f * u;
            const float n = 0.22f * std::sin(2 * kPi * u + 1.6f * t);
            dot(0.5f + n, y, 0.13f);
            dot(0.5f - n, y, 0.13f);
        }
        break;
    case PanelId::Synthesizer: {
        std::array<kit::Point, 19> points;
        points[0] = {0.16f * a, 0.5f * a};
        for (int j = 1; j <= 18; ++j)
            points[std::size_t(j)] = {(0.16f + 0.68f * float(j) / 18) * a,
                                      (0.5f - 0.24f * std::sin(2 * kPi * float(j) / 18 + 2 * t)) *
                                          a};
        canvas.polyline(points, 0.09f * a);
        break;
    }
    case PanelId::Effects:
        for (int k = 0; k < 3; ++k)
            ring(0.22f + 0.6f * frac(float(k) / 3 + t / 2), 0.075f);
        break;
    case PanelId::Settings:
        for (int i = 0; i < 3; ++i) {
            const float y = 0.28f + 0.22f * float(i);
            canvas.fillRect(0.16f * a, (y - 0.03f) * a, 0.68f * a, 0.06f * a);
            const float x = 0.16f + 0.52f * (0.5f + 0.5f * std::sin(1.7f * float(i) + 1.2f * t));
            canvas.fillRect(x * a, (y - 0.08f) * a, 0.16f * a, 0.16f * a);
        }
        break;
    case PanelId::About:
        ring(0.72f * (1 + 0.05f * std::sin(1.5f * t)), 0.075f);
        dot(0.5f, 0.33f, 0.1f);
        canvas.fillRect((0.5f - 0.035f) * a, 0.45f * a, 0.07f * a, 0.26f * a);
        break;
    }
}

} // namespace zorvalinth
