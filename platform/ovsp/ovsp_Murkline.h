#pragma once

#include "platform/ovsp/ovsp_sample_memory.h"
#include "platform/ovsp/ovsp_sine_table.h"
#include "platform/ovsp/ovsp_stereo_block.h"

#include <array>
#include <cstdint>

// Stereo tape-style delay. Each channel's read head follows its write head at the set time;
// when the time changes, the head speeds up or slows down until the distance is right again,
// bending the pitch like a tape machine. The feedback path runs through a soft saturator, a
// 12 dB/octave lo cut and a 12 dB/octave hi cut whose cutoff falls as the time grows; an LFO
// sweeps both times by up to +-50 ms. Times are 4..2000 ms after modulation.
//
// Audio thread: setParameter, setTempo, reset, process, processStereo. Main thread while not
// processing: construction and setSampleRate, which sizes the lines for 2000 ms.
class ovsp_Murkline : public ovsp_stereo_block<ovsp_Murkline> {
public:
    // setParameter indexes.
    enum Parameter {
        kTimeLeft = 0, // ms, or quarter notes while synced
        kTimeRight,    // ms, or quarter notes while synced
        kTimeDoubling, // > 0.5 doubles both times
        kRegenDb,      // feedback gain
        kLoop,         // > 0.5: sound-on-sound; switching on zeroes the regen gain
        kReverse,      // > 0.5 plays the lines backwards
        kLoCutHz,
        kHiCutHz,    // applied at the next block
        kSaturation, // 0..1
        kLfoRateHz,
        kLfoDepth, // 0..1 of +-50 ms
        kMix,      // 0..1 wet share
        kInputGainDb,
        kOutputGainDb,
        kPingPong,         // > 0.5
        kWidth,            // 0 mono .. 1 full stereo
        kIndependentTimes, // > 0.5; when cleared the right time follows the left
        kSync,             // > 0.5: times are quarter notes at the current tempo
    };

    // One channel's tape line, sized for 2000 ms.
    struct DelayLine {
        explicit DelayLine(float rate);

        // Resizes for 2000 ms at the new rate when the length differs (and only then: the
        // memory never grows on repeated preparation).
        void setSampleRate(float rate) noexcept;
        // Zeroed memory, read head at 0, write head `delaySamples` ahead; the next frame places
        // the read head at the delay of its block.
        void clear() noexcept;
        // Reads at the moving read head, writes the mean of this and the previous input.
        float process(float x) noexcept;
        // The heads of one process() call, the memory left alone.
        void moveHeads() noexcept;
        // Forward, a whole number of samples apart at the delay: each frame steps both by one.
        [[nodiscard]] bool steady() const noexcept;

        // The heads' path through a block of frames, worked out before the samples run.
        struct Plan {
            static constexpr int kMaxFrames = 16;
            int read[kMaxFrames], next[kMaxFrames], write[kMaxFrames];
            float fraction[kMaxFrames];
            float readPos, writePos; // after the block
            float move;              // of the read head in the last frame
        };
        // The paths of two lines' next `n` frames (at most Plan::kMaxFrames) when each write
        // head runs forward at unit speed from a whole sample; false otherwise. The heads move
        // free of the signal, so the frames can then run on the plans in order. The delays
        // must stay as they are for the block.
        [[nodiscard]] static bool planPair(const DelayLine& a, Plan& planA, const DelayLine& b,
                                           Plan& planB, int n) noexcept;
        // planPair for frames of silence: a gliding head's plan leaves the reading indexes and
        // fractions out, the heads alone.
        [[nodiscard]] static bool planHeadsPair(const DelayLine& a, Plan& planA, const DelayLine& b,
                                                Plan& planB, int n) noexcept;
        // process(x) for frame k of a planned block.
        float processPlanned(const Plan& plan, int k, float x) noexcept;
        // The heads where a planned block leaves them.
        void keepPlan(const Plan& plan) noexcept;
        // Whether none of a plan's n frames reads a sample an earlier frame of it writes: then
        // every reading can be had before the block's inputs exist.
        [[nodiscard]] bool readsAhead(const Plan& plan, int n) const noexcept;
        // processPlanned's n outputs, read ahead; the line's output is the last of them.
        void readPlanned(const Plan& plan, float* out, int n) noexcept;
        // processPlanned's writes of the n inputs x, of a plan that reads ahead.
        void writePlanned(const Plan& plan, const float* x, int n) noexcept;

