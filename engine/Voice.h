#pragma once

#include "core/EngineTargets.h"
#include "core/ModSource.h"
#include "core/Operators.h"
#include "engine/Decimator.h"
#include "engine/Envelope.h"
#include "engine/FmNetwork.h"
#include "engine/FunctionGenerator.h"
#include "engine/Lfo.h"
#include "engine/LowPassGate.h"
#include "engine/Memo.h"
#include "engine/NoiseGenerator.h"
#include "engine/StepSequencer.h"
#include "engine/SubOscillator.h"
#include "engine/VoiceParams.h"
#include "platform/ovsp/ovsp_morla_filters.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace zorvalinth::dsp {

// Identity of a note as in CLAP; -1 in a field means "unspecified".
struct NoteEnd {
    std::int32_t noteId = -1;
    std::int16_t port = 0;
    std::int16_t channel = 0;
    std::int16_t key = 0;

    // The CLAP matching rule: equal note ids when both are set, otherwise every field of the
    // query that is not negative must equal the stored one.
    [[nodiscard]] bool matches(int queryId, int queryPort, int queryChannel,
                               int queryKey) const noexcept {
        if (queryId >= 0 && noteId >= 0) return queryId == noteId;
        return (queryPort < 0 || queryPort == port) &&
               (queryChannel < 0 || queryChannel == channel) && (queryKey < 0 || queryKey == key);
    }
    [[nodiscard]] bool operator==(const NoteEnd&) const noexcept = default;
};

// Kinds of VoiceEngine::noteExpression.
enum class ExpressionKind : int {
    Bend = 0,     // -1..1, times the bend range
    Tuning = 1,   // semitones
    Pressure = 2, // 0..1
    Slide = 3,
    Wheel = 4,
    SlideRelative = 5, // MIDI value relative to the first one received for the note
    WheelRelative = 6,
};

// One sub-block of a voice between its sources and its output stage: the sources (filtered and
// gated in place), and the output gain and gate control voltage of each sample.
struct VoiceBlock {
    static constexpr int kMaxSamples = 16 * 8; // a 16-frame sub-block at 8x

    float left[kMaxSamples];
    float right[kMaxSamples];
    float gain[kMaxSamples];
    float cv[kMaxSamples];
    int length = 0;   // samples rendered
    int finished = 0; // samples already through the filter and the output stage
};

// One voice: four FM operators, sub oscillator, two noise sources, stereo filter, two envelopes,
// LFOs, function generators, a sequencer, its modulation matrix and the output stage (VCA or
// low-pass gate). Owned and driven by VoiceEngine on the audio thread.
struct Voice : LevelTargetValues {
    static constexpr int kMaxEnds = 4;
    static constexpr int kChunk = FmNetworkPlan::kMaxBlock;

    // -- lifecycle ---------------------------------------------------------------------------
    void prepare(const VoiceParams& shared, double rate, int blockLength, double controlRate,
                 int index) noexcept;
    void reset() noexcept;
    void seedNoise(std::uint32_t seed) noexcept;
    void startNote(const NoteEnd& newNote, double pitch, float noteVelocity,
                   std::uint64_t newStamp) noexcept;
    // Mono legato: takes over a new note without restarting; the pitch glides from where it is.
    void glideTo(const NoteEnd& newNote, double pitch, float noteVelocity,
                 std::uint64_t newStamp) noexcept;
    void applyVelocity(float noteVelocity) noexcept;
    // Both envelopes that are playing enter their release.
    void release() noexcept;
    // Voice stealing: the note becomes pending and both envelopes fade out in 3 ms.
    void setPending(const NoteEnd& newNote, double pitch, float noteVelocity,
                    std::uint64_t newStamp) noexcept;
    // Silences at once (choke, end of all voices); the note's end is queued.
    void silence() noexcept;
    void addPitchOffset(double semitones) noexcept;
    void expression(int kind, float value) noexcept;
    void pendingExpression(int kind, float value) noexcept;
    void setNoteModulation(int target, float amount) noexcept;
    void clearNoteModulation() noexcept;
    // Queues the note's end (once) and drops the note.
    void endNote() noexcept;

    [[nodiscard]] bool sounding() const noexcept { return !env1.idle() || pending || lpgTail > 0; }

