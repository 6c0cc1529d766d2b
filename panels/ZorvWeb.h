// The web backdrop: a slowly turning web that grows on a sphere while the plug-in plays. The
// editor keeps it hidden on every page; it holds the eye-candy level.
#pragma once

#include "controls/ScaledFrame.h"
#include "platform/gui/ui/event_timer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zorvalinth {

struct MeterSource;
struct MidiActivity;

struct WebEdge {
    int a;
    int b;
    float rest; // length at rest
    float born; // animation time at which the thread appeared
};

// Grows, relaxes and turns on its own timer, which runs only while the frame is visible and the
// level is above 0. Main thread only.
class ZorvWeb : public ScaledFrame, private kit::EventTimer {
public:
    static constexpr int kMaxThreads = 240;
    static constexpr int kIntervalMs = 50;
    static constexpr int kStrandLength = 20;

    ZorvWeb(const MeterSource& meters, const MidiActivity& activity);

    // Eye-candy level, clamped to 0 off, 1 lines, 2 glowing stipple. A new level above 0
    // starts a new web.
    void setEyeCandy(int level);
    [[nodiscard]] int level() const noexcept { return level_; }

    // One animation step (the timer's work).
    void step();

    [[nodiscard]] int threadCount() const noexcept { return int(edges_.size()); }
    [[nodiscard]] int nodeCount() const noexcept { return int(nodes_.size()); }
    [[nodiscard]] int stage() const noexcept { return stage_; }
    [[nodiscard]] bool isAnimating() const noexcept { return isRunning(); }

    void draw(kit::Canvas& canvas) override;
    void visibilityChanged() override;

private:
    struct Vec {
        float x, y, z;
    };
    struct Dot {
        float x, y, r;
    };

    void timerCallback() override { step(); }
    void applyTimer();
    std::uint32_t nextRandom();
    float uniform();
    Vec randomDirection();
    void reseed();
    bool grow();
    void relax(float strength);
    void project(float width, float height);
    void drawLines(kit::Canvas& canvas) const;
    void drawStipple(kit::Canvas& canvas);

    const MeterSource& meters_;
    const MidiActivity& activity_;
    int level_ = 2;
    std::vector<Vec> nodes_;
    std::vector<Vec> push_;
    std::vector<WebEdge> edges_;
    std::vector<std::uint16_t> degree_;
    int anchored_ = 0;
    std::array<std::vector<Dot>, 48> buckets_;
    std::vector<float> screenX_, screenY_, depth_;
    std::vector<float> distances_;
    int stage_ = 0; // 0 growing, 1 complete, 2 fading
    float stageStart_ = 0.0f;
    float fade_ = 1.0f;
    Vec centre_{0, 0, 0};
    float radius_ = 1.0f;
    float time_ = 0.0f;
    float yaw_ = 0.0f;
    float spin_ = 0.0f;
    float energy_ = 0.0f;
    float pulse_ = 0.0f;
    std::int32_t lastNoteOns_ = 0;
    std::uint32_t rng_ = 0x1234ABCDu;
};

} // namespace zorvalinth
