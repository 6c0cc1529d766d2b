// The scrolling strip of modulator modules along the lower part of the page area.
#pragma once

#include "controls/ScaledFrame.h"
#include "core/ModRouting.h"
#include "core/ModSource.h"
#include "panels/EaseAnimation.h"
#include "panels/ModModule.h"
#include "platform/gui/ui/event_timer.h"

#include <functional>
#include <memory>
#include <vector>

namespace zorvalinth {

class Knob;

// Owns the modules and lays them out side by side at their animated widths inside a clipped
// viewport; scrolls by scroll bar, wheel and panning from any module's background; slides to a
// kind of module on request; keeps every module's open state as a bit mask (bit = the module's
// running index, the order modules were added in) for the patch; answers the editor's hit
// tests during a token drag; forwards the modules' gestures through one set of callbacks.
// Lengths are design units times scale(). The slide runs on the strip's own 16 ms timer.
// Main thread only.
class ModStrip : public ScaledFrame, private kit::EventTimer {
public:
    static constexpr float kModuleHeight = 169;
    static constexpr float kSideMargin = 14;
    static constexpr float kTop = 10;
    static constexpr float kModuleGap = 10;
    static constexpr float kWheelStep = 40;
    static constexpr int kSlideMs = 250;
    static constexpr int kSlideTickMs = 16;

    ModStrip();
    ~ModStrip() override;

    // A module's size or collapsed state changed (not during setOpenMask).
    std::function<void()> onLayoutChanged;
    std::function<void(unsigned paramId, kit::Point windowPoint)> onParamPopup;
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    std::function<void(dsp::ModSource, kit::Point)> onSourceDragStart;
    std::function<void(dsp::ModSource, kit::Point)> onSourceDragMove;
    std::function<void(dsp::ModSource, kit::Point)> onSourceDrop;
    std::function<void()> onSourceDragEnd;
    std::function<void(dsp::ModSource)> onSourcePopup;

    // Takes the module, wires it and gives it the next running index; at the front or at the
    // end of the strip. Null gives null.
    ModModule* addModule(std::unique_ptr<ModModule> module, bool atFront = false);
    // Collapses every module whose bit is clear and opens the others; running indices above 31
    // are left alone.
    void setOpenMask(unsigned mask);
    // A module still collapsing counts as closed, one still expanding as open.
    [[nodiscard]] unsigned openMask() const;
    // Opens the modules of a kind and slides to the first; when they are already open and the
    // strip stands at them, collapses them instead.
    void revealKind(ModModule::Icon kind);

    // ---- hit tests in window coordinates; a hidden strip answers none ----
    [[nodiscard]] kit::Point tokenCentre(dsp::ModSource source) const;
    [[nodiscard]] ModModule* dropTargetAt(kit::Point windowPoint, unsigned& targetId) const;
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const;
    [[nodiscard]] ModModule* moduleForSource(dsp::ModSource source) const;

    // ---- per editor tick ----
    void markConnectedSources(const std::vector<ModRouting>& routings);
    void refreshModules();

    void setScroll(float units);
    [[nodiscard]] float scroll() const noexcept { return scroll_; }
    [[nodiscard]] float maxScroll() const;
    [[nodiscard]] float contentWidth() const;
    [[nodiscard]] const std::vector<std::unique_ptr<ModModule>>& modules() const noexcept {
        return modules_;
    }
    [[nodiscard]] bool isSliding() const noexcept { return slideModule_ != nullptr; }
    [[nodiscard]] bool isPanning() const noexcept { return panning_; }
    // Scroll bar parts in the strip's own coordinates (logical pixels).
    [[nodiscard]] kit::Bounds trackBounds() const;
    [[nodiscard]] kit::Bounds thumbBounds() const;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void scaleChanged() override { resized(); }
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    bool mouseWheel(const kit::MouseEvent& event) override;

private:
    void timerCallback() override; // the slide
    void wire(ModModule& module);
    void startPan(const kit::MouseEvent& event);
    void stopSlide();
    void relayout(); // clamp, lay out, redraw
    void layoutModules();
    void fitModules();
    void listenToDescendants();
    [[nodiscard]] float innerWidth() const; // W - 28, units
    [[nodiscard]] float moduleOffset(const ModModule* module) const;
    [[nodiscard]] bool scrollBarActive() const;

    ScaledFrame viewport_{"mod_viewport"};
    ScaledFrame rail_{"mod_rail"};
    std::vector<std::unique_ptr<ModModule>> modules_;
    int nextIndex_ = 0;
    bool batch_ = false;
    float scroll_ = 0;
    EaseAnimation slide_{kSlideMs, Ease::SineInOut};
    float slideFrom_ = 0;
    ModModule* slideModule_ = nullptr;
    bool barHovered_ = false;
    bool thumbDragging_ = false;
    float thumbStartX_ = 0;
    float thumbStartScroll_ = 0;
    bool panning_ = false;
    float panStartX_ = 0;
    float panStartScroll_ = 0;
    int panPointer_ = -1;
};

} // namespace zorvalinth
