// The module of one of the two envelopes: seven knobs and a picture of the envelope whose three
// handles set attack, decay with sustain, and release by dragging.
#pragma once

#include "panels/EnvelopeCurve.h"
#include "panels/ModModule.h"

#include <array>
#include <memory>

namespace zorvalinth {

class Knob;
class ParameterRig;
struct ParameterState;

// The picture follows every modulation of the parameters (host, routing, gesture playback); a
// dragged handle keeps the current modulation offset so that it lands under the pointer. Every
// gesture a handle press opens is ended by the release, or by the module's destruction when the
// editor closes mid-drag. Main thread only.
class EnvelopeModule : public ModModule {
public:
    static constexpr float kOpenWidth = 330;
    static constexpr int kParamCount = 7;
    // Offsets from the first id beyond the four of the curve.
    static constexpr int kLevelOffset = 4;
    static constexpr int kFallCurveOffset = 5;
    static constexpr int kAtkCurveOffset = 6;
    static constexpr float kHandleGrabRadius = 12;

    EnvelopeModule(ParameterRig& rig, int index, dsp::ModSource source, unsigned firstParamId);
    ~EnvelopeModule() override;

    // The curve rectangle and its geometry at the shown values, in module coordinates.
    [[nodiscard]] kit::Bounds curveBounds() const;
    [[nodiscard]] EnvelopeCurve curve() const;
    [[nodiscard]] int activeHandle() const noexcept { return activeHandle_; }

    void refresh() override;
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;

private:
    [[nodiscard]] ParameterState* state(int offset) const;
    [[nodiscard]] EnvelopePositions shownPositions() const;
    // Parameters a handle edits: one, or decay and sustain.
    [[nodiscard]] std::array<int, 2> handleOffsets(int handle) const;
    void endHandleDrag();
    void drawCurve(kit::Canvas& canvas, const EnvelopeCurve& c) const;
    void drawGlyphs(kit::Canvas& canvas, const EnvelopePositions& p) const;

    ParameterRig& rig_;
    const unsigned firstParamId_;
    // Attack, Decay, Sustain, Release, Atk Curve, Level, Fall Curve (the knobAt order).
    std::array<std::unique_ptr<Knob>, kParamCount> knobs_;
    std::array<double, kParamCount> shownValues_;
    int activeHandle_ = EnvelopeCurve::None;
    kit::Point grabOffset_;
    bool handleHovered_ = false;
};

} // namespace zorvalinth