        ovsp_sample_memory buffer;
        float delayMs = 1000.0f;
        int delaySamples;
        int length; // samples
        float readPos = 0.0f;
        float writePos;
        float readSpeed = 1.0f;
        float writeSpeed = 1.0f;
        float lastInput = 0.0f;
        int lastWriteIndex;
        std::uint8_t resync = 1; // place the read head exactly at the next sample
        std::uint8_t reverse = 0;
        std::uint8_t reverseRequested = 0;
        std::uint8_t loop = 0;
        float output = 0.0f;
        float samplesPerMs;
        float lastMove = 1.0f; // of the read head in the last planned frame; a guess for the next

    private:
        // The samples one frame's write head passes: `count` of them from `first`, ending at `to`.
        struct WriteSpan {
            float to;
            int count;
            int first;
        };
        [[nodiscard]] float wrapPosition(float position) const noexcept;
        // Read head speed-up for a head `distance` behind the write head.
        [[nodiscard]] float headRatio(float distance) const noexcept;
        [[nodiscard]] bool plannable() const noexcept;
        // Frame k's heads, moving readHead and writeHead on.
        void planFrame(Plan& plan, float& readHead, float& writeHead, int k) const noexcept;
        // The plan of n frames, one head at a time.
        void planAlone(Plan& plan, int n) const noexcept;
        // The plan of n frames of a steady line: both heads step one whole sample a frame.
        void planSteady(Plan& plan, int n) const noexcept;
        // The plan of n frames of a gliding line whose read head moves as far each frame as in
        // the last planned frame or, failing that, as in frame 0; false, the plan unfinished,
        // when it does not.
        template <bool Readings> [[nodiscard]] bool planGliding(Plan& plan, int n) const noexcept;
        // The plan of n frames whose read head moves by `move` each frame, the delay above 0;
        // false, the plan unfinished, when it does not.
        template <bool Readings>
        [[nodiscard]] bool planMoves(Plan& plan, int n, float move) const noexcept;
        // The plan of n frames, by whichever of the above fits.
        template <bool Readings> void planBlock(Plan& plan, int n) const noexcept;
        [[nodiscard]] int wrapIndex(int index) const noexcept;
        void moveReadHead() noexcept;
        [[nodiscard]] WriteSpan writeSpan() const noexcept;
        void write(float x, int readIndex) noexcept;
        // The one sample a forward unit-speed frame writes: the mean of x and the last input.
        void writeOne(int index, float x, int readIndex) noexcept;
        // One written sample; sound-on-sound adds what the read head found.
        void store(int index, float value, int readIndex) noexcept;
        // The samples at the indexes of a float's or a Float4's lanes, in one access where the
        // indexes follow on.
        template <class T> [[nodiscard]] T loadLanes(const int* index) const noexcept;
        template <class T> void storeLanes(const int* index, T value) noexcept;
    };

    // Second-order Butterworth section (bilinear transform, q = 1 / sqrt 2). A zero or
    // subnormal result is returned as 0; the state keeps it.
    struct ButterworthSection {
        void setSampleRate(float rate) noexcept {
            sampleRate = rate;
            clear();
        }
        void designHighPass(float hz) noexcept;
        void designLowPass(float hz) noexcept;
        float process(float x) noexcept;
        void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

        float cutoff = 1000.0f;
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        float sampleRate = 44100.0f;
    };

    static constexpr int kUpdateFrames = 16;

    ovsp_Murkline();