    // -- per sub-block -----------------------------------------------------------------------
    // What renderBlock left for the engine: nothing (a sub-block longer than the block buffer
    // is mixed piece by piece), the finished block to mix, or the block waiting for operator 4's
    // feedback (FeedbackLanes), its filter and output stage to run with the other voices'
    // (VoiceLanes), then to be mixed.
    enum class BlockState { Mixed, Finished, Waiting };
    // controlStep: the sub-block starts on the control grid, so the voice's control-rate state
    // (modulators, smoothers, glide) advances by one step first; otherwise only a note started
    // since the last step takes one.
    [[nodiscard]] BlockState renderBlock(float* mixLeft, float* mixRight, int n,
                                         bool controlStep) noexcept;
    // Set by an engine that runs the operators of its Waiting voices two at a time
    // (runOperatorsTogether): a Waiting block's operators are then left for it.
    bool operatorsWait = false;
    // The waiting operators of the voices, two voices' stretches of one length side by side, and
    // the sources of those without feedback mixed: before FeedbackLanes::run.
    static void runOperatorsTogether(Voice* const* voices, int count) noexcept;
    // The waiting sub oscillators of the voices (after their carriers), their low-passes side
    // by side: before mixNoiseTogether.
    static void mixSubTogether(Voice* const* voices, int count) noexcept;
    // The waiting noise of the voices (after their other sources), side by side: before the
    // blocks of voices that returned Waiting are filtered.
    static void mixNoiseTogether(Voice* const* voices, int count) noexcept;
    // Adds the rendered block to the mix.
    void mixBlock(float* mixLeft, float* mixRight) const noexcept;
    // mixBlock of each of the voices in turn, in one pass over the mix.
    static void mixBlocks(const Voice* const* voices, int count, float* mixLeft,
                          float* mixRight) noexcept;
    // Before the filters (or gates) run over block samples [from, to): true when the sides
    // differ and both run; false while the signal is mono and only the left one runs (the
    // right one takes its state once the sides part).
    [[nodiscard]] bool filterStereo(int from, int to) noexcept;
    [[nodiscard]] bool gateStereo(int from, int to) noexcept;
    // A gate that may sound is between circuit types: the sub-block runs through the voice's own
    // output stage, which crossfades them.
    [[nodiscard]] bool gatesCrossfading() const noexcept;

    // -- modulation (once per sub-block) -------------------------------------------------------
    void rebuildMatrix() noexcept;
    void updateRouteMask() noexcept;
    void updateModulation() noexcept;
    [[nodiscard]] bool pitchMultipliers(double out[kOperatorCount]) noexcept;
    [[nodiscard]] float sum(int target) const noexcept;

    const VoiceParams* vp = nullptr;

    FmOperator ops[kOperatorCount];
    double pitchCache = std::numeric_limits<double>::quiet_NaN();
    double baseIncrement = 0.0;
    Envelope env1;
    Envelope env2;

    LowPassGate lpg[2];
    bool lpgMono = true;
    bool lpgSync = false;
    int lpgStageCache = 0;
    float lpgResponseCache = 1.0f;
    int lpgChunkMax = 16;
    int lpgTailLength = 0;
    int lpgTailStart = 0;
    int lpgFadeLength = 1;
    int lpgTail = 0;
    // LPG Both ring-out: the level after envelope 1 ends, the sum of a fast and a slow decay
    // with the cell's two time constants (1 until then). The Both circuit itself only closes
    // once the cell is nearly dark, long after the tail is over.
    double lpgRate = 48000.0; // the gates' (oversampled) rate
    float lpgRingFast = 1.0f;
    float lpgRingSlow = 1.0f;
    float lpgRingFastCoef = 1.0f;
    float lpgRingSlowCoef = 1.0f;
    float lpgRingMix = 0.5f; // share of the fast decay

    LfoState lfo[2];
    float lfoFade[2] = {};
    SubOscillator sub;
    NoiseGenerator noise[2];

    ovsp_morla_filters filter[2]; // left, right
    bool filterMono = true;       // the signal is still identical on both sides: one filter runs
    bool filterSync = false;
    int filterTypeCache = 0;

    NoteEnd note;
    bool hasNote = false;
    bool stepDue = false; // a note started since the last control step
    double targetPitch = 0.0;
    double currentPitch = 0.0;
    double notePitch = 0.0;

