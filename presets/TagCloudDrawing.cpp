// Drawing the tag cloud page: the animated cloud, the result list and the chips of edit mode.
#include "platform/gui/graphics/clock.h"
#include "presets/TagCloudPage.h"

#include <algorithm>
#include <cmath>

namespace ovclap {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr double kTransitionUs = 600'000;
// Ring dots per ring at most, whatever the style's sizes.
constexpr int kMaxRingDots = 4096;

float depthShade(float depth) {
    const float front = (depth + 1) / 2;
    return front * front;
}

} // namespace

void TagCloudPage::animate(std::int64_t now) {
    const float dt =
        lastFrameTime_ == 0 ? 0.0f : std::min(0.1f, float(now - lastFrameTime_) / 1e6f);
    lastFrameTime_ = now;
    if (hoveredItem_ < 0 && !rotating_) clock_ += dt;
    if (!rotating_) {
        yaw_ += dt * yawVelocity_;
        pitch_ = std::clamp(pitch_ + dt * pitchVelocity_, -0.6f, 0.9f);
        const float decay = std::exp(-2.5f * dt);
        yawVelocity_ *= decay;
        pitchVelocity_ *= decay;
    }
    edgeFocus_ += std::min(1.0f, 6 * dt) * ((edgeHover_ ? 1.0f : 0.0f) - edgeFocus_);

    const double progress = std::clamp(double(now - transitionStart_) / kTransitionUs, 0.0, 1.0);
    const float eased = 1 - float(std::pow(1 - progress, 3));
    const CloudCamera cam = camera();
    for (CloudEntry& entry : entries_) {
        RingPoint target;
        if (entry.pinned && !entry.leaving) {
            target.y = entry.angle;
        } else if (entry.leaving) {
            target = {1.5f * (entry.startX - centreX_), 1.5f * (entry.startY - centreY_),
                      entry.startScale, entry.depth};
        } else if (entry.ring >= 0 && entry.ring < int(rings_.size())) {
            const CloudRing& ring = rings_[std::size_t(entry.ring)];
            target = ringPoint(ring, float(clock_) * ring.speed + entry.angle, cam);
        }
        entry.x = entry.startX + (centreX_ + target.x - entry.startX) * eased;
        entry.y = entry.startY + (centreY_ + target.y - entry.startY) * eased;
        entry.scale = entry.startScale + (target.scale - entry.startScale) * eased;
        entry.depth = target.depth;
        entry.alpha = entry.startAlpha + ((entry.leaving ? 0.0f : 1.0f) - entry.startAlpha) * eased;
    }
    drawOrder_.resize(entries_.size());
    for (std::size_t i = 0; i < drawOrder_.size(); ++i)
        drawOrder_[i] = int(i);
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [&](int a, int b) {
        return entries_[std::size_t(a)].depth < entries_[std::size_t(b)].depth;
    });
}

void TagCloudPage::drawCloud(kit::Canvas& canvas) {
    const std::int64_t now = kit::steadyUs();
    animate(now);
    const bool overflowShown = !rings_.empty() && rings_.back().overflow;
    const float dim = overflowShown ? 1 - 0.6f * edgeFocus_ : 1.0f;

    if (entries_.empty()) drawNoTags(canvas, cloudWidth());

    drawRingDots(canvas, false, dim);
    std::size_t next = 0;
    for (; next < drawOrder_.size(); ++next) {
        const int index = drawOrder_[next];
        CloudEntry& entry = entries_[std::size_t(index)];
        if (entry.pinned || entry.depth >= 0) break;
        drawEntry(canvas, entry, index == hoveredItem_, dim);
    }
    drawHalo(canvas, dim);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].pinned) drawEntry(canvas, entries_[i], int(i) == hoveredItem_, dim);
    drawRingDots(canvas, true, dim);
    for (; next < drawOrder_.size(); ++next) {
        const int index = drawOrder_[next];
        CloudEntry& entry = entries_[std::size_t(index)];
        if (!entry.pinned) drawEntry(canvas, entry, index == hoveredItem_, dim);
    }

    if (overflowCount_ > 0) {
        const float label = style_.labelHeight * scale();
        canvas.setColor(style_.mutedTextColor);
        std::string line = "+";
        line += std::to_string(overflowCount_);
        line += " more, search to find them";
        canvas.text(line, styleFont(style_, FontWeight::Regular, style_.labelFontSize),
                    kit::Justification::Left, 0, height() - label, cloudWidth(), label);
    }

    if (double(now - transitionStart_) >= kTransitionUs &&
        std::erase_if(entries_, [](const CloudEntry& entry) { return entry.leaving; }) > 0) {
        drawOrder_.clear();
        hoveredItem_ = -1;
    }
    redraw(); // the cloud animates for as long as it is drawn
}

