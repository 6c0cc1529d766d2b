#pragma once

#include "platform/ovsp/ovsp_reverb_elements.h"
#include "platform/ovsp/ovsp_reverb_lanes.h"

#include <array>

// The reverb's "Ambience" and "Hall" algorithms: feedback delay networks that take one mono
// sample (already band-limited and pre-delayed) and return a left and a right wet sample.
// Audio thread only, through the reverb; setSampleRate runs while the reverb is not processing.
struct ovsp_reverb_networks : ovsp_reverb_elements {
    static constexpr int kMaxBlock = 16; // samples of a processBlock call

    // N delay lines, each followed by a slowly modulated delay and a damping one-pole, mixed
    // back through a Householder matrix (I - 2/N). Lengths scale with `size`; each line's gain
    // gives a 60 dB decay over `decayTime` seconds along its nominal length.
    template <int N> struct FeedbackTank {
        struct Layout {
            std::array<float, N> lengthMs; // nominal line lengths at size 1
            float modDelayMs;              // base delay of the modulated delays
            float modDepth;                // samples
            std::array<float, N> modRateHz;
        };

        explicit FeedbackTank(const Layout& tankLayout);

        void setDecayTime(float seconds) noexcept;
        void setSize(float factor) noexcept;
        void setDamping(int choice) noexcept;
        // How many samples processBlock may take at once: up to kMaxBlock, and no more than the
        // shortest tank line, whose outputs are read before the block's inputs exist.
        [[nodiscard]] int blockLimit() const noexcept;

        const Layout& layout;
        std::array<DelayLine, N> tankLine;
        std::array<ModulatedDiffuser, N> tankMod; // plain modulated delays: coefficient 0
        std::array<Damping, N> damping;
        std::array<float, N> gain{};
        std::array<float, N> feedback{};
        float offset = 1e-12f; // added to the input with alternating sign
        float decayTime = 5.0f;
        float size = 1.25f;
        int dampingChoice = 0;
        float sampleRate = 44100.0f;

    protected:
        void tankSampleRate(float rate) noexcept;
        void clearTank() noexcept;
        // Line, modulated delay and damping for every channel.
        void runLines(const std::array<float, N>& in, std::array<float, N>& out) noexcept;
        // Householder feedback of the damped, scaled outputs h.
        void feedBack(const std::array<float, N>& h) noexcept;
        // The block form of the tank: the lines' outputs, read ahead, then modulated, damped and
        // shaped into h as dampBlock does; from h the feedback of every sample, added to the tank's
        // inputs without feedback and written into the lines. input.template operator()<T>(k, i)
        // gives channel k's inputs from sample i on, as at<T> would read them.
        // `ahead`, when not null, holds the modulated delays' blocks already read ahead.
        template <class Input, class Shape>
        void runTankBlock(Input&& input, float (&h)[N][kMaxBlock], int n,
                          const ModulatedDiffuser::Ahead* ahead, Shape&& shape) noexcept;
        using TankAhead = std::array<ModulatedDiffuser::Ahead, N>;
        [[nodiscard]] bool readTankAhead(TankAhead& ahead, int n) noexcept;
        // Each channel's damping of the block `from` into h, each damped sample then shaped:
        // shape(g, x) takes and returns the samples of channels 4g..4g+3 as vector lanes. A
        // channel's `from` may be its h.
        template <class Shape>
        void dampBlock(const float* const (&from)[N], float (&h)[N][kMaxBlock], int n,
                       Shape&& shape) noexcept;
        // Householder feedback of the block's h added to the inputs of the samples after each,
        // written into the lines.
        template <class Input>
        void feedBackBlock(Input&& input, const float (&h)[N][kMaxBlock], int n) noexcept;
        float nextOffset() noexcept {
            const float o = offset;
            offset = -offset;
            return o;
        }
        // x[i] + nextOffset() for each of n samples into u.
        void addOffsets(const float* x, float* u, int n) noexcept;
        void updateGains() noexcept;
        void updateLineLengths() noexcept;
    };

    // Four channels diffused by up to four Hadamard stages into a four-line tank.
    struct AmbienceTank : FeedbackTank<4> {
        AmbienceTank();

        StereoSample process(float x) noexcept;
        // process() on n <= blockLimit() samples, the same to the bit.
        void processBlock(const float* x, float* left, float* right, int n) noexcept;
        void clear() noexcept;
        void setSampleRate(float rate) noexcept;
        void setSize(float factor) noexcept;
        // 2..4: the stage whose output feeds the tank. All four stages always run, so a later
        // switch finds no stale memory.
        void setStageCount(int stages) noexcept { stageCount = stages; }

        std::array<std::array<DelayLine, 4>, 4> diffusionLine; // [stage][channel]
        std::array<ModulatedDiffuser, 3> diffusionMod;
        std::array<float, 4> lowState{}; // 90 Hz one-pole removing the tank's rumble
        float highPassCoefficient = 0.0f;
        std::array<Diffuser, 4> outputDiffuser; // left first, left second, right first, second
        int stageCount = 4;

    private:
        void setFixedDelays() noexcept;
        void updateLengths() noexcept;
    };

    // Three series all-passes into an eight-line tank.
    struct HallTank : FeedbackTank<8> {
        HallTank();

        StereoSample process(float x) noexcept;
        // process() on n <= blockLimit() samples, the same to the bit.
        void processBlock(const float* x, float* left, float* right, int n) noexcept;
        void clear() noexcept;
        void setSampleRate(float rate) noexcept;
        void setDiffusion(float coefficient) noexcept;

        std::array<Diffuser, 3> inputDiffuser;

    private:
        void setFixedDelays() noexcept;
    };
};
