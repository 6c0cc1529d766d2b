#pragma once

#include "platform/ovsp/ovsp_halvane_vocabulary.h"
#include "platform/ovsp/ovsp_reverb_networks.h"
#include "platform/ovsp/ovsp_stereo_block.h"

#include <array>
#include <cstdint>

// Stereo reverb with the three algorithms of ovsp_halvane_vocabulary.h: "Plate" (a
// figure-of-eight tank of diffusers and tapped delays), "Ambience" and "Hall" (feedback delay
// networks). The input is summed to mono, band-limited, pre-delayed and run through the selected
// algorithm; contour shelves shape the wet signal and smoothed gains mix it with the dry input.
//
// Audio thread: setParameter, reset, process, processStereo. Main thread while not processing:
// construction and setSampleRate (which may allocate). A change of algorithm takes effect at
// the start of the next block, which clears only the newly selected algorithm.
class ovsp_Halvane : public ovsp_stereo_block<ovsp_Halvane> {
public:
    using Diffuser = ovsp_reverb_elements::Diffuser;
    using ModulatedDiffuser = ovsp_reverb_elements::ModulatedDiffuser;
    using DelayLine = ovsp_reverb_elements::DelayLine;
    using TappedLine = ovsp_reverb_elements::TappedLine;
    using InputLowPass = ovsp_reverb_elements::InputLowPass;
    using ContourShelf = ovsp_reverb_elements::ContourShelf;
    using GainRamp = ovsp_reverb_elements::GainRamp;
    using Damping = ovsp_reverb_elements::Damping;
    using StereoSample = ovsp_reverb_elements::StereoSample;
    using AmbienceTank = ovsp_reverb_networks::AmbienceTank;
    using HallTank = ovsp_reverb_networks::HallTank;

    using enum ovsp_halvane::Algorithm;
    using enum ovsp_halvane::Parameter; // the setParameter indexes
    static constexpr int kAlgorithmCount = ovsp_halvane::kAlgorithmCount;

    ovsp_Halvane();

    void reset() noexcept override;
    void setSampleRate(float rate) noexcept override;
    void setParameter(int index, float value) noexcept override;
    void processStereo(const float* inL, const float* inR, float* outL, float* outR,
                       int frames) noexcept;
    // Moves the selected algorithm's modulated delays and the gains on by `frames` frames of
    // silence, as processing them would.
    void passSilence(std::int64_t frames) noexcept;

    // The algorithm's name; an empty string for any other number.
    [[nodiscard]] static const char* modeName(int mode) noexcept;

    std::array<Diffuser, 4> inputDiffuser;
    std::array<ModulatedDiffuser, 2> tankAllpass; // left, right
    std::array<Diffuser, 2> decayDiffuser;        // left, right
    std::array<Damping, 2> damping;               // left, right
    std::array<TappedLine, 4> tankDelay;          // left-1, left-2, right-1, right-2
    DelayLine preDelay;
    GainRamp dryGain, wetGain, inputGain;
    std::array<InputLowPass, 2> inputFilter; // the second runs first
    std::array<ContourShelf, 2> lowContour;  // left, right
    std::array<ContourShelf, 2> highContour; // left, right
    float feedbackIntoLeft = 0.0f;           // plate cross-feedback between blocks
    float feedbackIntoRight = 0.0f;
    float plateOffset = 1e-12f; // sign alternates every sample
    AmbienceTank ambience;
    HallTank hall;
    float plateDecay = 0.0f;
    float dryLevel = 0.0f, wetLevel = 0.0f; // mix levels before muting
    float inputLevel = 1.0f;                // linear
    float mix = 1.0f;
    bool inputMuted = false, wetMuted = false;
    int mode = kPlate;
    bool clearPending = false;

private:
    // Frames of one block through the input stage, a network or the plate, and the output.
    static constexpr int kBlock = ovsp_reverb_networks::kMaxBlock;
    // Choice values round to the nearest whole number and are limited to 0..count - 1.
    [[nodiscard]] static int choiceOf(float value, int count = ovsp_halvane::kChoiceCount) noexcept;
    void setPlateScale(float size) noexcept;
    void updateRampTargets() noexcept;
    void clearPlate() noexcept;
    void clearContours() noexcept;
    // Taps of one plate half: first tank delay, decay diffuser, second tank delay.
    struct PlateTaps {
        float first[3];
        Diffuser::Tapped decay;
        float second[3];
    };
    float plateHalf(int side, float in, PlateTaps& taps) noexcept;
    StereoSample plateSample(float u, float& feedbackLeft, float& feedbackRight) noexcept;
    StereoSample contoured(StereoSample wet) noexcept;
    template <class Algorithm>
    void runFrames(const float* inL, const float* inR, float* outL, float* outR, int frames,
                   Algorithm&& algorithm) noexcept;
    // runFrames with a network's block form, in blocks as long as the network allows.
    template <class Tank>
    void runTankBlocks(Tank& tank, const float* inL, const float* inR, float* outL, float* outR,
                       int frames) noexcept;
    // runFrames with the plate's block form; the cross-feedback is carried in toLeft, toRight.
    void runPlateBlocks(const float* inL, const float* inR, float* outL, float* outR, int frames,
                        float& toLeft, float& toRight) noexcept;
    // plateSample on each of n <= plateBlockLimit() samples.
    void plateBlock(const float* x, float* left, float* right, int n, float& toLeft,
                    float& toRight) noexcept;
    [[nodiscard]] int plateBlockLimit() const noexcept;
    // The plate's recursions on n frames: the contour shelves on each side's tank input `in`,
    // the damping of each side's first line readings times the decay into `decay`, and, with
    // `ahead` (both all-passes' sweeps), the all-passes' interpolation into its delayed samples.
    void plateRecursions(float (&in)[2][kBlock], ModulatedDiffuser::Ahead* ahead,
                         const float* fromLeft, const float* fromRight, float (&decay)[2][kBlock],
                         int n) noexcept;
    // The input stage (gain, low passes, pre-delay) of n frames into x, with each frame's gain.
    void inputBlock(const float* inL, const float* inR, float* x, float* gain, int n) noexcept;
    // The input's low passes on n samples in place.
    void lowPasses(float* x, int n) noexcept;
    // The contour shelves on n frames of each side (a network's wet signal, the plate's input).
    void contourBlock(float* wetLeft, float* wetRight, int n) noexcept;
    // The dry and wet gains of n frames.
    void outputBlock(const float* inL, const float* inR, const float* gain, const float* wetLeft,
                     const float* wetRight, float* outL, float* outR, int n) noexcept;
};
