// The module of one of the two rise/fall function generators: four knobs, a live drawing of the
// rise and fall, the Cycle and Mode switches, and the Both and Trig markers. In, Both, Trig and
// Cycle are modulation targets a dragged token can land on; a long press or a right click on
// them opens their modulation popup.
#pragma once

#include "panels/HoldTimer.h"
#include "panels/ModModule.h"

#include <array>
#include <memory>

namespace zorvalinth {

class Knob;
class ParameterRig;
struct ParameterState;

// Main thread only.
class FunctionModule : public ModModule {
public:
    using HoldTimer = zorvalinth::HoldTimer;
    static constexpr float kOpenWidth = 222;
    static constexpr int kHoldMs = 500;
    enum Offset {
        RiseOffset = 0,
        FallOffset = 1,
        ResponseOffset = 2,
        CycleOffset = 3,
        ModeOffset = 4,
        LevelOffset = 5,
        InOffset = 8,
        BothOffset = 9,
        TrigOffset = 10
    };
    enum Marker { BothMarker = 0, TrigMarker = 1 };
    enum Switch { CycleSwitch = 0, ModeSwitch = 1 };

    // `index` 0 or 1; the base shows the 1-based generator number.
    FunctionModule(ParameterRig& rig, int index, dsp::ModSource ownSource);
    ~FunctionModule() override;

    [[nodiscard]] unsigned paramId(int offset) const;
    [[nodiscard]] kit::Bounds graphBounds() const; // G
    [[nodiscard]] kit::Bounds plotBounds() const;  // P
    [[nodiscard]] kit::Bounds markerBounds(int i) const;
    [[nodiscard]] kit::Bounds switchBounds(int i) const;
    [[nodiscard]] int markerAt(kit::Point p) const;
    [[nodiscard]] int switchAt(kit::Point p) const;
    // The target under a module point: In, Both, Trig or Cycle; 0 for none (and for Mode).
    [[nodiscard]] unsigned localTargetAt(kit::Point p) const;
    [[nodiscard]] Knob* knob(int i) const { return knobs_[size_t(i)].get(); }

    void refresh() override;
    [[nodiscard]] unsigned targetAt(kit::Point windowPoint) const override;
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    [[nodiscard]] kit::Bounds rowBounds(int row) const override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;

private:
    [[nodiscard]] ParameterState* state(int offset) const;
    [[nodiscard]] double plainValue(int offset) const;
    [[nodiscard]] double liveValue(int offset) const;
    [[nodiscard]] double arriving(int offset) const; // modulation reaching a target
    [[nodiscard]] bool routed(int offset) const;
    [[nodiscard]] kit::Point popupAnchor(kit::Point p) const;
    void armHold(unsigned target, kit::Point point);
    void clearHold();
    void drawSwitchesAndMarkers(kit::Canvas& canvas) const;
    void drawCurve(kit::Canvas& canvas) const;
    void drawModulationRing(kit::Canvas& canvas, const kit::Bounds& r, double value,
                            bool proportional) const;

    ParameterRig& rig_;
    const int index_;
    std::array<std::unique_ptr<Knob>, 4> knobs_; // Rise, Fall, Shape, Level
    int hoverSwitch_ = -1;
    int hoverMarker_ = -1;
    int shownCycle_ = -1;
    int shownMode_ = -1;
    bool inRouted_ = false;
    std::array<bool, 2> markerRouted_{};
    HoldTimer holdTimer_;
    unsigned holdTarget_ = 0;
    kit::Point pressPoint_;
    int pressedSwitch_ = -1;
    int pressedMarker_ = -1;
    bool holdFired_ = false;
    std::array<double, 7> shownValues_;
};

} // namespace zorvalinth
