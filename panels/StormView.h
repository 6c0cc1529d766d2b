// The storm backdrop behind the Genetics and About pages.
#pragma once

#include "controls/ScaledFrame.h"
#include "panels/StormField.h"
#include "platform/gui/graphics/shader.h"
#include "platform/gui/ui/event_timer.h"

#include <cstdint>
#include <random>

namespace zorvalinth {

struct MeterSource;
struct MidiActivity;

// Spherical interpolation along the shorter arc.
[[nodiscard]] Quaternion slerp(Quaternion a, Quaternion b, float t) noexcept;

// Turns MIDI activity and the output level into a few smoothly moving numbers and hands them to
// the storm picture (StormField.h), which the kit's shader quad blends on a grid of a few pixels
// per cell within a frame budget. It paces its own frames while shown; hidden, it costs nothing and
// stands still. Main thread only.
class StormView : public ScaledFrame {
public:
    // Logical pixels per grid cell, frame period and blending budget by level (1, 2): the full
    // level stays near a tenth of a core, the reduced one near a twentieth.
    static constexpr int kCellSize[3] = {0, 3, 2};
    static constexpr int kFrameMs[3] = {0, 125, 66};
    static constexpr double kBudgetMs[3] = {0.0, 4.0, 9.0};

    StormView(const MeterSource& meters, const MidiActivity& activity);

    // Eye-candy level copied from the web backdrop: 0 off, 1 reduced, 2 full.
    void setLevel(int level);
    [[nodiscard]] int level() const noexcept { return level_; }

    // Advances the motion by dt seconds from the counters' changes since the last call.
    void update(float dt);

    [[nodiscard]] float energy() const noexcept { return energy_; }
    [[nodiscard]] float liveliness() const noexcept { return liveliness_; }
    [[nodiscard]] float flash() const noexcept { return flash_; }
    [[nodiscard]] Quaternion orientation() const noexcept { return orientation_; }
    [[nodiscard]] const kit::Shader& shader() const noexcept { return shader_; }
    [[nodiscard]] const StormField& field() const noexcept { return field_; }
    [[nodiscard]] bool isAnimating() const noexcept { return frameTimer_.isRunning(); }

    void draw(kit::Canvas& canvas) override;
    void visibilityChanged() override;

private:
    float uniform();
    void startRandomTurn();
    void applyPacing();
    void drawPoints(kit::Canvas& canvas) const;

    const MeterSource& meters_;
    const MidiActivity& activity_;
    StormField field_;
    kit::Shader shader_;
    kit::EventTimer frameTimer_;
    std::mt19937 rng_;
    int level_ = 2;
    int cellDivisor_ = 0;
    std::int64_t lastFrameMicros_ = 0;
    double time_ = 0.0;
    double phase_ = 0.0;
    float energy_ = 0.0f;
    float liveliness_ = 0.0f;
    float idle_ = 0.0f;
    float flash_ = 0.0f;
    std::uint32_t lastNoteOns_ = 0;
    std::uint32_t lastControllers_ = 0;
    bool countersSeen_ = false;
    Quaternion orientation_;
    Quaternion turnFrom_;
    Quaternion turnTo_;
    float turnProgress_ = 1.0f;
    float turnDuration_ = 6.0f;
};

} // namespace zorvalinth
