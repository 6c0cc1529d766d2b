#pragma once

#include "core/EngineRoutes.h"
#include "core/EngineTargets.h"
#include "core/MidiValues.h"
#include "core/ModSource.h"
#include "core/Operators.h"
#include "engine/FunctionGenerator.h"
#include "engine/Lfo.h"
#include "engine/Memo.h"
#include "engine/StepSequencer.h"
#include "engine/TableTuning.h"

#include <cstdint>
#include <vector>

struct clap_event_transport;
struct clap_event_param_mod;

namespace zorvalinth {
class ParameterRig;
struct ParameterState;
struct RoutingSnapshot;
struct GenericRoutes;
} // namespace zorvalinth

namespace zorvalinth::dsp {

class ExternalTuning;
class VoiceEngine;
struct VoiceParams;

// The control-rate half of the synthesizer: once per sub-block of at most 16 frames, right before
// VoiceEngine::render, turns the live parameters, macros, global modulators, MIDI controller
// state, transport and tuning into the engine's VoiceParams.
//
// The parameters are read again only when something they feed may have moved: the rig's write
// counter, the routing snapshot, the MIDI controllers or the tempo. In between, a step runs what
// time moves (the global modulators, pressure, smoothers until they reach their targets) on the
// settings of the last read; the VoiceParams it leaves alone already hold the same values.
//
// Threads: construction and setControlRate on the main thread while not processing; everything
// else on the audio thread, without allocation or locks.
class EngineController {
public:
    EngineController(ParameterRig& rig, VoiceEngine& engine);
    EngineController(const EngineController&) = delete;
    EngineController& operator=(const EngineController&) = delete;

    // Control rate in updates per second (sample rate / 16); restarts the global function
    // generators and sequencer and sets the smoothers' coefficients.
    void setControlRate(double rate);
    // Marks the operator-frequency cache stale and snaps every smoother at the next update.
    void reset() noexcept;
    // One control step: with frames > 0 (a control period) the global modulators and the
    // smoothers advance by one step; with 0 everything is recomputed from the inputs without
    // advancing. blockStart is true for the first step of a process call.
    void updateBlock(int frames, bool blockStart) noexcept;

    // The oversampling factor the parameters ask for: 1, 2, 4 or 8.
    [[nodiscard]] int oversamplingFactor() const noexcept;
    [[nodiscard]] bool mpeEnabled() const noexcept;

    // MIDI controller state; values are clamped to their ranges.
    void setControlChange(int cc, double value) noexcept;
    void setModWheel(double value) noexcept;
    void setPitchBend(double value) noexcept;
    void setChannelPressure(double value) noexcept;
    void setSlide(double value) noexcept;

    // The host transport, or null when the host gives none.
    void setTransport(const clap_event_transport* transport) noexcept;
    // Moves the song position on by rendered frames while the transport plays (every sub-block,
    // so that it is right at every frame wherever the host's blocks end).
    void advanceTransport(int frames) noexcept;
    // A per-note CLAP parameter-modulation event; only engine targets are applied.
    void applyNoteModulation(const clap_event_param_mod& event) noexcept;

    // The global value of a modulation source (0 for per-voice-only sources).
    [[nodiscard]] float sourceValue(ModSource source) const noexcept;

    // The tuning master's source; set once by the plug-in after construction.
    void setMtsTuning(ExternalTuning* tuning) noexcept { mtsTuning_ = tuning; }

    [[nodiscard]] double pitchBend() const noexcept { return bend_; }
    [[nodiscard]] int sequencerStep() const noexcept { return globalSeq_.step; }

    // Transport as last received (and advanced while playing).
    [[nodiscard]] double tempo() const noexcept { return tempo_; }
    [[nodiscard]] double songPosition() const noexcept { return songPosition_; }
    [[nodiscard]] double barStart() const noexcept { return barStart_; }
    [[nodiscard]] double beatsPerBar() const noexcept { return beatsPerBar_; }
    [[nodiscard]] bool hasTempo() const noexcept { return hasTempo_; }
    [[nodiscard]] bool hasBeats() const noexcept { return hasBeats_; }
    [[nodiscard]] bool playing() const noexcept { return playing_; }

private:
    using State = const ParameterState*;
    static constexpr int kMaxModulated = 64;

