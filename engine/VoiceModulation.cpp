#include "engine/Voice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <new>

namespace zorvalinth::dsp {

namespace {

constexpr std::uint32_t bit(int slotIndex) noexcept {
    return 1u << slotIndex;
}

} // namespace

void Voice::rebuildMatrix() noexcept {
    std::fill(std::begin(constOffsets), std::end(constOffsets), 0.0f);
    std::fill(&depths[0][0], &depths[0][0] + kVoiceSourceSlots * target::kCount, 0.0f);
    for (const EngineRouteRow& row : vp->routes.used()) {
        if (row.target >= target::kCount) continue;
        const auto source = static_cast<ModSource>(row.source);
        if (source == ModSource::Velocity) {
            constOffsets[row.target] += velocity * row.depth + row.offset;
        } else if (source == ModSource::Note) {
            constOffsets[row.target] +=
                static_cast<float>((notePitch + 9.0) / 60.0) * row.depth + row.offset;
        } else if (const int k = modSourceIndex(source); k >= 0) {
            depths[k][row.target] += row.depth;
            constOffsets[row.target] += row.offset;
        }
    }
    updateRouteMask();
}

void Voice::updateRouteMask() noexcept {
    routeMask = 0;
    int terms = 0;
    for (int t = 0; t < target::kCount; ++t) {
        firstTerm_[t] = static_cast<std::uint8_t>(terms);
        for (int k = 0; k < kVoiceSourceSlots; ++k)
            if (depths[k][t] != 0.0f) { // NaN counts as set
                routeMask |= bit(k);
                routeTerms_[terms++] = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(k),
                                        depths[k][t]};
            }
    }
    firstTerm_[target::kCount] = static_cast<std::uint8_t>(terms);
    for (int t = 0; t < target::kCount; ++t)
        offsets_[t] = constOffsets[t] + noteMod[t];
    staleTotals_ = ~std::uint64_t{0};
    routesActive = routeMask != 0;
    for (int t = 0; t < target::kCount && !routesActive; ++t)
        routesActive = constOffsets[t] != 0.0f || noteMod[t] != 0.0f;
}

float Voice::sum(int t) const noexcept {
    return totals[t];
}

void Voice::updateSources() noexcept {
    // The other sources stand since runModulators or updateAfterNoteChange took them.
    const bool finite = takeModulators();
    // The inputs of generators that ran are added up where they are read (runModulators);
    // otherwise here, with the others: a generator that starts to run adds them up anew first.
    if (generatorsRunning_ == 0) {
        addUpTargets<0, target::kCount>(finite);
        return;
    }
    addUpTargets<0, target::Function>(finite);
    addUpTargets<target::SqRate + 1, target::kCount>(finite);
}

template <int From, int To> void Voice::addUpTargets(bool finite) noexcept {
    // Each target adds its terms in source order. A zero depth adds only a zero, which leaves a
    // total as it is (never -0 from its start on), so only the nonzero depths count, unless a
    // source is not finite: then 0 x inf or 0 x NaN is NaN, and every routed source counts.
    static_assert(To <= 64);
    constexpr std::uint64_t kRange = ((std::uint64_t{1} << (To - From)) - 1) << From;
    if (finite) {
        // The targets without terms hold their offsets from the last time they were written.
        if (staleTotals_ & kRange) {
            std::copy(offsets_ + From, offsets_ + To, totals + From);
            staleTotals_ &= ~kRange;
        }
        // A target's terms follow each other: their sum stays in a register instead of going
        // through its slot after each term.
        const RouteTerm* term = routeTerms_ + firstTerm_[From];
        const RouteTerm* const end = routeTerms_ + firstTerm_[To];
        while (term != end) {
            const int t = term->target;
            float total = offsets_[t];
            do {
                total += term->depth * sources[term->source];
            } while (++term != end && term->target == t);
            totals[t] = total;
        }
        return;
    }
    staleTotals_ |= kRange;
    // Source by source over the targets at once (it vectorises), the sums kept in registers.
    constexpr int kTargets = To - From;
    float sums[kTargets];
    std::copy(offsets_ + From, offsets_ + To, sums);
    for (std::uint32_t mask = routeMask; mask != 0; mask &= mask - 1) {
        const int k = std::countr_zero(mask);
        const float value = sources[k];
        for (int t = 0; t < kTargets; ++t)
            sums[t] += depths[k][From + t] * value;
    }
    std::copy(std::begin(sums), std::end(sums), totals + From);
}