    float velocityGain = 1.0f;
    float lpgVelocityGain = 1.0f;
    float lpgGain = 1.0f;
    float lpgGainTarget = 1.0f;
    float lpgGainStep = 0.0f;
    int lpgGainRampLength = 1;
    int lpgGainDelay = 0;
    float velocity = 0.0f;

    bool expressionTouched = false;
    float noteBend = 0.0f;
    double notePitchOffset = 0.0;
    float notePressure = 0.0f;
    float noteSlide = 0.5f;
    bool slideSet = false;
    bool wheelSet = false;
    float noteWheel = 0.0f;
    float slideCoef = 1.0f;
    float smoothSlide = 0.5f;
    float wheelCoef = 1.0f;
    float smoothWheel = 0.0f;
    float smoothPressure = 0.0f;
    bool slideBaseSet = false;
    float slideBase = 0.0f;
    bool wheelBaseSet = false;
    float wheelBase = 0.0f;

    std::uint64_t stamp = 0;

    bool pending = false;
    NoteEnd pendingNote;
    bool pendingReleased = false;
    double pendingPitch = 0.0;
    float pendingVelocity = 0.0f;
    std::uint64_t pendingStamp = 0;
    bool pendingSlideSet = false;
    float pendingSlide = 0.0f;
    bool pendingSlideRelative = false;
    bool pendingWheelSet = false;
    float pendingWheel = 0.0f;
    bool pendingWheelRelative = false;

    float constOffsets[target::kCount] = {};
    float noteMod[target::kCount] = {};
    float depths[kVoiceSourceSlots][target::kCount] = {};
    bool routesActive = false;
    std::uint32_t routingSequence = 0;
    std::uint32_t routeMask = 0; // sources with a nonzero depth

    FunctionGenerator fn[2];
    StepSequencer seq;
    std::uint32_t seqSeed = 1;

    float sources[kVoiceSourceSlots] = {};
    float totals[target::kCount] = {}; // per target: offsets plus each routed source's share
    float widthCache = std::numeric_limits<float>::quiet_NaN();
    float widthCos = 1.0f;
    float widthSin = 0.0f;

    NoteEnd ends[kMaxEnds];
    int endCount = 0;

    VoiceBlock block;

private:
    friend class FeedbackLanes;

    // Limits to 0..1 and -1..1; a NaN gives the lower bound and -0 gives +0 in 0..1, as
    // fmin(fmax(x, lower), 1) does, without the library calls. As one max and one min
    // instruction: written as selects, GCC turns them back into branches on the value.
    [[nodiscard]] static float clampUnit(float x) noexcept { return clamp(x, 0.0f); }
    [[nodiscard]] static float clampSigned(float x) noexcept { return clamp(x, -1.0f); }
    [[nodiscard]] static float clamp(float x, float lower) noexcept {
#if defined(__SSE2__)
        // Whole vectors of x: setting only the low lane costs moves to clear the others.
        const __m128 low = _mm_max_ps(_mm_set1_ps(x), _mm_set1_ps(lower)); // x > lower ? x : lower
        return _mm_cvtss_f32(_mm_min_ps(low, _mm_set1_ps(1.0f)));          // low < 1 ? low : 1
#else
        const float low = x > lower ? x : lower;
        return low < 1.0f ? low : 1.0f;
#endif
    }