    // One-pole lag run once per control step; a 15 ms time constant at the control rate.
    struct Smoother {
        float coefficient = 1.0f;
        float state = 0.0f;
    };
#define ZV_LEVEL_SMOOTHER(field, name, number, id, scale, initial) name,
    enum SmootherIndex {
        OpLevel = 0, // 4
        OpWarp = 4,  // 4
        Detune = 8,
        Master,
        PreFx,
        Env1Level,
        Env2Level,
        ZV_LEVEL_TARGETS(ZV_LEVEL_SMOOTHER) kSmootherCount
    };
#undef ZV_LEVEL_SMOOTHER
    struct EnvelopeParams {
        State attack, decay, sustain, release, attackCurve, fallCurve, level;
    };
    struct LfoParams {
        State rate, sync, division, shape, skew, warp, phase, retrigger, level, delay;
    };
    struct FunctionParams {
        State rise, fall, response, cycle, mode, level;
    };
    struct OperatorParams {
        State ratio, level, warp, mode, free, fixed, pitch;
    };
    struct CachedExp {
        double input = -1.0;
        double rate = -1.0;
        double result = 0.0;
    };

    // The reads of a step, by the parameters they take in: a generic route onto a parameter
    // read here calls for its group's reads at every step, and only for those.
    enum ReadGroup : unsigned {
        kPressureRead = 1u << 0,
        kLfoRead = 1u << 1,
        kAlgorithmRead = 1u << 2,
        kSequencerRead = 1u << 3,
        kFunctionRead = 1u << 4,
        kFreeRunningRead = 1u << 5, // which function generators run free
        kMacroRead = 1u << 6,
        kOperatorRead = 1u << 7,  // levels and warps
        kFrequencyRead = 1u << 8, // ratios, modes, free and fixed frequencies, pitches
        kContinuousRead = 1u << 9,
        kDiscreteRead = 1u << 10,
        kTuningRead = 1u << 11,
        kEnvelopeRead = 1u << 12,
        kEveryRead = (1u << 13) - 1,
        kSmoothedReads = kOperatorRead | kContinuousRead | kEnvelopeRead,
    };
    struct ReadState {
        State state;
        unsigned groups; // the reads that take it in
    };

    void lookUpParameters();
    // Sorts the read states by address, one entry per parameter.
    void mergeReadStates();
    // The settings read from the parameters, each followed by what runs every step on them.
    // The parameter store's exchanges (routing snapshot, custom graph, tuning table).
    void copyRoutes() noexcept;
    // The read groups of the parameters read here that generic routes move.
    [[nodiscard]] unsigned groupsMovedBy(const GenericRoutes& routes) const noexcept;
    // Bit k: a route reads global LFO k (voice routes and generic ones alike).
    [[nodiscard]] static unsigned lfosReadBy(const EngineRoutes& routes) noexcept;
    [[nodiscard]] int genericRouteCount() const noexcept;
    [[nodiscard]] std::uint16_t customRoutingWord() const noexcept;
    void readTuningExchange() noexcept;
    void readPressure() noexcept;
    void runPressure() noexcept;
    [[nodiscard]] double controlPeriod(int frames) const noexcept;
    void readLfos(int frames) noexcept;
    void runLfos(int frames) noexcept;
    // Adds the value of every row that feeds engine target first + i (i < n) from a source of
    // the global modulators' inputs to sums[i]; macroSums[i] gets the macro rows' share alone.
    void sumGlobalInputs(int first, int n, float* sums, float* macroSums) const noexcept;
    void readSequencer() noexcept;
    void runSequencer(int frames) noexcept;
    void readFunctions() noexcept;
    void runFunctions(int frames) noexcept;
    void updateFreeRunning() noexcept;
    void sumMacros() noexcept;
    [[nodiscard]] float rowValue(std::uint8_t source) const noexcept;
    void updateDisplayOffsets() noexcept;
    void updateGenericTargets() noexcept;
    void readOperators() noexcept;
    void readContinuous() noexcept;
    void updateDiscrete() noexcept;
    void readTuning() noexcept;
    void selectTuning() noexcept;
    void readEnvelopes() noexcept;
    // Moves every smoother one step towards its target and writes what follows from them.
    void runSmoothers() noexcept;
    // The targets differ, bit for bit, from those of the last runSmoothers.
    [[nodiscard]] bool smootherTargetsMoved() const noexcept;
    [[nodiscard]] float smooth(int smoother) noexcept;
    void updateFrequencies(bool reread) noexcept;
    [[nodiscard]] std::uint16_t routingWord() const noexcept;
    [[nodiscard]] bool modulatorIsGlobal(std::uint8_t source) const noexcept;
    // Base value / 100 plus the macro sum of an engine target, clamped to 0..1: a smoother's
    // target.
    [[nodiscard]] float percent(State s, double fallback, int target) const noexcept;
    // The same for a row of ZV_LEVEL_TARGETS; scale 0: the knob's position is the base value.
    [[nodiscard]] float levelTarget(int target, float scale, float initial) const noexcept;