namespace {

// Sets a source slot. Returns +0 unless the value is infinite or NaN (x - x), so that an OR over
// the values set is 0 when all are finite: taken from the values in registers as they are made,
// since reading the slots just written back in vectors, wider than they were written, would
// wait for the stores to retire.
std::uint32_t setSource(float* out, int k, float value) noexcept {
    out[k] = value;
    return std::bit_cast<std::uint32_t>(value - value);
}

#if defined(__SSE2__)
// Both lanes lie in [0, 2^32), where phaseIncrement is wrappedRound (false for a NaN).
bool withinCycle(const __m128d& x) noexcept {
    const __m128d within =
        _mm_and_pd(_mm_cmpge_pd(x, _mm_setzero_pd()), _mm_cmplt_pd(x, _mm_set1_pd(4294967296.0)));
    return _mm_movemask_pd(within) == 3;
}
#endif

} // namespace

bool Voice::takeModulators() noexcept {
    // An unrouted slot that is not finite only sends the totals the long way, which adds the
    // routed sources up to the same bits.
    return (modulatorValues(sources) | inputsNonFinite_) == 0;
}

std::uint32_t Voice::inputValues(float out[kVoiceSourceSlots]) const noexcept {
    const VoiceParams& p = *vp;
    std::uint32_t bad = setSource(out, slot::Env1, env1.value() * p.env1Level);
    bad |= setSource(out, slot::Env2, env2.value() * p.env2Level);
    bad |= setSource(out, slot::Bend, expressionTouched ? noteBend : p.bend);
    bad |= setSource(out, slot::Pressure, expressionTouched ? smoothPressure : p.pressure);
    bad |= setSource(out, slot::Slide, expressionTouched ? smoothSlide : p.slide);
    bad |= setSource(out, slot::Wheel, wheelSet ? smoothWheel : p.wheel);
    for (int j = 0; j < 5; ++j) {
        float v = p.ccValues[j];
        if (p.ccNumbers[j] == 74 && slideSet)
            v = smoothSlide;
        else if (p.ccNumbers[j] == 1 && wheelSet)
            v = smoothWheel;
        bad |= setSource(out, slot::Cc + j, v);
    }
    return bad;
}

std::uint32_t Voice::modulatorValues(float out[kVoiceSourceSlots]) const noexcept {
    const VoiceParams& p = *vp;
    std::uint32_t bad = 0;
    for (int k = 0; k < 2; ++k) {
        const float v = p.lfo[k].retrigger ? 2.0f * lfo[k].output - 1.0f : p.globalLfo[k];
        bad |= setSource(out, slot::Lfo + k, v * p.lfo[k].level * lfoFade[k]);
        if (p.fnFreeRunning[k]) {
            bad |= setSource(out, slot::Function + k, p.globalFn[k]);
            bad |= setSource(out, slot::Eor + k, p.globalEor[k]);
        } else {
            bad |= setSource(out, slot::Function + k, fn[k].output * p.fn[k].level);
            out[slot::Eor + k] = fn[k].eor ? 1.0f : 0.0f;
        }
    }
    bad |= setSource(out, slot::Seq, seq.value * p.seq.level);
    out[slot::SeqGate] = seq.gate ? 1.0f : 0.0f;
    return bad;
}

unsigned Voice::runningGenerators() const noexcept {
    const VoiceParams& p = *vp;
    const std::uint32_t used = routeMask | p.routes.sourceMask;
    unsigned running = 0;
    for (int k = 0; k < 2; ++k)
        if (!p.fnFreeRunning[k] && (used & (bit(slot::Function + k) | bit(slot::Eor + k))))
            running |= 1u << k;
    if (used & (bit(slot::Seq) | bit(slot::SeqGate))) running |= kSequencerRuns;
    return running;
}

