#pragma once

#include "platform/ovsp/ovsp_meshtide_filters.h"
#include "platform/ovsp/ovsp_meshtide_lines.h"
#include "platform/ovsp/ovsp_meshtide_ramp.h"

#include <array>
#include <cstdint>

namespace ovsp_meshtide {

// Stereo through-zero style flanger: per channel two lines swept in opposite directions around
// 2.5 ms (their delays sum to 5 ms), summed and fed back. The output is fully wet.
struct Flanger {
    Flanger();

    void setSampleRate(float rate) noexcept;
    void clear() noexcept;
    // The glides at the values the settings and the sweep's next frame ask for, nothing under
    // way: what a reset starts from.
    void settleGlides() noexcept;
    void setDepth(float amount) noexcept;
    void setRate(float hz) noexcept;
    void setManual(float ms) noexcept;
    void setOffset(float amount) noexcept;
    void setRegenDb(float db) noexcept;
    void setInvert(bool on) noexcept;
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) noexcept;
    // The sweep and the glides moved on by `frames` frames of silence, as processing would: bit
    // for bit, but for the glides behind a swept delay, which are taken over chunks of
    // kRestChunk frames at once (within a hair of the frame-by-frame glides, and not hung on how
    // the silence is cut into calls) so that a rest costs next to nothing.
    void passSilence(std::int64_t frames) noexcept;

    OnePoleFilter flangeLowPass[2]{{10000.0f, false}, {10000.0f, false}};
    OnePoleFilter flangeHighPass[2]{{80.0f, true}, {80.0f, true}};
    ModLine lineA{4096}, lineC{4096}, lineB{4096}, lineD{4096};
    LinearRamp rampA{0.1f}, rampB{0.1f}, rampC{0.1f};
    float flangeTable[512];
    float phase = 0.0f;  // 0..512
    float increment;     // table positions per sample
    float rate = 0.067f; // Hz
    float lfoSampleRate = 44100.0f;
    float regen = 0.0f; // smoothed feedback gain
    float regenTarget;
    float feedbackL = 0.0f, feedbackR = 0.0f;
    float manual = 2.5f; // ms
    float depth = 1.25f; // ms
    float offset = 0.0f; // ms, added to the right channel's sweep
    float regenDb = -28.0f;
    bool invert = false;

private:
    static constexpr int kBlock = LineReadings::kMaxFrames;
    static constexpr int kRestChunk = 256;

    // Frames of silence passed on to a swept delay and not yet taken into the sweep and the
    // glides: they wait for a whole chunk, or for a process or a new setting.
    std::int64_t pendingSilence = 0;
    // A glide chasing a target that moves every frame is a one-pole: over m frames its distance
    // decays by glideDecay[m], and a target moving in a straight line adds glideSum[m] times the
    // last target less glideSlopeSum[m] times the step per frame, each over the glide's steps.
    std::array<double, kRestChunk + 1> glideDecay{}, glideSum{}, glideSlopeSum{};

    void updateGlideSums() noexcept;
    // Takes the pending silence into the sweep and the glides.
    void settlePending() noexcept;
    // The sweep and the glides moved on frame by frame as processBlock moves them.
    void glideThrough(std::int64_t frames) noexcept;
    // One chunk of silence under a swept delay: false, changing nothing, where the sweep wraps or
    // the delay reaches an end of its span within it.
    [[nodiscard]] bool restChunk() noexcept;

    void updateRegenTarget() noexcept;
    // Phase p a frame on, wrapped into the table.
    [[nodiscard]] float advance(float p) const noexcept;
    // The sweep at phase p, and at p from table entry i on.
    [[nodiscard]] float sweepAt(float p) const noexcept;
    [[nodiscard]] float tableAt(int i, float p) const noexcept;
    // The centre of the lines' delays in ms for n frames, the sweep moving on.
    void centres(float* c, int n) noexcept;
    // The four lines' delays in ms (in line order) and the feedback gain for n frames, the sweep
    // and the glides moving on.
    void glide(float (&ms)[4][kBlock], float* gain, int n) noexcept;
    // Whether no line reads, within the next n frames, a frame written among them.
    [[nodiscard]] bool readsBehindBlock(const float (&ms)[4][kBlock], int n) const noexcept;
    // n frames when the lines read behind the block: every line's readings first, then the
    // filters frame by frame, and the block written to the lines at once.
    void channelsBlock(const LineReadings* readings, const float* gain, const float* inL,
                       const float* inR, float* outL, float* outR, int n) noexcept;
    // Lines in channel order: A and B on the left, C and D on the right.
    [[nodiscard]] ModLine& line(int k) noexcept;
    // Frame i of a block on channel c: band-limited input into its two opposed lines, reading
    // where `readings` say, their outputs summed.
    [[nodiscard]] float channel(int c, float x, const LineReadings* readings, int i) noexcept;
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
};

} // namespace ovsp_meshtide
