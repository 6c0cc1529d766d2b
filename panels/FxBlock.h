// The base of the six effect blocks: a rounded panel with a title bar carrying the effect's name
// and power switch, a body of controls with a Mix knob, a collapse animation and a title drag.
#pragma once

#include "controls/Knob.h"
#include "controls/ScaledFrame.h"
#include "platform/gui/ui/event_timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zorvalinth {

class ParameterRig;
class PillButton;
struct MeterSource;
struct ParameterState;

// The block never moves itself: it reports title drags, background presses and its controls'
// gestures to the rack through the callbacks, and the rack lays it out at currentWidth(). Its
// own timer drives only the collapse animation. Main thread only.
class FxBlock : public ScaledFrame, private kit::EventTimer {
public:
    static constexpr float kTitleHeight = 20;
    static constexpr float kCollapsedWidth = 26;
    static constexpr float kKnobSize = 44;
    static constexpr float kKnobBoxHeight = 54;
    static constexpr float kColumnPitch = 54;
    static constexpr float kDesignHeight = 300; // the controls' area, centred in the body
    static constexpr int kAnimationMs = 250;
    static constexpr int kTimerMs = 16;
    static constexpr float kDragThreshold = 4;

    FxBlock(ParameterRig& rig, int effectIndex, std::string title, float openWidth);
    ~FxBlock() override;

    // Width or collapsed state changed, or the collapse animation ticked.
    std::function<void()> onLayoutChanged;
    // The title moved 4 units from its press point (passed, window coordinates).
    std::function<void(kit::Point)> onTitleDragStart;
    std::function<void(kit::Point)> onTitleDragMove;
    std::function<void()> onTitleDragEnd;
    // A press on the background (not the title, not the power switch).
    std::function<void(const kit::MouseEvent&)> onPanStart;
    std::function<void(unsigned paramId, kit::Point)> onParamPopup;
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    // Open the choice list of a stepped parameter at a window point.
    std::function<void(unsigned paramId, kit::Point)> onChoiceMenu;

    // Per editor tick: re-reads the parameters, redraws on a change. Subclasses refresh their
    // own controls first, then call this.
    virtual void refresh();
    virtual void setMeterSource(const MeterSource* source) { (void)source; }
    // The knob under a window point, or null; subclasses look through their own first.
    [[nodiscard]] virtual Knob* knobAt(kit::Point windowPoint) const;
    // Places the children for the current width and collapse state.
    virtual void layoutControls();

    // A toggle mid-way reverses the animation from where it stands.
    void setCollapsed(bool collapsed);
    [[nodiscard]] bool isCollapsed() const noexcept { return collapsed_; }
    // Collapsed and the animation settled: no control is shown and nothing is drawn in the body.
    [[nodiscard]] bool isFullyCollapsed() const noexcept { return collapsed_ && settled(); }
    // openWidth at rest, 26 fully collapsed, eased in between (units).
    [[nodiscard]] float currentWidth() const noexcept;
    [[nodiscard]] float openWidth() const noexcept { return openWidth_; }
    // The body under the title in units; empty when fully collapsed. It keeps the open layout
    // while the block shrinks, and the frame clips it.
    [[nodiscard]] kit::Bounds contentBounds() const;
    [[nodiscard]] int effectIndex() const noexcept { return effectIndex_; }
    [[nodiscard]] bool isBypassed() const noexcept { return bypassed_; }
    [[nodiscard]] const std::string& title() const noexcept { return title_; }
    [[nodiscard]] Knob* mixKnob() const noexcept { return mixKnob_.get(); }

    // Sets a stepped parameter to its minimum + index inside one gesture and raises its change
    // counter, so every other view repaints on the next tick. Nothing for an unknown id.
    void setChoice(unsigned paramId, int index);

    // Power switch hit square and title area, in units of the block.
    [[nodiscard]] bool inPowerSwitch(kit::Point units) const;
    [[nodiscard]] bool inTitleArea(kit::Point units) const;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void scaleChanged() override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

protected:
    // A 44-unit knob of the block, null when the rig lacks the parameter; its gestures go
    // through the block's callbacks.
    [[nodiscard]] std::unique_ptr<Knob> makeKnob(unsigned paramId, const char* label, LedMode mode);
    // A 120 x 24 option button stepping through the choices of `paramId` with wrap-around,
    // opening the choice list on its body.
    [[nodiscard]] std::unique_ptr<PillButton> makeOptionButton(unsigned paramId);
    // Places a child at a rectangle in units, hidden while the block is fully collapsed.
    void place(kit::Frame* child, kit::Bounds units) const;
    // Left edge of the first control column and top of the 300-unit design area (units).
    [[nodiscard]] float columnLeft() const { return contentBounds().x + 8; }
    [[nodiscard]] float designTop() const;
    // Knob slot k of the three-column grid (rows at top + 66, 126, 186) and the Mix knob's
    // place below it, in units.
    [[nodiscard]] kit::Bounds gridSlot(int k) const;
    [[nodiscard]] kit::Bounds mixSlot() const;
    // The amber outline of a knob a modulation token hovers.
    void drawKnobHighlight(kit::Canvas& canvas, const Knob* knob) const;
    [[nodiscard]] bool knobContains(const Knob* knob, kit::Point windowPoint) const;
    // Frame position in units.
    [[nodiscard]] kit::Point toUnits(kit::Point p) const;
    [[nodiscard]] float widthUnits() const;
    [[nodiscard]] float heightUnits() const;
    [[nodiscard]] const ParameterState* state(unsigned paramId) const;
    [[nodiscard]] int choiceValue(unsigned paramId) const; // lround of the value, 0 without one

    ParameterRig& rig_;

private:
    void timerCallback() override; // the collapse animation
    [[nodiscard]] bool settled() const noexcept;
    [[nodiscard]] float animationValue() const noexcept;
    void togglePower();
    void drawPowerGlyph(kit::Canvas& canvas) const;
    void drawTitle(kit::Canvas& canvas) const;
    [[nodiscard]] kit::Point powerGlyphOrigin() const;

    const int effectIndex_;
    const std::string title_;
    const std::string lowerTitle_;
    const float openWidth_;
    std::unique_ptr<Knob> mixKnob_;
    ParameterState* bypassState_ = nullptr;
    bool collapsed_ = false;
    // Collapse animation: progress t 0 (open) .. 1 (collapsed), sine ease-out both ways.
    float progress_ = 0;
    bool forward_ = false;
    std::int64_t lastMs_ = 0;
    bool powerHovered_ = false;
    bool titlePressed_ = false;
    bool titleDragging_ = false;
    kit::Point pressPoint_;
    bool bypassed_ = false;
};

} // namespace zorvalinth