void Voice::runModulators() noexcept {
    const VoiceParams& p = *vp;
    // The generators read only their inputs: the voice's own targets wait until they ran.
    inputsNonFinite_ = inputValues(sources);
    const unsigned running = generatorsRunning_ = runningGenerators();
    // Without one, updateSources takes the modulators once and adds up the unread inputs with
    // the other targets.
    if (running == 0 && routesActive) return;
    // Generators at rest that nothing can wake need no inputs: updateSources takes the
    // modulators for the targets read.
    if (routesActive && generatorsRest(running)) return;
    addUpTargets<target::Function, target::SqRate + 1>(takeModulators());
    for (int k = 0; k < 2; ++k) {
        if (!(running & (1u << k))) continue;
        const int base = target::Function + 6 * k;
        const float* macro = p.fnMacroInputs[k];
        FunctionInputs in;
        in.in = sum(base + FnIn) + macro[FnIn];
        in.inTargeted = (p.routes.fnInputRouted >> k) & 1u;
        in.riseMod = sum(base + FnRise) + macro[FnRise];
        in.fallMod = sum(base + FnFall) + macro[FnFall];
        in.bothMod = sum(base + FnBoth) + macro[FnBoth];
        in.trigger = sum(base + FnTrig) + macro[FnTrig] > 0.5f;
        in.cycleMod = sum(base + FnCycle) + macro[FnCycle] > 0.5f;
        fn[k].process(p.fn[k], in);
    }
    if (running & kSequencerRuns) {
        SequencerInputs in;
        in.clockTargeted = p.routes.sqClockRouted;
        in.clock = sum(target::SqClock) + p.seqMacroInputs[0] > 0.5f;
        in.reset = sum(target::SqReset) + p.seqMacroInputs[1] > 0.5f;
        in.rateMod = sum(target::SqRate) + p.seqMacroInputs[2];
        seq.tick(p.seq, in);
    }
}

bool Voice::generatorsRest(unsigned running) noexcept {
    const VoiceParams& p = *vp;
    if (running & kSequencerRuns) return false;
    for (int k = 0; k < 2; ++k) {
        if (!(running & (1u << k))) continue;
        if (!fn[k].resting(p.fn[k]) || ((p.routes.fnInputRouted >> k) & 1u)) return false;
        // Trigger and cycle inputs without routed sources: their totals are the offsets alone,
        // or NaN while a source is not finite, which fires neither.
        const int trigger = target::Function + 6 * k + FnTrig;
        static_assert(FnCycle == FnTrig + 1);
        if (firstTerm_[trigger] != firstTerm_[trigger + 2]) return false;
        const float* macro = p.fnMacroInputs[k];
        for (int i = 0; i < 2; ++i)
            if (offsets_[trigger + i] + macro[FnTrig + i] > 0.5f) return false;
    }
    for (int k = 0; k < 2; ++k)
        if (running & (1u << k)) fn[k].stayAtRest();
    return true;
}

void Voice::runLfos() noexcept {
    const VoiceParams& p = *vp;
    const std::uint32_t used = routeMask | p.routes.sourceMask;
    for (int k = 0; k < 2; ++k) {
        const LfoSettings& settings = p.lfo[k];
        if (settings.retrigger && (used & bit(slot::Lfo + k)))
            runVoiceLfo(lfo[k], lfo[k].phase + settings.increment, settings);
        lfoFade[k] = std::fmin(lfoFade[k] + settings.delayIncrement, 1.0f);
    }
}

