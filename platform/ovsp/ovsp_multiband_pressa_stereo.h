#pragma once

#include "platform/ovsp/ovsp_block.h"
#include "platform/ovsp/ovsp_filter_rbj.h"
#include "platform/ovsp/ovsp_pressa_parts.h"

#include <cmath>
#include <cstdint>

// Three-band stereo compressor, "Evil Pressa" in the parameter table. Linkwitz-Riley crossovers
// at 88.3 Hz and 2500 Hz, per band a gain computer that pulls loud parts down toward -30 dB (ratio
// up to 66.7 or 100) and lifts quiet parts up toward it (ratio up to 4), band gains, then a soft
// clipper that never reaches full scale. Digital silence in comes out as digital silence once
// the bands have fallen under -180 dB, however far the upward gains reach. Processes one stereo
// frame at a time; the owner writes the settings through the setters between frames (audio
// thread), each reconfiguring only what it changes.
class ovsp_multiband_pressa_stereo final : public ovsp_block {
public:
    enum Band { kLow = 0, kMid = 1, kHigh = 2 };

    ovsp_multiband_pressa_stereo();

    // Forgets the envelopes only; the crossovers ring on.
    void reset() noexcept override;
    // Clears the crossovers too.
    void setSampleRate(float rate) noexcept override;
    void processFrame(float& left, float& right) noexcept;
    // processFrame on every frame in turn, in place: the recursions run frame by frame, the
    // gains of a stretch of frames side by side.
    void processBlock(float* left, float* right, int frames) noexcept;
    // The recursions over `frames` frames of silence as processing them would run them: the
    // crossovers ring on their anti-denormal offset and the envelopes follow, until every band
    // has fallen under -180 dB and both rest at 0. Settings may change between calls as between
    // blocks.
    void passSilence(std::int64_t frames) noexcept;
    // Silence only moves it round a cycle in which no setting takes part (crossovers and
    // envelopes at 0, the offset's sign alternating): a new setting changes nothing until sound
    // comes in.
    [[nodiscard]] bool onSilentCycle() const noexcept { return cycleFrames_ > 0; }

    void setInputGainDb(float db) noexcept;
    void setOutputGainDb(float db) noexcept;
    // Linear band gain limited to 0..4.
    void setBandGainDb(Band band, float db) noexcept;
    // Amounts 0..1 for all three bands.
    void setDepth(float amount) noexcept;
    void setDown(float amount) noexcept;
    void setUp(float amount) noexcept;
    // Time 0..1: attack and release times scaled by 0.1 (at 0) through 1 (0.5) to 8 (1).
    void setTime(float amount) noexcept;
    [[nodiscard]] static float timeScaleFor(float amount) noexcept;

    // The band's gain in dB of larger magnitude of its two channels, for the meters.
    [[nodiscard]] float bandGainDb(Band band) const noexcept;
    [[nodiscard]] static float softClip(float x) noexcept {
        constexpr float kKnee = 0.9f;
        const float m = std::fabs(x);
        return m <= kKnee ? x : bentAboveKnee(x, m);
    }

    struct CrossoverTap {
        ovsp_filter_rbj_low_pass lowPass;
        ovsp_filter_rbj_high_pass highPass;
    };

    CrossoverTap taps[2];
    ovsp_pressa::BandSettings bands[3];
    float inputGain = 1.0f, outputGain = 1.0f;
    float lowGain = 1.0f, midGain = 1.0f, highGain = 1.0f;
    ovsp_pressa::QuadBiquad splitLow;  // lanes: above 88.3 Hz L, R; low band L, R
    ovsp_pressa::QuadBiquad splitHigh; // lanes: high band L, R; middle band L, R
    float denormalOffset = 1e-12f;
    ovsp_pressa::GainComputer upperComputer; // high L, high R, middle L, middle R
    ovsp_pressa::GainComputer lowComputer;   // two unused lanes, low L, low R
    ovsp_pressa::WideGainLaw bandFrames[3];  // each band's law, four frames at once
    ovsp_pressa::Lanes upperEnvelope{}, lowEnvelope{};
    ovsp_pressa::GainComputerReadings upperReadings, lowReadings;

private:
    [[nodiscard]] static float bentAboveKnee(float x, float magnitude) noexcept;
    static constexpr int kStretch = ovsp_pressa::Stretch::kFrames;
    void processStretch(float* left, float* right, int frames) noexcept;
    void silentFrame() noexcept;
    // What silence moves on, compared bit for bit to find its cycle.
    struct SilentState {
        ovsp_pressa::QuadBiquad low, high;
        ovsp_pressa::Lanes upper, lower;
        float offset;
    };
    [[nodiscard]] SilentState silentState() const noexcept;
    static constexpr int kLongestCycle = 4096;
    SilentState mark_{};           // a state on silence, to come back to
    int sinceMark_ = 0;            // silent frames since mark_
    std::int64_t cycleFrames_ = 0; // the cycle's length once found
    std::int64_t owedFrames_ = 0;  // frames into the cycle not yet run
    // Runs what passSilence only counted and forgets its marks, before the next block.
    void catchUp() noexcept;
    void setCrossoverRate(float rate) noexcept;
    void configure() noexcept;
};
