#pragma once

#include "core/GestureSnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace zorvalinth {

class ParameterRig;
struct ParameterState;

// The perform surface's gesture recorder: four lanes (two nodes of two targets each) that record
// one value 0..1 per 1/24 beat and play it back as a loop locked to the host's bars and tempo,
// through each target's gesture override.
//
// Threads: the editor's commands, restore and snapshot on the main thread; process on the audio
// thread, once per block. Commands reach the audio thread through counters it compares once per
// block. The lanes are written by the audio thread alone; a loop restored from a preset waits in
// a pending copy under a one-word spin lock that the audio thread only tries, once per block.
class GestureLoop {
public:
    static constexpr int kLanes = 4;
    static constexpr int kPointsPerBeat = 24;
    static constexpr int kMaxBeats = 64;
    static constexpr int kLanePoints = kMaxBeats * kPointsPerBeat + 1;
    static constexpr int kMinMeasures = 1;
    static constexpr int kMaxMeasures = 8;
    enum Mode : int32_t { Idle = 0, Recording = 1, Playing = 2, Overdubbing = 3 };

    explicit GestureLoop(ParameterRig& rig);
    GestureLoop(const GestureLoop&) = delete;
    GestureLoop& operator=(const GestureLoop&) = delete;

    // Called after a restore and after each record, stop or clear command; the plug-in asks the
    // host to process, so that a sleeping instance takes the command.
    std::function<void()> hook;

    // ---- editor commands (main thread) ----
    // Arms (or disarms) the next mode change at the next bar line.
    void pressRecord();
    // Back to idle; the lanes are kept.
    void pressStop();
    // Back to idle with every lane erased.
    void pressClear();
    // Loop length in bars, 1..8; changed only while idle (the change erases the lanes).
    void measuresDown() noexcept;
    void measuresUp() noexcept;
    // A node (0 or 1) drives lanes 2 x node and 2 x node + 1 while it is held.
    void holdNode(int node) noexcept;
    void releaseNode(int node) noexcept;
    // The held lane's live position, clamped to 0..1; a value that is not finite is ignored.
    void setTouchValue(int lane, float position) noexcept;
    // The parameter a lane drives (0 or an unknown id: none). A parameter that no lane drives
    // any more loses its gesture override.
    void chooseTarget(int lane, uint32_t id) noexcept;

    // ---- presets (main thread) ----
    // Hands a loop to the audio thread, which takes it over at its next block and goes idle.
    // Measures are limited to 1..8, lanes to 1537 points, points to 0..1 (NaN stays empty).
    void restore(const GestureSnapshot& snapshot);
    // The loop as presets store it: the pending one when a restore waits, else the recorded one.
    [[nodiscard]] GestureSnapshot snapshot() const;

    // ---- audio thread ----
    // Advances the loop by one block. `rolling`: the host transport plays and has a beats
    // timeline, so the loop follows the song position; otherwise it runs freely at `tempo`.
    void process(uint32_t frames, double sampleRate, double tempo, bool rolling,
                 double songPosition, double barStart, double beatsPerBar) noexcept;

    // ---- published for the editor and the continue/sleep answer (any thread) ----
    [[nodiscard]] Mode mode() const noexcept { return Mode(publishedMode_.load(relaxed)); }
    [[nodiscard]] bool armed() const noexcept { return publishedArmed_.load(relaxed); }
    [[nodiscard]] float phase() const noexcept { return publishedPhase_.load(relaxed); }
    [[nodiscard]] int32_t measures() const noexcept { return publishedMeasures_.load(relaxed); }
    [[nodiscard]] int32_t laneMask() const noexcept { return publishedLaneMask_.load(relaxed); }
    [[nodiscard]] int32_t steps() const noexcept { return publishedSteps_.load(relaxed); }
    [[nodiscard]] int32_t requestedMeasures() const noexcept {
        return requestedMeasures_.load(relaxed);
    }
    [[nodiscard]] uint32_t targetId(int lane) const noexcept {
        return targetIds_[static_cast<size_t>(lane)].load(relaxed);
    }
    // What a lane played in the last block; NaN when it played nothing.
    [[nodiscard]] float output(int lane) const noexcept {
        return outputs_[static_cast<size_t>(lane)].load(relaxed);
    }
    [[nodiscard]] bool isBusy() const noexcept { return mode() != Idle || armed(); }
    // Raised (release) after every change of what snapshot() returns: lanes, loop length,
    // targets, a restore waiting or taken over. Equal readings: the snapshot stood still.
    [[nodiscard]] uint32_t revision() const noexcept {
        return revision_.load(std::memory_order_acquire);
    }

private:
    static constexpr auto relaxed = std::memory_order_relaxed;
    using Lane = std::array<std::atomic<float>, kLanePoints>;
    using PendingLane = std::array<float, kLanePoints>;

    void applyPending() noexcept;
    void clear() noexcept;
    void requestAndWake(std::atomic<uint32_t>& counter);
    // Plays lane k at loop position e (in points) into its target.
    void playLane(int k, int index, double e) noexcept;
    [[nodiscard]] bool isTargeted(const ParameterState* state) const noexcept;
    void silenceOutputs() noexcept;
    void publish() noexcept;
    void touch() noexcept { revision_.fetch_add(1, std::memory_order_release); }
    void lock() const noexcept;
    void unlock() const noexcept { lock_.store(0, std::memory_order_release); }

    ParameterRig& rig_;
    std::array<Lane, kLanes> lanes_;
    std::array<std::atomic<uint32_t>, kLanes> targetIds_{};
    std::array<std::atomic<ParameterState*>, kLanes> targets_{};
    std::array<std::atomic<float>, kLanes> touchValues_{};
    std::array<std::atomic<float>, kLanes> outputs_;

    // Audio thread only.
    Mode mode_ = Idle;
    int32_t measures_ = 2;
    int32_t laneMask_ = 0;
    double phase_ = 0.0;           // loop position in beats while the transport is not rolling
    double recordRemaining_ = 0.0; // beats left in the first recording pass
    double loopStart_ = 0.0;       // song position in beats at which the running loop started
    int32_t steps_ = 0;
    bool armed_ = false;
    uint32_t recordSeen_ = 0;
    uint32_t stopSeen_ = 0;
    uint32_t clearSeen_ = 0;
    bool moved_ = false; // the snapshot changed since the last publish

    // Editor to audio thread.
    std::atomic<uint32_t> recordRequests_{0};
    std::atomic<uint32_t> stopRequests_{0};
    std::atomic<uint32_t> clearRequests_{0};
    std::atomic<int32_t> requestedMeasures_{2};
    std::atomic<int32_t> touchMask_{0};

    // Audio thread (and restore) to everyone.
    std::atomic<int32_t> publishedMode_{Idle};
    std::atomic<float> publishedPhase_{0.0f};
    std::atomic<int32_t> publishedMeasures_{2};
    std::atomic<int32_t> publishedLaneMask_{0};
    std::atomic<bool> publishedArmed_{false};
    std::atomic<int32_t> publishedSteps_{0};
    std::atomic<uint32_t> revision_{0};

    // The pending copy, guarded by lock_.
    mutable std::atomic<int32_t> lock_{0};
    std::atomic<bool> pendingFlag_{false};
    std::array<PendingLane, kLanes> pendingLanes_{};
    int32_t pendingMeasures_ = 2;
    int32_t pendingLength_ = 0;
    int32_t pendingMask_ = 0;
};

} // namespace zorvalinth