void Voice::updateModulation() noexcept {
    const VoiceParams& p = *vp;
    if (!routesActive) {
        for (int i = 0; i < kOperatorCount; ++i) {
            ops[i].amplitude = p.opAmplitude[i];
            ops[i].warp = p.opWarp[i];
        }
        static_cast<LevelTargetValues&>(*this) = p;
        return;
    }
    updateSources();
    for (int i = 0; i < kOperatorCount; ++i) {
        const std::array<float, 2> level{clampUnit(p.opLevel[i] + sum(target::OpLevel + i)),
                                         p.levelExponent};
        ops[i].amplitude =
            amplitudeMemo_[i].get(level, [&] { return vp->levelFactors.amplitude(i, level); });
        ops[i].warp = clampSigned(p.opWarpSmoothed[i] + sum(target::OpWarp + i));
    }
#define ZV_MODULATE(field, name, number, id, scale, initial)                                       \
    field = clampUnit(p.field + sum(target::name));
    ZV_LEVEL_TARGETS(ZV_MODULATE)
#undef ZV_MODULATE
}

bool Voice::pitchMultipliers(double out[kOperatorCount]) noexcept {
    for (int i = 0; i < kOperatorCount; ++i)
        out[i] = 1.0;
    if (!routesActive) return false;
    bool applied = false;
    // A route onto every operator's pitch gives each the same amount: the factor of the one
    // before is taken again (the memos of the skipped ones keep a factor of their own inputs).
    float previous = 0.0f;
    double factor = 1.0;
    for (int i = 0; i < kOperatorCount; ++i) {
        const float a = sum(target::OpPitch + i);
        if (a != 0.0f) {
            if (a != previous)
                factor =
                    pitchMemo_[i].get(a, [this, a] { return vp->pitchFactors.ofSemitones(a); });
            out[i] = factor;
            previous = a;
            applied = true;
        }
    }
    const float a = sum(target::Detune);
    if (a != 0.0f) {
        const PitchFactors::DetuneInputs in{a, vp->detune};
        const std::array<double, kOperatorCount>& factor =
            detuneMemo_.get(in, [this, &in] { return vp->pitchFactors.ofDetune(in); });
        for (int j = 1; j < kOperatorCount; ++j)
            if (vp->opRatioMode[j]) out[j] *= factor[j];
        applied = true;
    }
    return applied;
}

void Voice::updateSpread() noexcept {
    if (!spreadInputs_.take(vp->routingWord, spread, xmod, regen, ops))
        return; // usually nothing moved since the last sub-block
    const unsigned carriers = vp->routingWord >> 8;
    const LevelFactors::CarrierPans& pans = panMemo_.get(
        {carriers, spread}, [carriers, this] { return vp->levelFactors.pans(carriers, spread); });
    std::uint8_t audible = 0;
    for (int i = 0; i < kOperatorCount; ++i) {
        const float gain = (carriers & (1u << i)) ? ops[i].amplitude : 0.0f;
        carrierLeft_[i] = gain * pans.left[i];
        carrierRight_[i] = gain * pans.right[i];
        if (gain != 0.0f) audible |= static_cast<std::uint8_t>(1u << i);
    }
    // Made in place: a copy of the plan would read it in wider pieces than it was written in,
    // and wait for those writes to retire.
    ::new (static_cast<void*>(&network_))
        FmNetworkPlan(FmNetworkPlan::make(ops, vp->routingWord, xmod, regen, audible));
}

void Voice::updateSoundSettings() noexcept {
    const VoiceParams& p = *vp;
    sub.type = p.subType;
    sub.levelTarget = std::fmax(0.0f, subLevel);
    sub.warpTarget = clampUnit(subWarp);
    noiseMemo_.get({p.noiseType, noiseColor}, [&] {
        for (NoiseGenerator& source : noise)
            source.setShape(p.noiseType, noiseColor);
        return true;
    });
    updateFilterSettings();
}

