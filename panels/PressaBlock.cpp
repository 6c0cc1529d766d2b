/*
 * Builds the multiband compressor's block: nine knobs from a spec table, placed in FxBlock's grid
 * slots with the mix knob beside them, plus a separate meter frame for the three bands. Each
 * refresh reads the band gains from the meter source with relaxed atomic loads and clamps them to
 * ±kRangeDb. It smooths them towards the shown values and passes them to PressaMeters only when
 * one moved by more than 0.01 dB. A meter update therefore repaints the small meter frame, not the
 * whole block. PressaMeters draws each band as a row of segments growing left or right from a
 * centre line.
 */
#include "panels/PressaBlock.h"

#include "controls/EditorFonts.h"
#include "core/MeterSource.h"
#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

struct PressaKnobSpec {
    unsigned id;
    const char* label;
    LedMode mode;
};

// Table order is grid order: entry k goes to gridSlot(k).
constexpr PressaKnobSpec kPressaKnobs[] = {
    {param::kPressaIn, "In", LedMode::Bipolar},   {param::kPressaDepth, "Depth", LedMode::Fill},
    {param::kPressaTime, "Time", LedMode::Fill},  {param::kPressaLow, "Low", LedMode::Bipolar},
    {param::kPressaMid, "Mid", LedMode::Bipolar}, {param::kPressaHigh, "High", LedMode::Bipolar},
    {param::kPressaUp, "Up", LedMode::Fill},      {param::kPressaDown, "Down", LedMode::Fill},
    {param::kPressaOut, "Out", LedMode::Bipolar},
};

// Meter geometry in units of the meters' frame, which starts at the body's left edge and
// 11 units below the design top.
constexpr float kFrameTop = 11;
// 44 segments at a 3-unit pitch run from 18 to 150 units, exactly kWidth.
constexpr float kMeterLeft = 18;
constexpr float kSegmentPitch = 3;
// The centre sits after 22 segments (22 × 3 = 66), giving 22 segments to each side.
constexpr float kCentre = kMeterLeft + 66;
constexpr float kSmoothing = 0.2f; // per editor tick: about six ticks to settle
constexpr std::uint32_t kSegmentOff = 0xff333333;
constexpr std::uint32_t kUpward = 0xff3fadae;
constexpr std::uint32_t kDownward = 0xffc24444;
constexpr std::uint32_t kCentreLine = 0x99ffffff;
constexpr std::uint32_t kLetter = 0xff8c8c8c;
constexpr const char* kBandLetters[] = {"L", "M", "H"};

} // namespace

// ---- PressaMeters ----

PressaMeters::PressaMeters() : ScaledFrame("pressa_meters") {
    setIgnoresMouseEvents(true, false);
}

// Redraws on every call; PressaBlock::refresh only calls it when a band moved.
void PressaMeters::setGains(const std::array<float, 3>& gains) {
    gains_ = gains;
    redraw();
}

// The gain is scaled so that kRangeDb fills 22 segments, then truncated. For example, +6 dB gives
// 0.25 × 22 = 5.5, truncated to 5; −30 dB gives 27.5, capped at 22 and returned as −22.
int PressaMeters::litSegments(float gainDb) noexcept {
    const float v = gainDb / kRangeDb;
    const int n = std::min(int(std::trunc(std::fabs(v) * 22)), 22);
    return v >= 0 ? n : -n;
}