    ParameterRig& rig_;
    VoiceEngine& engine_;
    VoiceParams& params_;

    OperatorParams op_[kOperatorCount]{};
    State algorithm_, tune_, detune_, range_, foldMode_, subType_, noiseType_, filterType_;
    State master_, oversampling_, voiceMode_, portamento_, mpe_, mts_, retune_, bendOverride_;
    State bendRange_, aftertouchSmoothing_, aftertouchAttack_, aftertouchDecay_, outputStage_;
    State velocity_, lpgResponse_, preFx_;
    ParameterState* engineTargets_[target::kCount]{}; // their routedOffset shows routed modulation
    ParameterState* modulated_[kMaxModulated]{};
    // A tapered generic target's knob position at its plain value, by slot of modulated_: the
    // value moves far less often than the routes' sum, and the position costs logarithms.
    struct PositionInputs {
        const ParameterState* state;
        double plain;
    };
    Memo<PositionInputs, double> positionMemo_[kMaxModulated];
    int modulatedCount_ = 0;
    std::vector<ReadState> readStates_; // every parameter above, once, in address order
    EnvelopeParams env_[2]{};
    LfoParams lfo_[2]{};
    FunctionParams fn_[2]{};
    State seqRate_, seqSync_, seqDivision_, seqLength_, seqDirection_, seqGate_, seqSlew_;
    State seqLevel_, seqMode_;
    State stepValues_[kSequencerSteps]{};
    State stepGates_[kSequencerSteps]{};
    State macros_[8]{};
    State ccNumbers_[5]{};

    LfoState globalLfo_[2];
    FunctionGenerator globalFn_[2];
    StepSequencer globalSeq_;
    double controlRate_ = 0.0;

    CachedExp attackCoef_;
    CachedExp decayCoef_;
    float levelCache_[kOperatorCount] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float amplitudeCache_[kOperatorCount] = {};
    CachedExp glide_;
    CachedExp lpgResponseCache_;

    double tempo_ = 120.0;
    double songPosition_ = 0.0;
    double beatsPerBar_ = 4.0;
    double barStart_ = 0.0;
    bool hasTempo_ = false;
    bool hasBeats_ = false;
    bool playing_ = false;

    Smoother smoothers_[kSmootherCount];
    float smootherTargets_[kSmootherCount] = {};
    float smootherTargetsRun_[kSmootherCount] = {}; // the targets of the last runSmoothers
    bool smootherMoved_ = false;                    // in the step in progress
    bool settled_ = false; // a step towards the present targets moved no smoother

    // What the last read saw, and the choices the steps in between keep using.
    std::uint64_t writesSeen_ = 0; // including the counter's rises from this controller's offsets
    std::uint64_t ownWrites_ = 0;  // those rises in the update in progress
    const RoutingSnapshot* readSnapshot_ = nullptr;
    unsigned routedGroups_ = 0; // read groups with a parameter a generic route moves
    unsigned lfosRead_ = 0;     // lfosReadBy the routes in params_
    bool hostMoved_ = true;     // a MIDI controller, the tempo or the control rate changed since
    bool displayStale_ = true;  // a read since the routed offsets were last shown
    int algorithmChoice_ = 0;
    bool lfoSync_[2] = {};
    double lfoBeats_[2] = {};
    bool mtsChoice_ = false;

    int ratioCache_[kOperatorCount] = {-1, -1, -1, -1};
    int modeCache_[kOperatorCount] = {-1, -1, -1, -1};
    double freeCache_[kOperatorCount] = {};
    double fixedCache_[kOperatorCount] = {};
    double pitchCache_[kOperatorCount] = {};
    double detuneCache_ = -1.0;

    bool resync_ = true;
    bool advancing_ = false; // the update in progress is a control step, not a recompute

    double bend_ = kBendRest;
    double wheel_ = controllerRest(midicc::kModWheel);
    double pressure_ = kControllerRest;
    float smoothedPressure_ = static_cast<float>(kControllerRest);
    double slide_ = kSlideRest;
    double ccMemory_[128]; // each at kControllerRest from construction

    TableTuning tableTuning_;
    ExternalTuning* mtsTuning_ = nullptr;

    const RoutingSnapshot* snapshot_ = nullptr; // taken at the start of every update
    float macroSums_[target::kCount] = {};
    float newestSources_[kVoiceSourceSlots] = {};
    float newestVelocity_ = 0.0f;
    float newestNote_ = 0.0f;
    bool newestFound_ = false;
};

} // namespace zorvalinth::dsp
