#pragma once

#include <cstdint>
#include <vector>

namespace zorvalinth::dsp {

// One slot of the effect chain: a DSP processor with a dry copy, a smoothed bypass fade and a
// smoothed wet/dry mix around it. The chain prepares it on the main thread while not processing;
// run, process and reset run on the audio thread.
class Effect {
public:
    // Samples at or below this magnitude (-120 dBFS) count as silence when the chain decides
    // whether an effect has rung out; the processors' anti-denormal offsets stay far below it.
    static constexpr float kQuiet = 1e-6f;

    Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    virtual ~Effect() = default;

    // Turns the buffers into the wet signal, in place.
    virtual void process(float* left, float* right, int frames) noexcept = 0;
    // Sample rate and the processor's fixed settings. Main thread; may allocate.
    virtual void prepare(double sampleRate) = 0;
    // Clears the processor's signal state.
    virtual void reset() noexcept = 0;
    // The longest a sound can stay inside the prepared processor, in frames, without any of it
    // reaching the output: after that many quiet frames in and out, nothing is left to ring.
    [[nodiscard]] virtual int ringOutFrames() const noexcept = 0;
    // Moves what runs free of the signal (LFOs, sweeps, glides, control clocks) on by `frames`
    // frames of silence exactly as processing them would; the signal state stays.
    virtual void passSilence(std::int64_t /*frames*/) noexcept {}
    // A new setting sets nothing off that a rest would skip (no glide, no rebuild, no cleared
    // memory) and brings no sound out of silence: the processor takes it while the chain rests,
    // as a modulator moves it, and stays rung out.
    [[nodiscard]] virtual bool restsThroughSettings() const noexcept { return false; }
    // Resting, silence runs through the processor the same whatever its settings: they can wait
    // until the chain wakes.
    [[nodiscard]] virtual bool settingsCanWait() const noexcept { return false; }

    // Bypass and mix around process(); at most dryLeft.size() frames. A bypassed effect whose
    // fade has finished is cleared and then skipped: it costs nothing until switched back in.
    void run(float* left, float* right, int frames) noexcept;
    // What run would have done to the state over `frames` frames of silence: the processor's
    // free-running parts and the fades move on, and a bypassed effect settles where it would.
    void rest(std::int64_t frames) noexcept;
    // Cleared state: nothing left to ring out.
    void markRungOut() noexcept { quietFrames = holdFrames; }
    // Settled, or quiet in and out for longer than a sound can hide inside.
    [[nodiscard]] bool rungOut() const noexcept { return settled || quietFrames >= holdFrames; }

    std::vector<float> dryLeft, dryRight; // this sub-block's input
    float bypassCoef = 1.0f;              // one-pole coefficients of the fades
    float bypassGain = 0.0f;              // 1 fully in, 0 fully out
    float mixCoef = 1.0f;
    float mix = 0.0f; // wet share
    float mixTarget = 1.0f;
    bool bypassed = false;
    bool settled = false; // bypassed and faded out: not run at all
    int holdFrames = 0;   // ringOutFrames at the prepared rate
    int quietFrames = 0;  // frames in a row with input and wet output at or below kQuiet

private:
    // One more step of the bypass and mix fades towards `target` leaves both where they are
    // (to the bit), so they stay there for the whole sub-block.
    [[nodiscard]] bool fadesStill(float target) const noexcept;
};

} // namespace zorvalinth::dsp