void PressaMeters::draw(kit::Canvas& canvas) {
    const float s = scale();
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 8 * s, dpiScale());
    for (int k = 0; k < 3; ++k) {
        // Band 0 (low) is the bottom row. Rows sit 14 units apart: low at y 32, mid at 18, high at
        // 4, each 8 tall within the 45-unit frame.
        const float y = (2 - float(k)) * 14 + 15 - kFrameTop;
        canvas.setColor(kit::Color(kSegmentOff));
        // All 44 segments are first drawn unlit, then the lit run is drawn over them.
        for (int m = 0; m < int(kSegments); ++m)
            canvas.fillRect((kMeterLeft + kSegmentPitch * float(m)) * s, y * s, 2 * s, 8 * s);
        const int n = litSegments(gains_[std::size_t(k)]);
        canvas.setColor(kit::Color(n >= 0 ? kUpward : kDownward));
        for (int m = 0; m < std::abs(n); ++m) {
            // Positive runs start at the centre (84, 87, …); negative runs start one pitch left of
            // it (81, 78, …).
            const float x = n >= 0 ? kCentre + kSegmentPitch * float(m)
                                   : kCentre - kSegmentPitch * float(m + 1);
            canvas.fillRect(x * s, y * s, 2 * s, 8 * s);
        }
        canvas.setColor(kit::Color(kCentreLine));
        canvas.fillRect((kCentre - 1) * s, y * s, 1 * s, 8 * s);
        canvas.setColor(kit::Color(kLetter));
        // The band letter is right-aligned in the 16-unit column left of the meter.
        canvas.text(kBandLetters[k], font, kit::Justification::Right, 0, (y - 3.5f) * s, 16 * s,
                    15 * s);
    }
}

// ---- PressaBlock ----

PressaBlock::PressaBlock(ParameterRig& rig, int effectIndex)
    : FxBlock(rig, effectIndex, effectName(effectIndex), kOpenWidth) {
    help = {"Evil Pressa",
            "A multiband upward-and-downward compressor of the sort that makes everything sound "
            "bigger and slightly dangerous. Drag the name to move it in the chain, or "
            "double-click to collapse it."};
    // Entries whose knob cannot be made leave a null slot, which refresh, knobAt and layout must
    // tolerate.
    for (const PressaKnobSpec& k : kPressaKnobs)
        knobs_.push_back(makeKnob(k.id, k.label, k.mode));
    meters_ = std::make_unique<PressaMeters>();
    meters_->setScale(scale());
    addChild(meters_.get());
}

PressaBlock::~PressaBlock() = default;

void PressaBlock::refresh() {
    for (auto& knob : knobs_)
        if (knob) knob->refresh();
    // A fully collapsed block skips meter work. shownGain_ keeps its last values, so smoothing
    // resumes from there on expanding.
    if (meterSource_ && !isFullyCollapsed()) {
        bool moved = false;
        for (std::size_t k = 0; k < 3; ++k) {
            const float target =
                std::clamp(meterSource_->compressorBands[k].load(std::memory_order_relaxed),
                           -PressaMeters::kRangeDb, PressaMeters::kRangeDb);
            // One-pole smoothing: shown 0 with a target of 10 becomes 2, then 3.6, then 4.88.
            const float next = kSmoothing * target + (1 - kSmoothing) * shownGain_[k];
            // A NaN from the meter would stick forever; it counts as no change.
            if (!std::isfinite(next)) continue;
            // Changes of 0.01 dB or less still update shownGain_ but do not trigger a repaint.
            moved = moved || std::fabs(next - shownGain_[k]) > 0.01f;
            shownGain_[k] = next;
        }
        if (moved) meters_->setGains(shownGain_);
    }
    FxBlock::refresh();
}

Knob* PressaBlock::knobAt(kit::Point windowPoint) const {
    for (const auto& knob : knobs_)
        if (knobContains(knob.get(), windowPoint)) return knob.get();
    return FxBlock::knobAt(windowPoint);
}

void PressaBlock::layoutControls() {
    for (std::size_t k = 0; k < knobs_.size(); ++k)
        place(knobs_[k].get(), gridSlot(int(k)));
    place(mixKnob(), mixSlot());
    const kit::Bounds body = contentBounds();
    // The meter frame starts at the body's left edge, kFrameTop below the design top, at its fixed
    // design size.
    place(meters_.get(),
          {body.x, designTop() + kFrameTop, PressaMeters::kWidth, PressaMeters::kHeight});
}

void PressaBlock::draw(kit::Canvas& canvas) {
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    // Highlights are drawn after the base block, so they sit on top of its knobs.
    for (const auto& knob : knobs_)
        drawKnobHighlight(canvas, knob.get());
}

} // namespace zorvalinth
