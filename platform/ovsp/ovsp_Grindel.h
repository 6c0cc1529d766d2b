#pragma once

#include "platform/ovsp/ovsp_block.h"
#include "platform/ovsp/ovsp_distort.h"
#include "platform/ovsp/ovsp_filter_dc_blocker.h"
#include "platform/ovsp/ovsp_filter_rbj.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_sine_table.h"

#include <array>
#include <cstdint>

// Single-channel distortion with the algorithms of ovsp_grindel_vocabulary.h, of up to three
// knobs each, an input and an output gain and a wet share; a stereo owner runs two of them
// through processPair.
// Setting the algorithm recomputes nothing: the owner sends the three knobs after it.
// Every state lives in the object (the noise generator included), so instances never interact.
class ovsp_Grindel final : public ovsp_block {
public:
    using Algorithm = ovsp_grindel::Algorithm;
    using enum ovsp_grindel::Algorithm;
    using enum ovsp_grindel::Parameter;
    static constexpr int kAlgorithmCount = ovsp_grindel::kAlgorithmCount;

    ovsp_Grindel();

    void reset() noexcept override;
    void setSampleRate(float rate) noexcept override;
    // Indexes and units as ovsp_grindel::Parameter names them; other indexes are ignored.
    void setParameter(int index, float value) noexcept override;
    float process(float in) noexcept override;
    // Runs left on the left channel and right on the right, as process would frame by frame; the
    // pair draws its noise from the left processor's generator in turn, so the two channels get
    // different noise. Each channel may run in place.
    static void processPair(ovsp_Grindel& left, ovsp_Grindel& right, const float* inL,
                            const float* inR, float* outL, float* outR, int frames) noexcept;
    // Moves the pair's free-running parts (sample-and-hold, error and ring-modulator clocks, the
    // noise generator and its filter, the recording played back) and the DC blockers settling
    // on silence on by `frames` frames of silence, as processPair would.
    static void passSilence(ovsp_Grindel& left, ovsp_Grindel& right, std::int64_t frames) noexcept;

    // Upper-case names as the editor shows them; "-" outside the ranges.
    [[nodiscard]] static const char* modeName(int algorithm) noexcept;
    [[nodiscard]] static const char* knobName(int algorithm, int knob) noexcept;

    int algorithm = kThru;
    float knob1 = 0.0f, knob2 = 0.0f, knob3 = 0.0f;
    float inGain = 1.0f, outGain = 1.0f, wet = 1.0f;

    float fuzzAmount = 0.0f;
    float fuzzLevel = 1.0f;
    ovsp_filter_dc_blocker fuzzBlocker;

    ovsp_distort_parabolic saturator;
    ovsp_distort_cubic_sigmoid sigmoid;

    float clipGain = 1.0f, clipLow = -0.9f, clipHigh = 0.9f;

    double warpFrequency = 6.283185307179586; // radians per unit of input

    int degradeShift = 0; // low bits cleared of a 23-bit fraction
    int errorBits = 0;
    int errorCountdown = 1;
    int errorPeriod = 100;
    float holdStep = 1.0f; // sample-and-hold rate as a fraction of the sample rate
    float holdPhase = 0.0f;
    float heldSample = 0.0f;

    float ringFrequency = 0.0f; // Hz
    float ringPhase = 0.0f;     // 0..512
    float ringIncrement = 0.0f;
    const std::array<float, 512>& sineTable; // the library's shared sine cycle
    float rate = 44100.0f;
    float ringAmount = 0.0f, ringShape = 1.0f;

    ovsp_filter_rbj_band_pass_gain_comp noiseFilter;
    float noiseAmount = 0.0f;
    std::uint32_t noiseState = 1337; // multiplicative congruential generator (16807)

    ovsp_filter_dc_blocker octaverBlocker;
    float octaverDry = 0.0f, octaverDown = 0.0f, octaverUp = 0.0f;
    bool flip = true;
    float lastInput = 0.0f;

    float wavyAmount = 0.0f;
    float wavyFrequency = 0.0f; // radians per unit of input

    ovsp_filter_dc_blocker rectifyBlocker;
    float rectifySlope = 1.0f, rectifyRound = 0.0f;

    float tubeArc = 2.4142135f, tubeKnee = 0.0f, tubeCeiling = 1.0f, tubeRadius = 3.4142135f;
    float tubeDrive = 1.0f, tubeWet = 0.0f, tubeDry = 1.0f;
    float tubeRest = 0.0f; // the wet curve's output for silence, subtracted
    // After the wet curve, as a coupling capacitor after a tube stage: the asymmetric curve
    // turns every sound into an offset as well, which would step in and out with each note.
    ovsp_filter_dc_coupling tubeCoupling{1e-10f}; // -200 dB
    static constexpr float kTubeCouplingHz = 5.0f;

    static constexpr int kRageLength = 5000;
    std::array<float, kRageLength> rageBuffer{};
    float rageThreshold = 0.0f, rageDecay = 0.0f, rageGain = 1.0f, rageLevel = 0.4f;
    int rageWrite = 0, rageRead = 0;

private:
    // Recomputes the current algorithm's settings from the knobs.
    void applyKnobs() noexcept;
    [[nodiscard]] float sample(float x, std::uint32_t& noise) noexcept;
    // One channel over a block, as process frame by frame; not for the noise, which a pair shares.
    void processChannel(const float* in, float* out, int frames) noexcept;
    // out = curve(in * inGain) * outGain, mixed with the dry input by the wet share; a curve that
    // takes ovsp_distort_lanes runs four frames at a time.
    template <class Shape>
    void mixBlock(const float* in, float* out, int frames, Shape curve) noexcept;
    [[nodiscard]] float shape(float u, std::uint32_t& noise) noexcept;
    [[nodiscard]] float fuzz(float u) noexcept;
    [[nodiscard]] float fuzzCurve(float u) const noexcept; // before the DC blocker
    static void fuzzPair(ovsp_Grindel& left, ovsp_Grindel& right, const float* inL,
                         const float* inR, float* outL, float* outR, int frames) noexcept;
    [[nodiscard]] float degrade(float u) noexcept;
    [[nodiscard]] float ringmod(float u) noexcept;
    [[nodiscard]] float octaver(float u) noexcept;
    [[nodiscard]] float rectify(float u) noexcept;
    [[nodiscard]] float tubeCurve(float v) const noexcept; // the wet share for a driven input
    [[nodiscard]] float tubeClip(float u) noexcept;
    [[nodiscard]] float nerdRage(float u) noexcept;
    // What silence moves in the algorithms without a clock: the DC blockers (and the octaver's
    // last input) settling on the curve's value at 0.
    [[nodiscard]] std::array<float, 10> settling() const noexcept;
    // Frames of silence through those until they stand still.
    void settleOnSilence(std::int64_t frames) noexcept;
    // Frames of silence through the recording's backward playback.
    void passRage(std::int64_t frames) noexcept;
    // Frames of silence through the degrader's clocks.
    void passDegrade(std::int64_t frames) noexcept;

    const float* fuzzTable_;
};
