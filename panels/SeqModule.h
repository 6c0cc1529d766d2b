// The module of the 16-step sequencer: five knobs, four direction buttons, a value lane and a
// gate lane edited by clicking and dragging, Sync and Mode switches, Clock and Reset markers
// (modulation targets), and the playing step lit.
#pragma once

#include "panels/HoldTimer.h"
#include "panels/ModModule.h"
#include "panels/ModulePicture.h"
#include "panels/StepLanes.h"

#include <array>
#include <memory>

namespace zorvalinth {

class Knob;
class ParameterRig;
struct MeterSource;

// Lane drags keep one gesture per edited step open until the release, and end them when the
// module is destroyed mid-drag. The first knob follows Sync between Rate and Division by
// rebinding, so a drag on it is never cut. Main thread only.
class SeqModule : public ModModule {
public:
    using HoldTimer = zorvalinth::HoldTimer;
    static constexpr float kOpenWidth = 330;
    static constexpr int kHoldMs = 450;
    static constexpr int kKnobSlots = 6; // 0 Rate/Div, 1 Steps, 2 (the direction buttons), 3 Gate,
                                         // 4 Slew, 5 Level
    enum Marker { ClockMarker = 0, ResetMarker = 1 };
    enum Switch { SyncSwitch = 0, ModeSwitch = 1 };

    explicit SeqModule(ParameterRig& rig);
    ~SeqModule() override;

    // The plug-in's meters; their sequencer step lights the playing column. Null shows none.
    void setMeterSource(const MeterSource* source) { meterSource_ = source; }

    // ---- geometry, in module coordinates ----
    [[nodiscard]] kit::Bounds lanes() const;    // L
    [[nodiscard]] kit::Bounds stepArea() const; // S
    [[nodiscard]] kit::Bounds gateLane() const;
    [[nodiscard]] kit::Bounds valueLane() const; // V
    [[nodiscard]] kit::Bounds switchBounds(int i) const;
    [[nodiscard]] kit::Bounds markerBounds(int i) const;
    [[nodiscard]] kit::Bounds directionBounds(int d) const;
    [[nodiscard]] int stepAt(kit::Point p) const;
    [[nodiscard]] int stepCount() const;
    [[nodiscard]] int playingStep() const;
    [[nodiscard]] Knob* knob(int slot) const { return knobs_[size_t(slot)].get(); }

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

private:
    struct Shown {
        int direction = -1, sync = -1, mode = -1, steps = -1, step = -1;
        bool clockRouted = false;
        std::array<bool, 2> markerRouted{};
        std::array<double, StepLanes::kSteps> values{};
        std::array<int, StepLanes::kSteps> gates{};
        bool operator==(const Shown&) const = default;
    };

    [[nodiscard]] int markerAt(kit::Point p) const;
    [[nodiscard]] int switchAt(kit::Point p) const;
    [[nodiscard]] int directionAt(kit::Point p) const;
    [[nodiscard]] kit::Point popupAnchor(kit::Point p) const;
    [[nodiscard]] bool routed(unsigned target) const;
    [[nodiscard]] double laneHeight(float y) const; // -1 bottom .. +1 top of the value lane
    [[nodiscard]] Shown readShown() const;
    void armHold(unsigned target, kit::Point point);
    void clearHold();
    void rebindRateKnob();
    // In the lanes picture's coordinates.
    void paintLanes(kit::Canvas& canvas) const;
    void drawControls(kit::Canvas& canvas) const;

    ParameterRig& rig_;
    const MeterSource* meterSource_ = nullptr;
    std::array<std::unique_ptr<Knob>, kKnobSlots> knobs_;
    Shown shown_;
    HoldTimer holdTimer_;
    unsigned holdTarget_ = 0;
    int pressedSwitch_ = -1;
    int pressedMarker_ = -1;
    bool holdFired_ = false;
    kit::Point pressPoint_;
    int lastStep_ = -1;
    StepLanes lanes_;
    // The two lanes, repainted alone when steps, gates or the playing step change.
    ModulePicture lanesPicture_{"seq_lanes", [this](kit::Canvas& c) { paintLanes(c); }};
};

} // namespace zorvalinth