    void reset() noexcept override;
    void setSampleRate(float newRate) noexcept override;
    void setParameter(int index, float value) noexcept override;
    // Every frame, with a block update (times, LFO modulation, filters) every kUpdateFrames
    // frames counted across calls, so the result does not depend on how the frames are split.
    void processStereo(const float* inL, const float* inR, float* outL, float* outR,
                       int frames) noexcept;
    // Host tempo in BPM; values that are not above 0 are ignored.
    void setTempo(double bpm) noexcept;
    // Moves the LFO, the block updates and the heads on by `frames` frames of silence, as
    // processing them would; the memory keeps what it holds.
    void passSilence(std::int64_t frames) noexcept;

    DelayLine lineLeft, lineRight;
    ButterworthSection highPassLeft, highPassRight, lowPassLeft, lowPassRight;
    float lfoRate = 0.0f;  // Hz
    float lfoPhase = 0.0f; // 0..1
    float lfoIncrement = 0.0f;
    const std::array<float, kOvspSineSize>& sineTable;
    float rate = 44100.0f;
    float feedbackLeft = 0.0f, feedbackRight = 0.0f; // last filtered line outputs
    float timeLeft = 500.0f, timeRight = 500.0f;     // ms, or quarter notes when synced
    float timeMultiplier = 1.0f;
    float regenGain = 0.0f;
    float loCutHz = 100.0f;
    float hiCutHz = 8000.0f;
    float saturation = 0.0f;
    float lfoDepth = 0.0f;
    float mix = 0.5f;
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    std::uint8_t pingPong = 0;
    float width = 1.0f;
    std::uint8_t independentTimes = 0;
    std::uint8_t sync = 0;
    float dryGain = 0.75f, wetGain = 0.75f;
    float widthDirect = 1.0f, widthCross = 0.0f;
    float lfoValue = 0.0f; // last LFO value times depth
    float lfoRaw = 0.0f;
    double tempo = 120.0; // BPM
    float msPerBeat = 500.0f;
    float lastTimeLeft = 0.0f, lastTimeRight = 0.0f; // unmodulated times last applied
    int updateCountdown = 0;                         // frames until the next block update

private:
    // Feedback shaping constants of one block.
    struct Saturator {
        float limit, gain;
    };

    // The block update: the times, then the hi cuts for them.
    void updateBlock() noexcept;
    void updateTimes() noexcept;
    void updateHiCuts() noexcept;
    // The heads of n frames of silence within one block update (n at most kUpdateFrames).
    void passHeads(int n) noexcept;
    // The LFO's phase one frame on, wrapped into 0..1.
    void stepLfo() noexcept;
    // lfoRaw and lfoValue at the current phase.
    void readLfo() noexcept;
    // Frames within one block update.
    void runFrames(const float* inL, const float* inR, float* outL, float* outR, int n,
                   const Saturator& sat) noexcept;
    // runFrames on planned heads that read ahead: each stage runs over the whole block.
    void runAhead(const DelayLine::Plan& left, const DelayLine::Plan& right, const float* inL,
                  const float* inR, float* outL, float* outR, int n, const Saturator& sat) noexcept;
    // The lo and hi cuts on n line outputs of each side, into the feedback the frames leave.
    void filterFeedback(float* left, float* right, int n) noexcept;
    // The saturated line inputs of n frames from the input and the filtered feedback, which
    // then stands at the block's last frame.
    void lineInputs(const float* inL, const float* inR, const float* fedLeft, const float* fedRight,
                    float* toLeft, float* toRight, int n, const Saturator& sat) noexcept;
    // One frame of both lines, their feedback and the output mix; lineStep(line, x) runs a line.
    template <class LineStep>
    void frame(float inLeft, float inRight, float& outLeft, float& outRight, const Saturator& sat,
               LineStep&& lineStep) noexcept;
    void applyTime(DelayLine& line, float ms, float unmodulated, float& lastUnmodulated) noexcept;
    [[nodiscard]] float hiCutFor(float ms) const noexcept;
    // The dry input and the filtered feedback mixed and spread for the output.
    void mixOutput(float inLeft, float inRight, float fedLeft, float fedRight, float& outLeft,
                   float& outRight) const noexcept;
    [[nodiscard]] float feedbackTerm(float feedback, const Saturator& s) const noexcept;
    void updateMixGains() noexcept;
};