    // The sources other than the modulators (envelopes, expressions, controllers), and the
    // modulators' present values (LFOs, function generators, sequencer); each returns 0 when
    // the values it set are finite.
    [[nodiscard]] std::uint32_t inputValues(float out[kVoiceSourceSlots]) const noexcept;
    [[nodiscard]] std::uint32_t modulatorValues(float out[kVoiceSourceSlots]) const noexcept;
    // The modulators' values into the sources; true when every source is finite.
    [[nodiscard]] bool takeModulators() noexcept;
    std::uint32_t inputsNonFinite_ = 0; // inputValues() of the sources in place
    // The modulators' new values and the totals of the voice's own targets from the sources
    // (what sum() reads; runModulators adds up the generators' inputs).
    void updateSources() noexcept;
    // The totals of targets [From, To) from the present sources; finite: no source is
    // infinite or NaN.
    template <int From, int To> void addUpTargets(bool finite) noexcept;
    // The nonzero depths, target by target and within a target in source order: what the
    // totals add while the routed sources are finite. Each route row sets one depth.
    struct RouteTerm {
        std::uint8_t target;
        std::uint8_t source;
        float depth;
    };
    RouteTerm routeTerms_[EngineRoutes::kMaxRows] = {};
    std::uint8_t firstTerm_[target::kCount + 1] = {}; // each target's first term, then the end
    // Per target: the constant offsets plus the note's modulation, what each total starts from.
    float offsets_[target::kCount] = {};
    // Bit t: totals[t] may not hold offsets_[t] while the target has no terms (the offsets or
    // the terms changed, or the sources were not finite).
    std::uint64_t staleTotals_ = ~std::uint64_t{0};
    void resetExpressions() noexcept;
    void resetFilters() noexcept;
    void applySlide(float value) noexcept;
    void applyWheel(float value) noexcept;
    // The control step: modulators, smoothers and glide advance; the settings of the coming
    // sub-blocks follow from them.
    void runControlStep() noexcept;
    void runModulators() noexcept;
    // The generators that feed a route and run at the control step: bit k for function generator
    // k, kSequencerRuns for the sequencer.
    static constexpr unsigned kSequencerRuns = 4;
    [[nodiscard]] unsigned runningGenerators() const noexcept;
    unsigned generatorsRunning_ = 0; // runningGenerators() at the last runModulators
    // Whether the running generators are function generators at rest that no trigger, cycle or
    // input can wake this step; if so, they take the step they would take (nothing moves).
    [[nodiscard]] bool generatorsRest(unsigned running) noexcept;
    void runLfos() noexcept;
    void updateFilterSettings() noexcept;
    // Stereo spread, carrier gains and the FM network plan, after the amplitudes changed.
    void updateSpread() noexcept;
    void updateSoundSettings() noexcept;
    void updatePhaseIncrements() noexcept;
    void updateAfterNoteChange() noexcept;
    void startPendingNote() noexcept;
    void configureLpg() noexcept;
    void updateLpgNormalisation() noexcept;
    // The voice's sources (operators, fold, spread, sub, noise) for block samples [at, at + n),
    // n <= kChunk. While operator 4 feeds back, they wait for it (completeSources); while
    // operatorsWait, the operators wait too (runWaitingOperators).
    void renderOscillators(int at, int n) noexcept;
    // The operators of the stretches waiting for them, alone; then the sources are mixed unless
    // they wait for operator 4's feedback.
    void runWaitingOperators() noexcept;
    // The operators of two voices' waiting stretches, side by side while their lengths agree.
    static void runOperatorPair(Voice& a, Voice& b) noexcept;
    // Operators' outputs x (folded in place) mixed with the sub oscillator (clocked by operator
    // 1 from subPhase) and the noise into block samples [at, at + n).
    void mixSources(float* const x[kOperatorCount], std::uint32_t subPhase,
                    std::uint32_t subIncrement, int at, int n) noexcept;
    // The audible carriers of x, folded, times their gains, written to both sides.
    void mixCarriers(const float* const x[kOperatorCount], float* left, float* right,
                     int n) noexcept;
    // widthCos and widthSin for the present noise width.
    void updateNoiseWidth() noexcept;
    // The noise sources' n samples (`second` null while the noise is narrow) added to both
    // sides, panned by the noise width.
    void addNoise(const float* first, const float* second, float* left, float* right,
                  int n) const noexcept;
    // Runs the sub oscillator of the stretch waiting for it and adds it. Before the noise.
    void mixWaitingSub() noexcept;
    // Runs the noise of the samples waiting for it and adds it. Before anything reads the
    // block's sources.
    void mixWaitingNoise() noexcept;
    // Runs the waiting feedback of operator 4 alone, then mixWaitingSources. Before anything
    // reads the block's sources or starts a note.
    void completeSources() noexcept;
    // Mixes the waiting stretches once operator 4's outputs are in.
    void mixWaitingSources() noexcept;
    // n <= VoiceBlock::kMaxSamples samples of sources and output gains into the block, for the
    // output stage in force (VCA or low-pass gate); before a pending note starts, the block so
    // far is finished.
    void renderStage(int n) noexcept;
    void renderVca(int n) noexcept;
    void renderLpg(int n) noexcept;
    // Filter and output stage for the block's samples from `finished` up to `to`.
    void finishRange(int to) noexcept;

