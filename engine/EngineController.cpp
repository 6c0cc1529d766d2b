/*
 * Turns the parameter rig's values and the host's controller, pressure and transport input into
 * the VoiceParams the voice engine reads, once per control step. The constructor looks up every
 * parameter once and files it under bit groups of readers, merging duplicates, so that updateBlock
 * can reread only the groups that may have moved: all of them after a write, a host change, a
 * reset or a zero-frame call, otherwise only the groups a route touches. Each step then runs the
 * global pressure smoother, LFOs, sequencer and function generators, sums macro routes, and writes
 * routed offsets back onto parameters for display. It then steps the smoothers and recomputes
 * operator frequencies only when their inputs changed. setControlRate sets the step rate and
 * smoothing coefficients, and reset makes the next step snap everything to its target.
 */
#include "engine/EngineController.h"

#include "core/EngineTargets.h"
#include "core/ModTargets.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "core/TempoDivisions.h"
#include "core/Wavefolder.h"
#include "engine/FmNetwork.h"
#include "engine/VoiceEngine.h"
#include "platform/clap/abi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

namespace zorvalinth::dsp {

namespace {

// Time constant of the one-pole smoothers; at a control rate of 1000 Hz the coefficient is 1 -
// exp(-1/15), about 0.064 of the remaining distance per step.
constexpr double kSmoothingSeconds = 0.015;

// Plain value of a parameter through everything that modulates it, or the fallback when the
// parameter does not exist.
double value(const ParameterState* s, double fallback) noexcept {
    return s != nullptr ? s->effectiveValue() : fallback;
}

// A discrete parameter: rounded, halves away from zero; not a number or outside 32 bits reads 0.
// Rounded in integers: the library's round is a call on every read.
int choice(const ParameterState* s, int fallback) noexcept {
    if (s == nullptr) return fallback;
    const double x = s->effectiveValue();
    // Written negated so that NaN, which fails every comparison, also lands here; the bounds sit
    // half a unit past the int range, so every accepted value still rounds into 32 bits.
    if (!(x > -2147483648.5 && x < 2147483647.5)) return 0;
    // Worked: 2.5 gives whole 2 and fraction 0.5, so 3; -2.5 gives -2 and -0.5, so -3; 2.49 stays
    // 2.
    const auto whole = static_cast<std::int64_t>(x);        // toward zero
    const double fraction = x - static_cast<double>(whole); // exact
    return static_cast<int>(whole + (fraction >= 0.5) - (fraction <= -0.5));
}

float clampUnit(double x) noexcept {
    // std::fmax returns the other argument when one is NaN, so a NaN input comes out as 0 rather
    // than NaN.
    return static_cast<float>(std::fmin(std::fmax(x, 0.0), 1.0));
}

// Sources that feed the global modulators' inputs: LFOs, the wheel and everything from 8 on.
bool feedsGlobalInputs(std::uint8_t source) noexcept {
    return source == 3 || source == 4 || source == 7 || (source >= 8 && source <= 29);
}

} // namespace

EngineController::EngineController(ParameterRig& rig, VoiceEngine& engine)
    : rig_(rig), engine_(engine), params_(engine.params) {
    // Every remembered controller starts at the resting value, so a CC source reads that until the
    // host sends the controller.
    std::fill(std::begin(ccMemory_), std::end(ccMemory_), kControllerRest);
    lookUpParameters();
}

void EngineController::lookUpParameters() {
    // Records each parameter found together with the bit mask of reader groups that depend on it;
    // a missing parameter is returned as null and not recorded, so the readers fall back to their
    // defaults and nothing waits on it.
    auto find = [this](std::uint32_t id, unsigned groups) -> State {
        const ParameterState* s = rig_.find(id);
        if (s != nullptr) readStates_.push_back({s, groups});
        return s;
    };
    for (int k = 0; k < kOperatorCount; ++k) {
        const auto frequency = [&](std::uint32_t id) { return find(id, kFrequencyRead); };
        const auto level = [&](std::uint32_t id) { return find(id, kOperatorRead); };
        // Ratio, mode, free, fixed and pitch feed updateFrequencies and so sit in the frequency
        // group; level and warp go to the smoothed operator targets.
        op_[k] = {frequency(param::freqRatio(k)), level(param::level(k)),
                  level(param::warp(k)),          frequency(param::freqMode(k)),
                  frequency(param::freqFree(k)),  frequency(param::freqFixed(k)),
                  frequency(param::pitch(k))};
    }
    algorithm_ = find(param::kAlgorithm, kAlgorithmRead);
    tune_ = find(param::kTune, kDiscreteRead);
    detune_ = find(param::kDetune, kContinuousRead);
    range_ = find(param::kRange, kDiscreteRead);
    foldMode_ = find(param::kFoldMode, kDiscreteRead);
    subType_ = find(param::kSubType, kDiscreteRead);
    noiseType_ = find(param::kNoiseType, kDiscreteRead);
    filterType_ = find(param::kFilterType, kDiscreteRead);
    master_ = find(param::kMaster, kContinuousRead);
    oversampling_ = find(param::kOversampling, kDiscreteRead);
    voiceMode_ = find(param::kVoiceMode, kDiscreteRead);
    portamento_ = find(param::kPortamento, kDiscreteRead);
    // Whether MPE is on also decides which modulators count as global.
    mpe_ = find(param::kMpe, kTuningRead | kFreeRunningRead);
    mts_ = find(param::kMtsEsp, kTuningRead);
    retune_ = find(param::kRetune, kTuningRead);
    bendOverride_ = find(param::kPitchBendOverride, kDiscreteRead);
    bendRange_ = find(param::kPitchBendRange, kDiscreteRead);
    aftertouchSmoothing_ = find(param::kAftertouchSmoothing, kPressureRead);
    aftertouchAttack_ = find(param::kAftertouchAttack, kPressureRead);
    aftertouchDecay_ = find(param::kAftertouchDecay, kPressureRead);
    outputStage_ = find(param::kOutputStage, kDiscreteRead);
    velocity_ = find(param::kVelocity, kDiscreteRead);
    lpgResponse_ = find(param::kLpgResponse, kDiscreteRead);
    preFx_ = find(param::kPreFxLevel, kContinuousRead);
    for (int t = 0; t < target::kCount; ++t) {
        // Every engine modulation target's parameter is kept, both to be read as a continuous
        // value and to receive the routed offset written in updateDisplayOffsets.
        engineTargets_[t] =
            rig_.find(static_cast<std::uint32_t>(modTargetParamId(static_cast<std::uint8_t>(t))));
        if (engineTargets_[t] != nullptr)
            readStates_.push_back({engineTargets_[t], kContinuousRead});
    }
    for (int k = 0; k < 2; ++k) {
        const auto env = [&](param::ParamId first) {
            return find(param::envelopeParam(k, first), kEnvelopeRead);
        };
        env_[k] = {env(param::kEgAttack1),  env(param::kEgDecay1),    env(param::kEgSustain1),
                   env(param::kEgRelease1), env(param::kEgAtkCurve1), env(param::kEgFallCurve1),
                   env(param::kEgLevel1)};
        const auto lfo = [&](param::ParamId first, unsigned more = 0) {
            return find(param::lfoParam(k, first), kLfoRead | more);
        };
        lfo_[k] = {lfo(param::kLfoRate1),     lfo(param::kLfoSync1),
                   lfo(param::kLfoDivision1), lfo(param::kLfoShape1),
                   lfo(param::kLfoSkew1),     lfo(param::kLfoWarp1),
                   lfo(param::kLfoPhase1),    lfo(param::kLfoRetrigger1, kFreeRunningRead),
                   lfo(param::kLfoLevel1),    lfo(param::kLfoDelay1)};
        const auto fn = [&](param::ParamId first, unsigned more = 0) {
            return find(param::functionParam(k, first), kFunctionRead | more);
        };
        fn_[k] = {fn(param::kFnRise1),
                  fn(param::kFnFall1),
                  fn(param::kFnResponse1),
                  fn(param::kFnCycle1, kFreeRunningRead),
                  fn(param::kFnMode1, kFreeRunningRead),
                  fn(param::kFnLevel1)};
    }
    const auto seq = [&](std::uint32_t id) { return find(id, kSequencerRead); };
    seqRate_ = seq(param::kSqRate);
    seqSync_ = seq(param::kSqSync);
    seqDivision_ = seq(param::kSqDivision);
    seqLength_ = seq(param::kSqLength);
    seqDirection_ = seq(param::kSqDirection);
    seqGate_ = seq(param::kSqGate);
    seqSlew_ = seq(param::kSqSlew);
    seqLevel_ = seq(param::kSqLevel);
    seqMode_ = seq(param::kSqMode);
    for (int i = 0; i < kSequencerSteps; ++i) {
        stepValues_[i] = seq(param::sqStep(i));
        stepGates_[i] = seq(param::sqGate(i));
    }
    // The macros' sums go into the operators' levels and pitches and the voice's levels.
    for (int m = 0; m < 8; ++m)
        macros_[m] =
            find(param::macro(m), kMacroRead | kOperatorRead | kFrequencyRead | kContinuousRead);
    for (int c = 0; c < 5; ++c)
        ccNumbers_[c] = find(param::ccNumber(c), kDiscreteRead);
    // Must follow every find above, since a parameter may have been filed in several groups along
    // the way.
    mergeReadStates();
}

void EngineController::mergeReadStates() {
    // std::less gives a total order over unrelated pointers, which puts every duplicate entry next
    // to its twin.
    std::sort(readStates_.begin(), readStates_.end(), [](const ReadState& a, const ReadState& b) {
        return std::less<>()(a.state, b.state);
    });
    // A parameter read in more than one place keeps one entry, with all its groups.
    std::size_t kept = 0;
    // In-place compaction: {A, operator}, {A, frequency}, {B, discrete} become {A,
    // operator|frequency}, {B, discrete}; `kept` never passes the loop position, so no entry is
    // overwritten before it is read.
    for (const ReadState& r : readStates_) {
        if (kept > 0 && readStates_[kept - 1].state == r.state)
            readStates_[kept - 1].groups |= r.groups;
        else
            readStates_[kept++] = r;
    }
    readStates_.resize(kept);
}

void EngineController::setControlRate(double rate) {
    controlRate_ = rate;
    // A rate of zero or below gives the generators a step rate of 1 instead.
    const double stepRate = rate > 0.0 ? rate : 1.0;
    // The generators and the sequencer restart because their step rate changed under them.
    for (FunctionGenerator& fn : globalFn_) {
        fn.stepRate = stepRate;
        fn.restart();
    }
    globalSeq_.stepRate = stepRate;
    globalSeq_.restart(0xA2F7EB42u);
    // Worked: a rate of 1000 gives about 0.064; without a positive rate the coefficient is 1 and
    // each smoother jumps straight to its target.
    const float coefficient =
        rate > 0.0 ? static_cast<float>(1.0 - std::exp(-1.0 / (kSmoothingSeconds * rate))) : 1.0f;
    for (Smoother& s : smoothers_)
        s.coefficient = coefficient;
    // Rates and coefficients derived from the control rate are read again; the smoothers step.
    hostMoved_ = true;
    // Unsettled, the smoothers run at the next step with the new coefficient even if no target
    // moved.
    settled_ = false;
}

void EngineController::reset() noexcept {
    for (int i = 0; i < kOperatorCount; ++i) {
        // Impossible cached values (index -1, detune -1) make the next updateFrequencies see a
        // change on every operator and recompute them all.
        ratioCache_[i] = modeCache_[i] = -1;
        freeCache_[i] = fixedCache_[i] = pitchCache_[i] = 0.0;
    }
    detuneCache_ = -1.0;
    // Forces the next updateBlock to read every group and to put pressure and every smoother
    // straight on its target.
    resync_ = true;
}

int EngineController::oversamplingFactor() const noexcept {
    constexpr int kFactors[4] = {1, 2, 4, 8};
    // The choice is clamped before indexing: 2 gives 4x, a NaN reads 0 and gives 1x, 7 gives 8x.
    return kFactors[std::clamp(choice(oversampling_, 0), 0, 3)];
}

bool EngineController::mpeEnabled() const noexcept {
    return choice(mpe_, 0) != 0;
}

void EngineController::setControlChange(int cc, double v) noexcept {
    // Controller numbers outside 0..127 are dropped, though the full reread is still requested.
    if (cc >= 0 && cc < 128) ccMemory_[cc] = std::clamp(v, 0.0, 1.0);
    hostMoved_ = true;
}

void EngineController::setModWheel(double v) noexcept {
    wheel_ = std::clamp(v, 0.0, 1.0);
    hostMoved_ = true;
}
void EngineController::setPitchBend(double v) noexcept {
    bend_ = std::clamp(v, -1.0, 1.0);
    hostMoved_ = true;
}
void EngineController::setChannelPressure(double v) noexcept {
    // Raises no full read: runPressure follows pressure_ at every step whatever the reads.
    pressure_ = std::clamp(v, 0.0, 1.0);
}
void EngineController::setSlide(double v) noexcept {
    slide_ = std::clamp(v, 0.0, 1.0);
    hostMoved_ = true;
}

void EngineController::setTransport(const clap_event_transport* t) noexcept {
    if (t == nullptr) {
        // Only the flags are cleared; the last tempo, bar length and song position stay for when a
        // transport returns.
        hasTempo_ = hasBeats_ = playing_ = false;
        return;
    }
    hasTempo_ = (t->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0;
    hasBeats_ = (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0;
    playing_ = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    // Only a finite, positive tempo is taken, and only a new one forces a reread of the synced
    // rates.
    if (hasTempo_ && t->tempo > 0.0 && std::isfinite(t->tempo) && t->tempo != tempo_) {
        tempo_ = t->tempo;
        hostMoved_ = true; // synced rates follow it
    }
    if ((t->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && t->tsig_num != 0 && t->tsig_denom != 0)
        beatsPerBar_ = 4.0 * t->tsig_num / t->tsig_denom;
    if (hasBeats_) {
        constexpr double kBeatTime = 1.0 / 2147483648.0; // CLAP fixed point, 2^-31 beats
        songPosition_ = static_cast<double>(t->song_pos_beats) * kBeatTime;
        barStart_ = static_cast<double>(t->bar_start) * kBeatTime;
    }
}

void EngineController::advanceTransport(int frames) noexcept {
    // Falls back to 48 kHz when the engine has no sample rate yet.
    const double rate = engine_.sampleRate() > 0.0 ? engine_.sampleRate() : 48000.0;
    // Worked: 480 frames at 48 kHz and 120 BPM advance the song by 0.01 s * 2 = 0.02 beats.
    if (playing_ && hasBeats_) songPosition_ += frames / rate * tempo_ / 60.0;
}

void EngineController::applyNoteModulation(const clap_event_param_mod& e) noexcept {
    const ParameterState* s = rig_.find(e.param_id);
    // Only parameters flagged as per-note modulatable and mapped to an engine target are passed
    // on, with the amount converted into the target's units.
    if (s == nullptr || !s->descriptor->perNoteModulatable) return;
    const std::uint8_t t = modTargetIndex(static_cast<std::int32_t>(e.param_id));
    if (t >= target::kCount) return;
    engine_.setNoteModulation(e.note_id, e.port_index, e.channel, e.key, t,
                              modTargetToUnits(t, e.amount));
}

float EngineController::sourceValue(ModSource source) const noexcept {
    const int n = static_cast<int>(source);
    const VoiceParams& p = params_;
    switch (source) {
    case ModSource::Lfo1:
    case ModSource::Lfo2:
        // The LFO sources are numbered 3 and 4, so n - 3 picks the LFO; the bipolar output is
        // scaled by that LFO's level.
        return p.globalLfo[n - 3] * p.lfo[n - 3].level;
    case ModSource::Wheel:
        return static_cast<float>(wheel_);
    case ModSource::Pressure:
        return smoothedPressure_;
    case ModSource::Bend:
        return static_cast<float>(bend_);
    case ModSource::Function1:
    case ModSource::Function2:
        return p.globalFn[n - 23];
    case ModSource::Function1Eor:
    case ModSource::Function2Eor:
        return p.globalEor[n - 25];
    case ModSource::Seq:
        return p.globalSeq;
    case ModSource::SeqGate:
        return p.globalSeqGate;
    case ModSource::Slide:
        return static_cast<float>(slide_);
    default:
        break;
    }
    // Macros read in percent and map to units: a macro at 50 gives 0.5.
    if (isMacroSource(n)) return static_cast<float>(value(macros_[n - 8], 0.0) / 100.0);
    if (n >= 18 && n <= 22) {
        // Sources 18..22 are the five CC slots; a missing number parameter falls back to CC 1..5,
        // and a number outside 0..127 reads 0.
        const int cc = choice(ccNumbers_[n - 18], n - 17);
        return cc >= 0 && cc < 128 ? static_cast<float>(ccMemory_[cc]) : 0.0f;
    }
    return 0.0f;
}

void EngineController::updateBlock(int frames, bool blockStart) noexcept {
    // A zero-frame call recomputes the outputs without letting time pass: nothing steps, and every
    // group is read.
    advancing_ = frames > 0;
    // Taken before any parameter is read: a write landing during this step is read at the next.
    const std::uint64_t writes = rig_.writeCount();
    ownWrites_ = 0;
    copyRoutes();
    // Generic routes write offsets the later reads of this very step take in, after the counter
    // was loaded: the groups with a parameter one moves read at every step. The counter's rises
    // from those offsets are this controller's own and alone call for no other read.
    const bool readAll = resync_ || !advancing_ || controlRate_ <= 0.0 || hostMoved_ ||
                         writes != writesSeen_ || snapshot_ != readSnapshot_;
    // Without an outside change only the groups a route writes into are read, since those offsets
    // move at every step.
    const unsigned reads = readAll ? kEveryRead : routedGroups_;
    if (reads & kPressureRead) readPressure();
    if (reads & kLfoRead) readLfos(frames);
    if (reads & kAlgorithmRead) algorithmChoice_ = choice(algorithm_, 0);
    // Each generator runs at every step on the settings of its last read, and before the next one:
    // routes into the sequencer and function inputs take the LFO outputs just computed, and the
    // functions also see this step's sequencer.
    runPressure();
    runLfos(frames);
    // Depends on the algorithm choice read just above.
    params_.routingWord = routingWord();
    if (reads & kSequencerRead) readSequencer();
    runSequencer(frames);
    if (reads & kFunctionRead) readFunctions();
    runFunctions(frames);
    // Reads the function settings and routes, so it must follow readFunctions.
    if (reads & kFreeRunningRead) updateFreeRunning();
    // The macro sums must be ready before the operator, continuous and frequency reads below add
    // them in.
    if (reads & kMacroRead) sumMacros();
    newestFound_ = false;
    // The newest voice's sources are fetched only where rowValue may need them: at block start for
    // the display, or for generic routes.
    if (blockStart || genericRouteCount() > 0)
        newestFound_ = engine_.newestVoiceSources(newestSources_, &newestVelocity_, &newestNote_);
    // Without routes the shown offsets follow the parameters alone.
    displayStale_ = displayStale_ || reads != 0;
    // The routed offsets shown on parameters are rewritten only at block start, while the display
    // is stale or routes exist.
    if (blockStart && (displayStale_ || !params_.routes.used().empty())) {
        updateDisplayOffsets();
        displayStale_ = false;
    }
    updateGenericTargets();
    if (reads & kOperatorRead) readOperators();
    if (reads & kContinuousRead) readContinuous();
    if (reads & kDiscreteRead) updateDiscrete();
    if (reads & kTuningRead) readTuning();
    if (reads & kEnvelopeRead) readEnvelopes();
    params_.pressure = smoothedPressure_;
    readTuningExchange();
    selectTuning();
    // A smoother one step of which changed nothing stays where it is until its target moves:
    // a read that brought the same targets leaves it too (a generic route onto another
    // parameter of the groups has them read at every step).
    if (!settled_ || resync_ || ((reads & kSmoothedReads) && smootherTargetsMoved()))
        runSmoothers();
    updateFrequencies((reads & kFrequencyRead) != 0);
    // The controller's own offset writes are counted in, so they alone do not cause a full read
    // next step; any other write landing after `writes` was taken does.
    writesSeen_ = writes + ownWrites_;
    readSnapshot_ = snapshot_;
    hostMoved_ = false;
    resync_ = false;
}

void EngineController::readPressure() noexcept {
    VoiceParams& p = params_;
    // Caches the exponential per input and control rate; worked: 10 ms at 1000 Hz gives exp(-0.1),
    // about 0.905. A zero time or no control rate gives 0, so pressure jumps.
    auto coefficient = [this](CachedExp& cache, double seconds) {
        if (seconds != cache.input || controlRate_ != cache.rate) {
            cache.input = seconds;
            cache.rate = controlRate_;
            cache.result = controlRate_ > 0.0 && seconds > 0.0
                               ? std::exp(-1.0 / (controlRate_ * seconds))
                               : 0.0;
        }
        return static_cast<float>(cache.result);
    };
    if (choice(aftertouchSmoothing_, 0) == 0) {
        // With smoothing off both coefficients are 0, and the smoothed pressure equals its target
        // at every step.
        p.pressureRiseCoef = p.pressureFallCoef = 0.0f;
    } else {
        p.pressureRiseCoef = coefficient(attackCoef_, value(aftertouchAttack_, 0.0) / 1000.0);
        p.pressureFallCoef = coefficient(decayCoef_, value(aftertouchDecay_, 0.0) / 1000.0);
    }
}

void EngineController::runPressure() noexcept {
    const VoiceParams& p = params_;
    const auto target = static_cast<float>(pressure_);
    if (resync_) smoothedPressure_ = target;
    if (!advancing_) return;
    // The rise coefficient is used while pressure climbs, the fall one while it drops.
    const float c = target > smoothedPressure_ ? p.pressureRiseCoef : p.pressureFallCoef;
    // Worked: from 0 toward 1 with c = 0.905 the state becomes 0.095 after one step.
    smoothedPressure_ = (smoothedPressure_ - target) * c + target;
}

// The increments are per control step, for the voices' LFOs as much as for the global ones.
double EngineController::controlPeriod(int frames) const noexcept {
    const double rate = engine_.sampleRate() > 0.0 ? engine_.sampleRate() : 48000.0;
    // Without a control rate one step is taken to span the whole block.
    return controlRate_ > 0.0 ? 1.0 / controlRate_ : frames / rate;
}

void EngineController::readLfos(int frames) noexcept {
    const double dt = controlPeriod(frames);
    for (int k = 0; k < 2; ++k) {
        const LfoParams& q = lfo_[k];
        LfoSettings& s = params_.lfo[k];
        s.shape = static_cast<float>(value(q.shape, 25.0) / 100.0);
        s.skew = static_cast<float>(value(q.skew, 50.0) / 100.0);
        s.warp = static_cast<float>(value(q.warp, 50.0) / 100.0);
        s.phase = static_cast<float>(value(q.phase, 0.0) / 100.0);
        s.retrigger = choice(q.retrigger, 0) != 0;
        s.level = clampUnit(value(q.level, 100.0) / 100.0);
        const double delay = value(q.delay, 0.0) / 1000.0;
        // Fraction of the onset delay covered per step: a 1 ms step and a 500 ms delay give 0.002;
        // no delay gives 1, so it completes at once.
        s.delayIncrement = delay > 0.0 ? static_cast<float>(dt / delay) : 1.0f;
        const bool sync = lfoSync_[k] = choice(q.sync, 0) != 0;
        const double beats = lfoBeats_[k] = tempoDivisionBeats(choice(q.division, 8));
        // Synced, the rate follows the tempo: 120 BPM over a 1-beat division gives 2 Hz; a
        // division with no beats falls back to the free rate.
        const double hz = sync && beats > 0.0 ? tempo_ / (beats * 60.0) : value(q.rate, 2.0);
        // Cycles per control step: 2 Hz with a 1 ms step gives 0.002.
        s.increment = static_cast<float>(hz * dt);
    }
}

void EngineController::runLfos(int frames) noexcept {
    const double dt = controlPeriod(frames);
    for (int k = 0; k < 2; ++k) {
        const LfoSettings& s = params_.lfo[k];
        const bool sync = lfoSync_[k];
        const double beats = lfoBeats_[k];
        double phase = globalLfo_[k].phase + (advancing_ ? s.increment : 0.0f);
        // Locking needs the transport to play and carry both beats and tempo; otherwise the phase
        // runs free from where it stands.
        if (sync && playing_ && hasBeats_ && hasTempo_ && beats > 0.0) {
            // Locked to the song position at the end of the coming control step.
            const double cycles = (songPosition_ + dt * tempo_ / 60.0) / beats;
            // Worked: song position 3.5 beats over a 2-beat cycle gives 1.75 cycles, so phase 0.75
            // (ignoring the small step look-ahead).
            phase = cycles - std::floor(cycles);
        }
        // Unread, the waveform waits: once a route reads it, it is shaped from where it stands.
        if (!(lfosRead_ & (1u << k))) {
            moveLfo(globalLfo_[k], static_cast<float>(phase));
            continue;
        }
        runLfoWaveform(globalLfo_[k], static_cast<float>(phase), s);
        // The waveform's 0..1 output becomes bipolar: 0.75 gives 0.5.
        params_.globalLfo[k] = 2.0f * globalLfo_[k].output - 1.0f;
    }
}

std::uint16_t EngineController::routingWord() const noexcept {
    const int algorithm = algorithmChoice_;
    // A listed algorithm uses its fixed routing; any other index, such as a custom choice, takes
    // the custom word.
    if (algorithm >= 0 && algorithm < kAlgorithmCount) return algorithmRouting(algorithm);
    return customRoutingWord();
}

void EngineController::sumGlobalInputs(int first, int n, float* sums,
                                       float* macroSums) const noexcept {
    // Only the macro sums are cleared here; the caller zeroes `sums`.
    std::fill_n(macroSums, n, 0.0f);
    for (const EngineRouteRow& row : params_.routes.used()) {
        // Targets map to input indices relative to `first`: with first at SqClock and n = 3,
        // SqClock + 1 is input 1, the reset.
        const int input = row.target - first;
        if (input < 0 || input >= n || !feedsGlobalInputs(row.source)) continue;
        const float v = sourceValue(static_cast<ModSource>(row.source)) * row.depth + row.offset;
        sums[input] += v;
        if (isMacroSource(row.source)) macroSums[input] += v;
    }
}

void EngineController::readSequencer() noexcept {
    SequencerSettings& s = params_.seq;
    const bool sync = choice(seqSync_, 0) != 0;
    const double beats = tempoDivisionBeats(choice(seqDivision_, 11));
    s.rate =
        static_cast<float>(sync && beats > 0.0 ? tempo_ / (beats * 60.0) : value(seqRate_, 4.0));
    // A length outside the step count is clamped, so at least one step always plays.
    s.length = std::clamp(choice(seqLength_, 16), 1, kSequencerSteps);
    s.direction = static_cast<std::uint8_t>(std::clamp(choice(seqDirection_, 0), 0, 3));
    s.gateLength = static_cast<float>(value(seqGate_, 50.0) / 100.0);
    s.slew = static_cast<float>(value(seqSlew_, 2.0) / 1000.0);
    s.level = clampUnit(value(seqLevel_, 100.0) / 100.0);
    // Mode 0 is the trigger mode.
    s.trigMode = choice(seqMode_, 0) == 0;
    for (int i = 0; i < kSequencerSteps; ++i) {
        s.steps[i] = static_cast<float>(value(stepValues_[i], 0.0) / 100.0);
        s.gates[i] = choice(stepGates_[i], 0) != 0;
    }
}

void EngineController::runSequencer(int frames) noexcept {
    VoiceParams& p = params_;
    const SequencerSettings& s = p.seq;
    float sums[3] = {};
    sumGlobalInputs(target::SqClock, 3, sums, p.seqMacroInputs);
    SequencerInputs in;
    in.clockTargeted = p.routes.sqClockRouted;
    // Summed inputs act as clock and reset above 0.5.
    in.clock = sums[0] > 0.5f;
    in.reset = sums[1] > 0.5f;
    in.rateMod = sums[2];
    // The sequencer steps only when time passes; a zero-frame call still refreshes its outputs.
    if (frames > 0) globalSeq_.tick(s, in);
    p.globalSeq = globalSeq_.value * s.level;
    p.globalSeqGate = globalSeq_.gate ? 1.0f : 0.0f;
}

void EngineController::readFunctions() noexcept {
    for (int k = 0; k < 2; ++k) {
        const FunctionParams& q = fn_[k];
        FunctionSettings& s = params_.fn[k];
        s.rise = static_cast<float>(value(q.rise, 100.0) / 1000.0);
        s.fall = static_cast<float>(value(q.fall, 400.0) / 1000.0);
        s.response = static_cast<float>(value(q.response, 0.0) / 100.0);
        s.cycle = choice(q.cycle, 0) != 0;
        // A missing mode parameter falls back to k, so the first generator defaults to trigger
        // mode and the second does not.
        s.trigMode = choice(q.mode, k) == 0;
        s.level = clampUnit(value(q.level, 100.0) / 100.0);
    }
}

void EngineController::runFunctions(int frames) noexcept {
    VoiceParams& p = params_;
    for (int k = 0; k < 2; ++k) {
        const FunctionSettings& s = p.fn[k];
        const int base = target::Function + kFunctionInputs * k;
        float sums[kFunctionInputs] = {};
        sumGlobalInputs(base, kFunctionInputs, sums, p.fnMacroInputs[k]);
        FunctionInputs in;
        in.in = sums[FnIn];
        in.inTargeted = (p.routes.fnInputRouted >> k) & 1u;
        in.riseMod = sums[FnRise];
        in.fallMod = sums[FnFall];
        in.bothMod = sums[FnBoth];
        in.trigger = sums[FnTrig] > 0.5f;
        in.cycleMod = sums[FnCycle] > 0.5f;
        // Like the sequencer, a function generator advances only when frames pass.
        if (frames > 0) globalFn_[k].process(s, in);
        p.globalFn[k] = s.level * globalFn_[k].output;
        p.globalEor[k] = globalFn_[k].eor ? 1.0f : 0.0f;
    }
}

// A source counts as global when every voice would see the same value: macros, an LFO that is not
// retriggered, a free-running function, and the controller sources only while MPE is off, since
// MPE makes them per note.
bool EngineController::modulatorIsGlobal(std::uint8_t source) const noexcept {
    const VoiceParams& p = params_;
    if (isMacroSource(source)) return true;
    switch (static_cast<ModSource>(source)) {
    case ModSource::Lfo1:
    case ModSource::Lfo2:
        return !p.lfo[source - 3].retrigger;
    case ModSource::Function1:
    case ModSource::Function2:
        return p.fnFreeRunning[source - 23];
    case ModSource::Function1Eor:
    case ModSource::Function2Eor:
        return p.fnFreeRunning[source - 25];
    case ModSource::Wheel:
    case ModSource::Pressure:
    case ModSource::Bend:
    case ModSource::Cc1:
    case ModSource::Cc2:
    case ModSource::Cc3:
    case ModSource::Cc4:
    case ModSource::Cc5:
    case ModSource::Slide:
        return !mpeEnabled();
    default:
        return false;
    }
}

void EngineController::updateFreeRunning() noexcept {
    VoiceParams& p = params_;
    for (int k = 0; k < 2; ++k)
        p.fnFreeRunning[k] =
            p.fn[k].cycle && !p.fn[k].trigMode && !((p.routes.fnInputRouted >> k) & 1u);
    // Twice, so that one generator's flag can follow the other's.
    for (int pass = 0; pass < 2; ++pass) {
        for (const EngineRouteRow& row : p.routes.used()) {
            const int generator = (row.target - target::Function) / kFunctionInputs;
            // The index is computed before the range check, and targets below the function inputs
            // are skipped; only two generators exist.
            if (row.target < target::Function || generator > 1) continue;
            if (!modulatorIsGlobal(row.source)) p.fnFreeRunning[generator] = false;
        }
    }
}

void EngineController::sumMacros() noexcept {
    std::fill(std::begin(macroSums_), std::end(macroSums_), 0.0f);
    for (const EngineRouteRow& row : params_.routes.used()) {
        // Sums only macro sources, across every target; the operator, continuous and frequency
        // reads add them to their parameters.
        if (isMacroSource(row.source) && row.target < target::kCount)
            macroSums_[row.target] +=
                sourceValue(static_cast<ModSource>(row.source)) * row.depth + row.offset;
    }
}

float EngineController::rowValue(std::uint8_t source) const noexcept {
    const auto s = static_cast<ModSource>(source);
    // When a newest voice was found, per-voice sources take that voice's values; without one,
    // velocity and note read 0 and the rest fall to the global value.
    if (newestFound_) {
        if (const int slotIndex = modSourceIndex(s); slotIndex >= 0)
            return newestSources_[slotIndex];
    }
    if (s == ModSource::Velocity) return newestFound_ ? newestVelocity_ : 0.0f;
    if (s == ModSource::Note) return newestFound_ ? newestNote_ : 0.0f;
    return sourceValue(s);
}

void EngineController::updateDisplayOffsets() noexcept {
    float sums[target::kCount] = {};
    for (const EngineRouteRow& row : params_.routes.used()) {
        if (row.target < target::kCount)
            sums[row.target] += rowValue(row.source) * row.depth + row.offset;
    }
    for (int t = 0; t < target::kCount; ++t) {
        ParameterState* s = engineTargets_[t];
        if (s == nullptr) continue;
        // Frequency and the generators' times move along their knob, not in plain units.
        const int input = (t - target::Function) % kFunctionInputs;
        const bool generatorTime = t >= target::Function &&
                                   t < target::Function + 2 * kFunctionInputs &&
                                   (input == FnRise || input == FnFall);
        const bool positional = t == target::FilterFreq || generatorTime;
        double offset;
        if (positional) {
            const ParameterDescriptor& d = *s->descriptor;
            const double v = s->plain();
            // Worked: a knob at 0.4 of its travel with a sum of 0.3 lands at 0.7, and the offset
            // is the plain value there minus the present plain value; beyond the ends the sum is
            // clamped.
            offset = d.fromNormalized(std::clamp(d.toNormalized(v) + sums[t], 0.0, 1.0)) - v;
        } else {
            offset = modTargetFromUnits(static_cast<std::uint8_t>(t), sums[t]);
        }
        // Each routed offset write bumps the rig's counter; what the call returns is added so
        // updateBlock can discount it.
        ownWrites_ += s->setRoutedOffset(offset);
    }
}

void EngineController::readOperators() noexcept {
    for (int i = 0; i < kOperatorCount; ++i) {
        smootherTargets_[OpLevel + i] =
            clampUnit(value(op_[i].level, 0.0) / 100.0 + macroSums_[target::OpLevel + i]);
        smootherTargets_[OpWarp + i] = static_cast<float>(std::clamp(
            value(op_[i].warp, 0.0) / 100.0 + macroSums_[target::OpWarp + i], -1.0, 1.0));
    }
}

float EngineController::percent(State s, double fallback, int targetIndex) const noexcept {
    // A negative index means the parameter takes no macro sum.
    const double macro = targetIndex >= 0 ? macroSums_[targetIndex] : 0.0;
    return clampUnit(value(s, fallback) / 100.0 + macro);
}

float EngineController::levelTarget(int targetIndex, float scale, float initial) const noexcept {
    const ParameterState* s = engineTargets_[targetIndex];
    // A nonzero scale reads the target as a percentage, defaulting to initial times 100; zero
    // scale uses the knob's normalized position, so 0.25 plus a macro sum of 0.1 gives 0.35.
    if (scale != 0.0f) return percent(s, 100.0 * initial, targetIndex);
    const double position =
        s != nullptr ? s->descriptor->toNormalized(s->effectiveValue()) : initial;
    return clampUnit(position + macroSums_[targetIndex]);
}

void EngineController::readContinuous() noexcept {
    float* t = smootherTargets_;
    t[Detune] = percent(detune_, 0.0, target::Detune);
    t[Master] = percent(master_, 80.0, -1);
    t[PreFx] = percent(preFx_, 100.0, -1);
#define ZV_LEVEL_READ(field, name, number, id, scale, initial)                                     \
    t[name] = levelTarget(target::name, scale, initial);
    ZV_LEVEL_TARGETS(ZV_LEVEL_READ)
#undef ZV_LEVEL_READ
}

float EngineController::smooth(int index) noexcept {
    Smoother& s = smoothers_[index];
    const float target = smootherTargets_[index];
    // On a resync each smoother is put on its target before stepping, so nothing glides after a
    // reset.
    if (resync_) s.state = target;
    if (advancing_) {
        const float before = s.state;
        // Worked: with coefficient 0.064, from 0 toward 1 the state becomes 0.064.
        s.state += (target - s.state) * s.coefficient;
        // Compares bit patterns, so a step counts as movement only when the stored value actually
        // changed.
        smootherMoved_ = smootherMoved_ || std::memcmp(&before, &s.state, sizeof before) != 0;
    }
    return s.state;
}

bool EngineController::smootherTargetsMoved() const noexcept {
    // Compares against the targets the smoothers last ran toward.
    return std::memcmp(smootherTargets_, smootherTargetsRun_, sizeof smootherTargets_) != 0;
}

void EngineController::runSmoothers() noexcept {
    VoiceParams& p = params_;
    // Recorded before stepping so the next step compares its fresh targets with what this run
    // aimed at.
    std::copy(std::begin(smootherTargets_), std::end(smootherTargets_), smootherTargetsRun_);
    smootherMoved_ = false;
    p.levelExponent = kLevelExponent<float>;
    for (int i = 0; i < kOperatorCount; ++i) {
        const float level = smooth(OpLevel + i);
        const float warp = smooth(OpWarp + i);
        p.opLevel[i] = level;
        p.opWarpSmoothed[i] = p.opWarp[i] = warp;
        // The power is only recomputed when the smoothed level changes, which a settled smoother
        // never does.
        if (level != levelCache_[i]) {
            levelCache_[i] = level;
            amplitudeCache_[i] = std::pow(level, p.levelExponent);
        }
        p.opAmplitude[i] = amplitudeCache_[i];
    }
    p.detune = smooth(Detune);
    p.master = smooth(Master);
    p.preFxLevel = smooth(PreFx);
#define ZV_LEVEL_UPDATE(field, name, number, id, scale, initial) p.field = smooth(name);
    ZV_LEVEL_TARGETS(ZV_LEVEL_UPDATE)
#undef ZV_LEVEL_UPDATE
    p.env1Level = smooth(Env1Level);
    p.env2Level = smooth(Env2Level);
    // Only a step can settle them: a recompute between steps does not advance.
    settled_ = advancing_ && !smootherMoved_;
}

void EngineController::updateDiscrete() noexcept {
    VoiceParams& p = params_;
    p.voiceMode = choice(voiceMode_, 0);
    p.bend = static_cast<float>(bend_);
    p.slide = static_cast<float>(slide_);
    p.wheel = static_cast<float>(wheel_);
    for (int i = 0; i < 5; ++i) {
        // A missing CC number parameter defaults to 1..5 by slot; an invalid number marks the slot
        // -1 and reads 0.
        const int number = choice(ccNumbers_[i], i + 1);
        const bool valid = number >= 0 && number < 128;
        p.ccNumbers[i] = valid ? number : -1;
        p.ccValues[i] = valid ? static_cast<float>(ccMemory_[number]) : 0.0f;
    }
    // The bend range is 48 unless the override is on.
    p.bendRange = choice(bendOverride_, 0) != 0 ? value(bendRange_, 48.0) : 48.0;

    const double glideSeconds = value(portamento_, 0.0) / 1000.0;
    if (glideSeconds != glide_.input || controlRate_ != glide_.rate) {
        glide_.input = glideSeconds;
        glide_.rate = controlRate_;
        // A time constant of a third of the glide time, so about 95 percent (1 - e^-3) is covered
        // within the glide; worked: 300 ms at 1000 Hz gives about 0.00995 per step. Zero glide or
        // no control rate gives 1, a jump.
        glide_.result = glideSeconds > 0.0 && controlRate_ > 0.0
                            ? 1.0 - std::exp(-(1.0 / controlRate_) / (glideSeconds / 3.0))
                            : 1.0;
    }
    p.glideCoef = static_cast<float>(glide_.result);

    const int foldMode = choice(foldMode_, 0);
    p.foldMode =
        foldMode == kFoldAsymmetric || foldMode == kFoldSoftClip ? foldMode : kFoldSymmetric;
    const int stage = choice(outputStage_, 0);
    p.outputStage = stage == 1 || stage == 2 ? stage : 0;
    p.velocityAmount = p.lpgVelocity = clampUnit(value(velocity_, 100.0) / 100.0);
    const double response = value(lpgResponse_, 0.0);
    if (response != lpgResponseCache_.input) {
        lpgResponseCache_.input = response;
        // Worked: a response of 100 gives 0.5, of 0 gives 1.
        lpgResponseCache_.result = std::exp2(-response / 100.0);
    }
    p.lpgResponse = static_cast<float>(lpgResponseCache_.result);
    p.subType = choice(subType_, 0);
    p.noiseType = choice(noiseType_, 0);
    p.filterType = choice(filterType_, 0);
    // In semitones: range 2 is the centre and each step is an octave, tune is in cents, and the
    // bend adds up to two semitones. Range 3, tune 50 and bend 0.5 give 12 + 0.5 + 1 = 13.5.
    p.pitchOffset = 12.0 * (choice(range_, 2) - 2) + value(tune_, 0.0) / 100.0 + 2.0 * bend_;
}

void EngineController::readTuning() noexcept {
    VoiceParams& p = params_;
    mtsChoice_ = choice(mts_, 0) != 0;
    p.retuneContinuous = choice(retune_, 1) != 0;
    // Per-channel tuning only applies while MPE is off.
    p.perChannelTuning = choice(mpe_, 0) == 0;
}

// Every step: the tuning master may come and go, and a new table may arrive, at any time.
void EngineController::selectTuning() noexcept {
    VoiceParams& p = params_;
    // An external tuning is used only while it is chosen and active; otherwise an active table,
    // otherwise none.
    if (mtsChoice_ && mtsTuning_ != nullptr && mtsTuning_->isActive())
        p.tuning = mtsTuning_;
    else if (tableTuning_.active)
        p.tuning = &tableTuning_;
    else
        p.tuning = nullptr;
}

void EngineController::readEnvelopes() noexcept {
    VoiceParams& p = params_;
    for (int k = 0; k < 2; ++k) {
        const EnvelopeParams& q = env_[k];
        EnvelopeSettings& s = k == 0 ? p.env1 : p.env2;
        s.attack = static_cast<float>(value(q.attack, 5.0) / 1000.0);
        s.decay = static_cast<float>(value(q.decay, 200.0) / 1000.0);
        s.sustain = clampUnit(value(q.sustain, 80.0) / 100.0);
        s.release = static_cast<float>(value(q.release, 200.0) / 1000.0);
        s.attackCurve = static_cast<float>(value(q.attackCurve, 0.0) / 100.0);
        s.fallCurve = static_cast<float>(value(q.fallCurve, 0.0) / 100.0);
        // The envelope level goes through its smoother rather than straight to the voices.
        smootherTargets_[k == 0 ? Env1Level : Env2Level] = percent(q.level, 100.0, -1);
    }
}

// Between reads only the smoothed detune can move the frequencies.
void EngineController::updateFrequencies(bool reread) noexcept {
    VoiceParams& p = params_;
    int ratio[kOperatorCount];
    int mode[kOperatorCount];
    double free[kOperatorCount];
    double fixed[kOperatorCount];
    double pitch[kOperatorCount];
    // A detune change alone forces a recompute; when nothing is reread the cached values stand in
    // for the parameters.
    bool changed = p.detune != detuneCache_;
    for (int i = 0; reread && i < kOperatorCount; ++i) {
        ratio[i] =
            std::clamp(choice(op_[i].ratio, 1), 0, static_cast<int>(kFrequencyRatios.size()) - 1);
        mode[i] = choice(op_[i].mode, 0);
        free[i] = value(op_[i].free, 1.0);
        fixed[i] = value(op_[i].fixed, 440.0);
        pitch[i] = value(op_[i].pitch, 0.0) + macroSums_[target::OpPitch + i];
        changed = changed || ratio[i] != ratioCache_[i] || mode[i] != modeCache_[i] ||
                  free[i] != freeCache_[i] || fixed[i] != fixedCache_[i] ||
                  pitch[i] != pitchCache_[i];
    }
    if (!changed) return;
    if (!reread) {
        std::copy_n(ratioCache_, kOperatorCount, ratio);
        std::copy_n(modeCache_, kOperatorCount, mode);
        std::copy_n(freeCache_, kOperatorCount, free);
        std::copy_n(fixedCache_, kOperatorCount, fixed);
        std::copy_n(pitchCache_, kOperatorCount, pitch);
    }
    const double detune = p.detune;
    for (int i = 0; i < kOperatorCount; ++i) {
        ratioCache_[i] = ratio[i];
        modeCache_[i] = mode[i];
        freeCache_[i] = free[i];
        fixedCache_[i] = fixed[i];
        pitchCache_[i] = pitch[i];
        // Pitch in semitones as a factor: 12 gives 2, -12 gives 0.5.
        const double m = std::exp2(pitch[i] / 12.0);
        if (mode[i] == kFreqModeFixed) {
            // Fixed mode plays the Hz value times the pitch factor, independent of the note and of
            // detune.
            p.opFixedIncrement[i] = phaseIncrement(m * fixed[i] * p.phaseScale);
            p.opRatioMode[i] = false;
            continue;
        }
        const double r =
            m * (mode[i] == kFreqModeFree ? free[i]
                                          : kFrequencyRatios[static_cast<std::size_t>(ratio[i])]);
        // Detune lowers each operator by 15 * (i / 3) * detune² semitones: operator 0 is
        // untouched, and at detune 0.5 operator 3 drops 3.75 semitones.
        p.opRatio[i] = r * std::exp2(-15.0 * (i / 3.0) * detune * detune / 12.0);
        p.opRatioMode[i] = true;
    }
    detuneCache_ = detune;
}

} // namespace zorvalinth::dsp
