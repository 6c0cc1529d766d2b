// The editor's rotary control: a ring of LEDs around a dark body, for every knob of every page.
#pragma once

#include "controls/ScaledFrame.h"
#include "platform/gui/graphics/color.h"
#include "platform/gui/ui/event_timer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zorvalinth {

class ParameterRig;
struct ParameterState;

// How the LED ring shows the value; any other value behaves as Fill.
enum class LedMode : std::int32_t { Fill = 0, Bipolar = 1, Spread = 2 };

// Edits one parameter of the rig by drag, wheel and double click, each change bracketed by a
// host gesture, and shows the modulation that moves it as an arc. It polls its parameter in
// refresh(), which its owner calls every editor tick. Its own timer serves the long press that
// opens the modulation popup in long-press mode. Main thread only.
class Knob : public ScaledFrame, private kit::EventTimer {
public:
    static constexpr int kLedCount = 21;
    static constexpr int kLongPressMs = 650;
    static constexpr int kWheelReleaseMs = 800;

    Knob(ParameterRig& rig, unsigned paramId);
    // Ends an open drag gesture and gives the pointer back: a knob destroyed mid-drag (the
    // editor closing) must not leave the host with a gesture that never ends.
    ~Knob() override;

    // Open the modulation popup of `paramId`; `centre` is a window position.
    std::function<void(unsigned paramId, kit::Point centre)> onParamPopup;
    // Pressed, or the first wheel step of a wheel touch arrived.
    std::function<void(unsigned paramId)> onParamTouch;
    // The press, long press or wheel touch ended.
    std::function<void()> onParamRelease;

    // Rebinds the knob (null state when the rig does not know the id); ends a gesture open on
    // the old parameter.
    void setParameter(unsigned paramId);
    // The arc shows this parameter's modulation instead of the knob's own.
    void setModulationParameter(unsigned paramId);
    void setLabel(std::string label);
    void setLabelVisible(bool visible);
    void setLedMode(LedMode mode);
    void setDiameter(float diameter);
    void setModulatable(bool modulatable) { modulatable_ = modulatable; }
    void setColor(kit::Color color);
    void setDropHighlight(bool highlight);

    // Per-tick poll: redraws only when the value or the shown modulation changed.
    void refresh();

    [[nodiscard]] unsigned paramId() const noexcept;
    [[nodiscard]] bool isModulatable() const noexcept { return modulatable_; }
    // The parameter a modulation dropped on the knob routes to: the modulation parameter when
    // one is set, else the knob's own; 0 for a knob without a parameter.
    [[nodiscard]] unsigned modulationTarget() const noexcept;
    [[nodiscard]] bool isPressed() const noexcept { return pressed_; }
    [[nodiscard]] bool isHovered() const noexcept { return hovered_; }
    [[nodiscard]] bool dropHighlight() const noexcept { return dropHighlight_; }
    [[nodiscard]] float diameter() const noexcept { return diameter_; }
    [[nodiscard]] kit::Color glowColor() const noexcept { return glowColor_; }

    // Whether LED `index` (0..20) is lit at normalised value v.
    [[nodiscard]] static bool ledLit(LedMode mode, int index, double v) noexcept;
    // Screen angle (radians) of normalised position p: 0 lower left, 0.5 up, 1 lower right.
    [[nodiscard]] static float angleOf(double p) noexcept;

    void draw(kit::Canvas& canvas) override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    bool mouseWheel(const kit::MouseEvent& event) override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

private:
    void timerCallback() override; // the long press
    [[nodiscard]] double normalizedValue() const noexcept;
    [[nodiscard]] double modulationAmount() const noexcept;
    [[nodiscard]] const ParameterState& modulationSource() const noexcept;
    void drawLeds(kit::Canvas& canvas, float d, double v) const;
    void drawModulationArc(kit::Canvas& canvas, float d, double v) const;
    void drawLabel(kit::Canvas& canvas, float d) const;
    void setValueInGesture(double value);
    void requestPopup();
    void lockPointer(bool lock);
    void endDragGesture();
    void endWheelTouch();

    ParameterRig& rig_;
    ParameterState* state_ = nullptr;
    float diameter_ = 60;
    LedMode ledMode_ = LedMode::Fill;
    bool modulatable_ = true;
    bool labelVisible_ = true;
    std::string label_;
    bool dropHighlight_ = false;
    kit::Color ledColor_;
    kit::Color glowColor_;
    kit::Color lightColor_;
    kit::Color lightGlowColor_;
    bool pressed_ = false;
    bool gestureOpen_ = false;
    bool longPressArmed_ = false;
    kit::EventTimer wheelTimer_;
    bool wheelTouchOpen_ = false;
    kit::Point pressPoint_;
    kit::Point lastPoint_;
    kit::Point travel_;
    double dragPosition_ = 0;
    bool pointerLocked_ = false;
    std::int32_t changeSeen_ = 0;
    const ParameterState* modulationState_ = nullptr;
    double shownModulation_ = 0;
    bool hovered_ = false;
};

} // namespace zorvalinth