void TagCloudPage::drawRingDots(kit::Canvas& canvas, bool front, float dim) {
    const float s = scale();
    const CloudCamera cam = camera();
    for (const CloudRing& ring : rings_) {
        const float factor = ring.overflow ? 1.18f - 0.22f * edgeFocus_ : 1.0f;
        const float spacing = 8 * s;
        const float perimeter = kTwoPi * ring.ringRadius * factor;
        const int count = spacing > 0 ? std::clamp(int(perimeter / spacing), 24, kMaxRingDots) : 24;
        const float strength = ring.overflow ? 0.45f + 0.5f * edgeFocus_ : dim;
        for (int i = 0; i < count; ++i) {
            const RingPoint point = ringPoint(ring, float(i) * kTwoPi / float(count), cam);
            if ((point.depth >= 0) != front) continue;
            const float diameter = 1.7f * s * point.scale;
            const float alpha = (depthShade(point.depth) * 0.22f + 0.05f) * strength;
            canvas.setColor(kit::Color(style_.chipTextColor).withAlpha(alpha));
            canvas.circle(centreX_ + point.x - diameter / 2, centreY_ + point.y - diameter / 2,
                          diameter);
        }
    }
}

void TagCloudPage::drawHalo(kit::Canvas& canvas, float dim) {
    float stack = 0;
    for (const CloudEntry& entry : entries_)
        if (entry.pinned && !entry.leaving) stack += entry.height;
    const float base = std::max(1.1f * style_.cloudMaxFontSize * scale(), 0.7f * stack);
    canvas.setColor(kit::Color(style_.haloColor).withAlpha(0.045f * dim));
    for (int i = 0; i < 10; ++i) {
        const float shrink = 1 - float(i) / 10;
        const float r = (shrink * shrink * 1.6f + 0.25f) * base;
        canvas.circle(centreX_ - r, centreY_ - r, 2 * r);
    }
}

