#pragma once

#include "core/MeterSource.h"
#include "core/ParameterRig.h"
#include "engine/ProcessorEffect.h"
#include "platform/clap/abi.h"

#include <array>
#include <cstdint>

namespace zorvalinth::dsp {

// Follows one parameter's effective value (value, host modulation, gesture override and routed
// offset, clamped) between sub-blocks, so a processor only hears about real changes.
struct ParamWatch {
    static constexpr double kUnset = -1e30;

    // True, keeping the new value in `last`, when the effective value differs from the last one
    // seen (a NaN always differs). Always false for a parameter that does not exist.
    [[nodiscard]] bool changed() noexcept;
    // Whether changed() would report a change now; keeps nothing.
    [[nodiscard]] bool differs() const noexcept;
    void unset() noexcept { last = kUnset; }

    const ParameterState* state = nullptr;
    double last = kUnset;
    uint32_t* changes = nullptr; // counted up by every change seen, when set
};

// The six effects in series on the rendered stereo signal, in the order stored in the rig.
// Slot numbers (also the effect numbers of the order and of param::effectBypass(slot)):
// 0 compressor, 1 delay, 2 reverb, 3 modulation effect, 4 distortion, 5 phaser.
//
// Threads: construction and prepare on the main thread while the plug-in does not process;
// everything else on the audio thread, without locks or allocation. Per sub-block the plug-in
// calls updateParameters, then process.
//
// Rest: once its input is digital silence and every effect has rung out (quiet in and out for
// longer than a sound can hide inside it, with settings that stood still meanwhile), the chain
// stops running its effects and passes the silence on, moving on only what runs free of the
// signal in them (sweeps, LFOs, fades) as processing would have. Any input, a settings change
// that sets off what a rest would skip (a glide, a rebuild) or a new order wakes it, so what it
// plays then is what it would have played without the rest. The compressor's settings set off
// nothing, nor do a few of the others' (the delay's width, the modulation effect's sweeps, the
// shift): the chain takes them resting, however often a modulator moves them.
class EffectChain {
public:
    static constexpr int kSlotCount = 6;
    static constexpr int kWatchCount = 73;

    explicit EffectChain(ParameterRig& parameterRig);
    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;

    // The meters that process() writes the compressor's band gains and the phaser's sweep
    // positions to; null (the start) writes none.
    void setMeters(MeterSource* meterSource) noexcept { meters = meterSource; }
    // Sizes the dry buffers for `maxFrames`, sets the 20 ms fades, prepares every processor and
    // resets the chain. Main thread.
    void prepare(double sampleRate, int maxFrames);
    // Sends the parameters whose effective value changed to the effects; reads none while the
    // rig's write counter stands still.
    void updateParameters() noexcept;
    // Runs the effects in the rig's order, in place, then writes the effect meters. Longer
    // buffers than prepared for are processed in pieces. A new order is taken behind a short dip
    // of the output (2.5 ms down in the old order, 2.5 ms up in the new one): switching the
    // signal path at once would click.
    void process(float* left, float* right, int frames) noexcept;
    // Sends every parameter value anew and puts every fade at once on the end value the
    // parameters ask for, processors cleared (activation, patch load, host reset).
    void reset() noexcept;
    // The next updateParameters sends every value again.
    void invalidateParameters() noexcept;
    // An effect is switched in and the chain is not resting.
    [[nodiscard]] bool anyActive() const noexcept;
    [[nodiscard]] bool resting() const noexcept { return resting_; }
    // Gives the delay the host tempo when the transport carries one; null is allowed.
    void setTransport(const clap_event_transport_t* transport) noexcept;

    ParameterRig& rig;
    MeterSource* meters = nullptr;
    PressaEffect pressa;
    MurklineEffect murkline;
    HalvaneEffect halvane;
    MeshtideEffect meshtide;
    GrindelEffect grindel;
    SwirlaneEffect swirlane;
    std::array<Effect*, kSlotCount> effects; // by slot
    std::array<ParamWatch, kWatchCount> watches;
    std::array<ParamWatch, kSlotCount> bypassWatches;
    std::array<ParamWatch, kSlotCount> mixWatches;

private:
    // Sends the changed settings of the effect in `slot`.
    void updateSlot(int slot) noexcept;
    void updateCompressor() noexcept;
    void updateDelay() noexcept;
    void updateReverb() noexcept;
    void updateModulation() noexcept;
    void updateDistortion() noexcept;
    void updatePhaser() noexcept;
    // The effects over frames that do not change whether the chain rests.
    void runPieces(float* left, float* right, int frames) noexcept;
    void runInOrder(float* left, float* right, int frames) noexcept;
    void noteInput(const float* left, const float* right, int frames) noexcept;
    [[nodiscard]] int framesUntilRest() const noexcept;
    // Moves the order gain towards `target` (0 or 1) sample by sample, scaling the output.
    void rampOrderGain(float* left, float* right, int frames, float target) noexcept;
    void writeMeters() noexcept;
    // Whether a resting chain has a change to hand over now: a fade or a setting moved that its
    // effect cannot take later.
    [[nodiscard]] bool changeComing() const noexcept;
    // Whether the effect the watch belongs to reads it in its present mode.
    [[nodiscard]] bool readsNow(int watch) const noexcept;
    void catchUp() noexcept;
    void endRest() noexcept;

    int maxFrames_ = 0;
    uint64_t writesSeen_ = 0; // the rig's write count at the last read
    bool stale_ = true;       // the next updateParameters reads whatever the counter says
    uint32_t appliedOrder_ = ParameterRig::kDefaultEffectOrder; // packed, as the rig keeps it
    float orderGain_ = 1.0f;
    float orderStep_ = 1.0f; // per sample
    bool resting_ = false;
    static constexpr int kNeverQuiet = 1 << 30; // where the quiet counts stop, past every hold
    int silentInputFrames_ = 0;                 // the input's run of digital silence so far
    uint32_t changes_ = 0;                      // parameter changes seen, for updateParameters
    // Frames of silence passed on while resting that the effects have not caught up on yet; they
    // catch up when the rest ends, and every kRestStride frames so that no catch-up runs long.
    static constexpr int kRestStride = 4096;
    int restFrames_ = 0;
};

} // namespace zorvalinth::dsp