void Voice::updatePhaseIncrements() noexcept {
    const VoiceParams& p = *vp;
    const double pitch = currentPitch + p.pitchOffset + notePitchOffset;
    if (!(pitch == pitchCache)) {
        baseIncrement = std::exp2(pitch / 12.0) * 440.0 * p.phaseScale;
        pitchCache = pitch;
    }
    const auto unrounded = [&](int i) noexcept {
        double x = p.opRatioMode[i] ? p.opRatio[i] * baseIncrement
                                    : static_cast<double>(p.opFixedIncrement[i]);
        if (multipliersActive_) x *= multipliers_[i];
        return x;
    };
#if defined(__SSE2__)
    // Made in registers, never read back from memory wider than written.
    static_assert(kOperatorCount == 4, "the four increments are rounded in one vector");
    const __m128d low = _mm_set_pd(unrounded(1), unrounded(0));
    const __m128d high = _mm_set_pd(unrounded(3), unrounded(2));
    if (withinCycle(low) && withinCycle(high)) {
        alignas(16) std::uint32_t increments[4];
        _mm_store_ps(
            reinterpret_cast<float*>(increments),
            _mm_shuffle_ps(twoWrappedRounds(low), twoWrappedRounds(high), _MM_SHUFFLE(2, 0, 2, 0)));
        for (int i = 0; i < 4; ++i)
            ops[i].increment = increments[i];
        return;
    }
#endif
    for (int i = 0; i < kOperatorCount; ++i)
        ops[i].increment = phaseIncrement(unrounded(i));
}

void Voice::invalidateMemos() noexcept {
    for (int i = 0; i < kOperatorCount; ++i) {
        amplitudeMemo_[i].invalidate();
        pitchMemo_[i].invalidate();
    }
    detuneMemo_.invalidate();
    panMemo_.invalidate();
    filterMemo_.invalidate();
    noiseMemo_.invalidate();
}

void Voice::updateAfterNoteChange() noexcept {
    if (routesActive) inputsNonFinite_ = inputValues(sources); // the modulators follow
    updateModulation();
    updateSpread();
    multipliersActive_ = pitchMultipliers(multipliers_);
    updatePhaseIncrements();
}

void Voice::configureLpg() noexcept {
    const int stage = vp->outputStage;
    const float response = vp->lpgResponse;
    if (stage == 0) {
        lpgTail = 0;
        lpgStageCache = 0;
        return;
    }
    if (stage == lpgStageCache && response == lpgResponseCache) return;
    const bool first = lpgStageCache == 0;
    const bool stageChanged = stage != lpgStageCache;
    lpgStageCache = stage;
    lpgResponseCache = response;
    LpgConfig config;
    config.type = stage == 1 ? LpgConfig::kGate : LpgConfig::kBoth;
    config.updateInterval = lpgChunkMax;
    config.response = response;
    for (LowPassGate& gate : lpg)
        gate.configure(config);
    const LpgConfig& cell = lpg[0].config(); // as clamped by the gate
    lpgRingFastCoef =
        static_cast<float>(std::exp(-1.0 / (lpgRate * cell.decayFast * cell.response)));
    lpgRingSlowCoef =
        static_cast<float>(std::exp(-1.0 / (lpgRate * cell.decaySlow * cell.response)));
    lpgRingMix = static_cast<float>(cell.mix);
    lpgTailStart = static_cast<int>(lpgTailLength * static_cast<double>(response));
    if (first) lpgTail = lpgTailStart;
    if (stageChanged) {
        lpgGainDelay = lpgGainRampLength;
        lpgGain = 1.0f;
        updateLpgNormalisation();
    }
}

void Voice::updateLpgNormalisation() noexcept {
    lpgGainTarget = 1.0f;
    if (vp->outputStage == 1) {
        const double level = vp->env1Level * 10.0;
        const double dark = lpg[0].config().darkResistance;
        const double a = lpgStaticGain(lpgVelocityGain * level, dark);
        const double b = lpgStaticGain(level, dark);
        const double h = 5000.0 / (2.0 / lpg[0].conductance() + 5000.0);
        lpgGainTarget = static_cast<float>(b * lpgVelocityGain / std::max(h, a));
    }
    lpgGainStep = (lpgGainTarget - lpgGain) / static_cast<float>(lpgGainRampLength);
}

} // namespace zorvalinth::dsp