void TagCloudPage::drawEntry(kit::Canvas& canvas, CloudEntry& entry, bool hovered, float dim) {
    const float s = scale();
    const float base = entry.fontSize * s;
    const float px = std::max(1.0f, std::round(base * entry.scale));
    const float ratio = px / std::max(base, 0.001f);
    const float w = ratio * entry.textWidth;
    const float h = ratio * entry.height;
    const float pad = entry.pinned ? style_.chipPadding * s : 0;
    entry.hitRect = {entry.x - w / 2 - pad, entry.y - h / 2, w + 2 * pad, h};

    const bool onOverflow = entry.ring >= 0 && entry.ring < int(rings_.size()) &&
                            rings_[std::size_t(entry.ring)].overflow;
    float factor = 1;
    if (!entry.pinned && !hovered) {
        factor = (depthShade(entry.depth) * 0.78f + 0.22f) * dim;
        if (onOverflow) factor *= 0.45f + 0.5f * edgeFocus_;
    }
    const float a = entry.alpha * factor;
    if (a <= 0) return;

    if (entry.pinned) {
        const kit::Bounds& r = entry.hitRect;
        const kit::Color pill(hovered ? style_.chipHoverColor : style_.chipSelectedColor);
        canvas.setColor(pill.withAlpha(entry.alpha));
        canvas.fillRoundedRect(r.x, r.y + 0.08f * h, r.width, 0.84f * h, style_.chipRadius * s);
    }
    const kit::Color text(entry.pinned      ? style_.chipSelectedTextColor
                          : entry.kind == 1 ? style_.authorColor
                          : hovered         ? style_.textHoverColor
                                            : style_.chipTextColor);
    if (!entry.pinned && entry.depth > 0.35f) {
        canvas.setColor(text.withAlpha(a * 0.1f * (entry.depth - 0.35f) / 0.65f));
        canvas.fillRoundedRect(entry.x - w / 2 - 0.3f * h, entry.y - 0.42f * h, w + 0.6f * h,
                               0.84f * h, 0.42f * h);
    }
    float left = entry.x - w / 2;
    const float top = entry.y - h / 2;
    if (entry.kind == 1) {
        const float byWidth = ratio * entry.byWidth;
        canvas.setColor(text.withAlpha(0.7f * a));
        canvas.text("by ",
                    makeStyleFont(style_, FontWeight::Light, std::max(1.0f, std::round(0.62f * px)),
                                  dpiScale()),
                    kit::Justification::Left, left, top + 0.08f * h, byWidth, h);
        left += byWidth;
    }
    canvas.setColor(text.withAlpha(a));
    canvas.text(entry.name, makeStyleFont(style_, FontWeight::Regular, px, dpiScale()),
                kit::Justification::Left, left, top, entry.x + w / 2 - left, h);
}

void TagCloudPage::drawNoTags(kit::Canvas& canvas, float width) {
    canvas.setColor(style_.mutedTextColor);
    canvas.text("No tags", styleFont(style_, FontWeight::Regular, style_.rowFontSize),
                kit::Justification::Center, 0, 0, width, height());
}

void TagCloudPage::drawResults(kit::Canvas& canvas) {
    const float s = scale();
    const float rowHeight = style_.rowHeight * s;
    if (!(rowHeight > 0)) return;
    const float wc = cloudWidth();
    const float wr = width() - wc;
    const float inset = style_.textInset * s;
    const kit::Font font = styleFont(style_, FontWeight::Regular, style_.rowFontSize);
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const float y = float(i) * rowHeight;
        if (y + rowHeight > height()) break;
        const bool hovered = int(i) == hoveredRow_;
        if (hovered) {
            canvas.setColor(style_.rowHoverColor);
            canvas.fillRoundedRect(wc, y, wr, rowHeight, style_.rowRadius * s);
        }
        canvas.setColor(hovered ? style_.textHoverColor : style_.textColor);
        canvas.text(results_[i].name, font, kit::Justification::Left, wc + inset, y, wr - 2 * inset,
                    rowHeight);
    }
}

void TagCloudPage::drawEditChips(kit::Canvas& canvas) {
    if (editChips_.empty()) {
        drawNoTags(canvas, width());
        return;
    }
    const float s = scale();
    for (std::size_t i = 0; i < editChips_.size(); ++i) {
        const EditChip& chip = editChips_[i];
        if (chip.isNewTag && newTagField_.isVisible()) continue;
        const bool assigned = presetTagSet_.count(chip.text) > 0;
        canvas.setColor(assigned                 ? style_.chipSelectedColor
                        : int(i) == hoveredItem_ ? style_.chipHoverColor
                                                 : style_.chipColor);
        canvas.fillRoundedRect(chip.x, chip.y, chip.width, chip.height, style_.chipRadius * s);
        canvas.setColor(assigned ? style_.chipSelectedTextColor : style_.chipTextColor);
        canvas.text(chip.text, styleFont(style_, FontWeight::Regular, chip.fontSize),
                    kit::Justification::Center, chip.x, chip.y, chip.width, chip.height);
    }
}

} // namespace ovclap