    // What the stereo spread, carrier gains and network plan were last computed from; a NaN
    // spread forces the next computation.
    struct SpreadInputs {
        std::uint32_t routingWord = 0;
        float spread = std::numeric_limits<float>::quiet_NaN();
        float xmod = 0.0f;
        float regen = 0.0f;
        float amplitude[kOperatorCount] = {};

        // Keeps the new inputs and tells whether they differ. Member by member: a copy of a
        // whole struct built just before would read it wider than it was written, and wait.
        [[nodiscard]] bool take(std::uint32_t word, float newSpread, float newXmod, float newRegen,
                                const FmOperator (&ops)[kOperatorCount]) noexcept {
            bool changed =
                word != routingWord || newSpread != spread || newXmod != xmod || newRegen != regen;
            for (int i = 0; i < kOperatorCount; ++i)
                changed = changed || ops[i].amplitude != amplitude[i];
            if (!changed) return false;
            routingWord = word;
            spread = newSpread;
            xmod = newXmod;
            regen = newRegen;
            for (int i = 0; i < kOperatorCount; ++i)
                amplitude[i] = ops[i].amplitude;
            return true;
        }
    };
    SpreadInputs spreadInputs_;
    FmNetworkPlan network_;
    // The carriers' pans, which move only with the spread or the carriers.
    Memo<LevelFactors::PanInputs, LevelFactors::CarrierPans> panMemo_;

    // Sources of this sub-block waiting for operator 4's feedback: the other operators' outputs
    // and what they add to operator 4's phase, per block sample, and the stretches they came in.
    // The last `due` stretches still wait for their operators (operatorsWait), with or without
    // feedback.
    struct FeedbackWait {
        static constexpr int kMaxStretches = VoiceBlock::kMaxSamples / kChunk;
        struct Stretch {
            int at;
            int length;
            std::uint32_t subPhase; // operator 1 at the stretch's start, for the sub oscillator
                                    // (set once its operators run)
            std::uint32_t subIncrement;
        };
        float outputs[kOperatorCount][VoiceBlock::kMaxSamples];
        std::uint32_t modulation[VoiceBlock::kMaxSamples];
        Stretch stretches[kMaxStretches];
        int count = 0;
        int due = 0;

        [[nodiscard]] int from() const noexcept { return stretches[0].at; }
        [[nodiscard]] int to() const noexcept {
            return stretches[count - 1].at + stretches[count - 1].length;
        }
    };
    FeedbackWait feedbackWait_;
    // The network's work for a waiting stretch, which starts from the operators' present phases
    // (operator 1's kept for the sub oscillator).
    [[nodiscard]] FmSources stretchSources(FeedbackWait::Stretch& stretch) noexcept;
    // Block samples [at, at + length) have their other sources and wait for the noise.
    struct NoiseWait {
        int at = 0;
        int length = 0;
    };
    NoiseWait noiseWait_;
    // Block samples [at, at + length) have their carriers and wait for the sub oscillator,
    // clocked by operator 1 from `phase`.
    struct SubWait {
        int at = 0;
        int length = 0;
        std::uint32_t phase = 0;
        std::uint32_t increment = 0;
    };
    SubWait subWait_;
    static constexpr int kMaxTogether = NoiseGenerator::kMaxLanes / 2; // two sources each
    // Costly per-voice values and what they were last computed from; invalidateMemos() on
    // reset and on a new note.
    struct FilterInputs {
        int type;
        float frequency;
        float q;
        float drive;
    };
    struct NoiseInputs {
        int type;
        float color;
    };
    Memo<std::array<float, 2>, float> amplitudeMemo_[kOperatorCount]; // level, exponent
    Memo<float, double> pitchMemo_[kOperatorCount];                   // semitones of modulation
    Memo<PitchFactors::DetuneInputs, std::array<double, kOperatorCount>> detuneMemo_;
    Memo<FilterInputs, bool> filterMemo_;
    Memo<NoiseInputs, bool> noiseMemo_;
    void invalidateMemos() noexcept;
    // Per sub-block: carrier gains (amplitude x pan, 0 for silent operators) and multipliers.
    float carrierLeft_[kOperatorCount] = {};
    float carrierRight_[kOperatorCount] = {};
    double multipliers_[kOperatorCount] = {1.0, 1.0, 1.0, 1.0};
    bool multipliersActive_ = false;
};

} // namespace zorvalinth::dsp
