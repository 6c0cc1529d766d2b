#include "engine/Voice.h"

#include "engine/CarrierMix.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

namespace zorvalinth::dsp {

void Voice::resetFilters() noexcept {
    filter[0].reset();
    // The right filter may have missed settings while it rested (below): it restarts as the left.
    filter[1] = filter[0];
    filterMono = true;
    filterSync = false;
}

void Voice::updateFilterSettings() noexcept {
    const int type = vp->filterType;
    if (type != filterTypeCache) {
        if (filterTypeCache == 0 && type > 0) resetFilters();
        filterTypeCache = type;
        if (type > 0)
            for (ovsp_morla_filters& f : filter)
                f.setType(type - 1);
    }
    if (type <= 0) return;
    filterMemo_.get({type, filterFreq, filterQ, filterDrive}, [this] {
        FilterFactors& factors = vp->filterFactors;
        const float hz = factors.cutoff(filterFreq);
        // While the sides are equal the right filter rests, and takes the left one's state,
        // settings and all, when they part. A right filter set as the left one takes the left
        // one's new coefficients rather than working them out again.
        const bool rests = filterMono && filterSync;
        const bool twin = !rests && filter[1].sameSettings(filter[0]);
        for (ovsp_morla_filters& f : std::span(filter, rests || twin ? 1 : 2)) {
            factors.setFrequencyAndQ(f, hz, filterQ);
            f.setDrive(filterDrive);
        }
        if (twin) filter[1].takeSettings(filter[0]);
        return true;
    });
}

namespace {

// Whether both sides of block samples [from, to) compare equal, four samples at a time: only a
// mono voice's sides are compared, and they are equal to the end, so no early exit would be taken.
bool sidesEqual(const VoiceBlock& block, int from, int to) noexcept {
    using Four = float __attribute__((vector_size(4 * sizeof(float))));
    decltype(Four{} != Four{}) differ{};
    int s = from;
    for (; s + 4 <= to; s += 4) {
        Four left, right;
        std::memcpy(&left, block.left + s, sizeof left);
        std::memcpy(&right, block.right + s, sizeof right);
        differ |= left != right;
    }
    bool equal = (differ[0] | differ[1] | differ[2] | differ[3]) == 0;
    for (; s < to; ++s)
        equal = equal && block.left[s] == block.right[s];
    return equal;
}

// While `mono` holds and both sides of block samples [from, to) are equal, only the left one of
// a pair of filters or gates runs (false); once the sides part, the right one takes the left
// one's state and both run from then on (true).
template <class Processor>
bool stereoPair(const VoiceBlock& block, int from, int to, bool& mono, bool& sync,
                Processor (&pair)[2]) noexcept {
    if (mono && sidesEqual(block, from, to)) {
        sync = true;
        return false;
    }
    if (sync) {
        pair[1] = pair[0];
        sync = false;
    }
    mono = false;
    return true;
}

} // namespace

bool Voice::filterStereo(int from, int to) noexcept {
    return stereoPair(block, from, to, filterMono, filterSync, filter);
}

bool Voice::gateStereo(int from, int to) noexcept {
    return stereoPair(block, from, to, lpgMono, lpgSync, lpg);
}

bool Voice::gatesCrossfading() const noexcept {
    // Once the sides have been equal, the right gate takes the left one's state when they part:
    // its own crossfade (left unfinished while only the left gate ran) never sounds.
    return lpg[0].crossfading() || (lpg[1].crossfading() && !(lpgMono && lpgSync));
}

void Voice::runControlStep() noexcept {
    const VoiceParams& p = *vp;
    if (hasNote && p.routes.sequence != routingSequence) {
        rebuildMatrix();
        routingSequence = p.routes.sequence;
    }
    smoothSlide += (noteSlide - smoothSlide) * slideCoef;
    smoothWheel += (noteWheel - smoothWheel) * wheelCoef;
    const float c = notePressure > smoothPressure ? p.pressureRiseCoef : p.pressureFallCoef;
    smoothPressure = (smoothPressure - notePressure) * c + notePressure;
    if (routesActive || p.routes.sourceMask != 0) runModulators();
    runLfos();

    const double d = targetPitch - currentPitch;
    if (std::fabs(d) >= 0.01) {
        currentPitch += p.glideCoef * d;
        pitchCache = std::numeric_limits<double>::quiet_NaN();
    } else {
        currentPitch = targetPitch;
    }

    updateModulation();
    updateSpread();
    updateSoundSettings();
    multipliersActive_ = pitchMultipliers(multipliers_);
    configureLpg();
    updatePhaseIncrements();
}

Voice::BlockState Voice::renderBlock(float* mixLeft, float* mixRight, int n,
                                     bool controlStep) noexcept {
    // A note that starts between control steps takes its step at once, then joins the grid.
    if (controlStep || stepDue) runControlStep();
    stepDue = false;
    const VoiceParams& p = *vp;
    // A whole sub-block without a note change or a crossfade leaves its filter and output stage
    // to run with the other voices' (VoiceLanes); otherwise the voice finishes it here. Either
    // way the engine mixes the voices in order, so their sum does not depend on which ran where.
    if (n <= VoiceBlock::kMaxSamples) {
        renderStage(n);
        const bool waiting =
            block.finished == 0 && block.length == n && (p.outputStage == 0 || !gatesCrossfading());
        if (!waiting) finishRange(block.length);
        if (env1.idle() && !pending) endNote();
        return waiting ? BlockState::Waiting : BlockState::Finished;
    }
    // Longer sub-blocks (never from the plug-in) are taken in pieces and mixed here.
    for (int start = 0; start < n; start += VoiceBlock::kMaxSamples) {
        const int piece = std::min(VoiceBlock::kMaxSamples, n - start);
        renderStage(piece);
        finishRange(block.length);
        mixBlock(mixLeft + start, mixRight + start);
        if (block.length < piece) break; // the voice has finished
    }
    if (env1.idle() && !pending) endNote();
    return BlockState::Mixed;
}

void Voice::renderStage(int n) noexcept {
    block.length = block.finished = 0;
    if (vp->outputStage == 0)
        renderVca(n);
    else
        renderLpg(n);
}

void Voice::finishRange(int to) noexcept {
    completeSources();
    const int from = block.finished;
    if (to <= from) return;
    float* left = block.left;
    float* right = block.right;
    if (vp->filterType > 0) {
        if (filterStereo(from, to)) {
            for (int s = from; s < to; ++s) {
                left[s] = filter[0].process(left[s]);
                right[s] = filter[1].process(right[s]);
            }
        } else {
            for (int s = from; s < to; ++s)
                left[s] = right[s] = filter[0].process(left[s]);
        }
    }
    if (vp->outputStage != 0) {
        if (gateStereo(from, to)) {
            for (int s = from; s < to; ++s) {
                const double g = lpg[0].vactrolStep(block.cv[s]);
                if (lpg[0].updateDue()) lpg[1].smoothGain();
                left[s] = static_cast<float>(lpg[0].filterSample(left[s], g));
                right[s] = static_cast<float>(lpg[1].filterSample(right[s], g));
            }
        } else {
            lpg[0].processBlock(left + from, block.cv + from, left + from, to - from);
            std::copy(left + from, left + to, right + from);
        }
    }
    block.finished = to;
}

void Voice::mixBlock(float* mixLeft, float* mixRight) const noexcept {
    for (int s = 0; s < block.length; ++s) {
        mixLeft[s] += block.gain[s] * block.left[s];
        mixRight[s] += block.gain[s] * block.right[s];
    }
}

namespace {

typedef float FourSamples __attribute__((vector_size(4 * sizeof(float))));
typedef float EightSamples __attribute__((vector_size(8 * sizeof(float))));

// mixBlocks of voices [v, end), all of length n, a vector of Samples at a time: each sample's
// sum stays in a register across the voices, added in voice order as mixBlock after mixBlock
// would.
template <class Samples>
[[gnu::always_inline]] inline void mixVoices(const Voice* const* voices, int v, int end, int n,
                                             float* mixLeft, float* mixRight) noexcept {
    constexpr int kWidth = sizeof(Samples) / sizeof(float);
    int s = 0;
    for (; s + kWidth <= n; s += kWidth) {
        Samples left, right;
        std::memcpy(&left, mixLeft + s, sizeof left);
        std::memcpy(&right, mixRight + s, sizeof right);
        for (int k = v; k < end; ++k) {
            const VoiceBlock& b = voices[k]->block;
            Samples gain, x, y;
            std::memcpy(&gain, b.gain + s, sizeof gain);
            std::memcpy(&x, b.left + s, sizeof x);
            std::memcpy(&y, b.right + s, sizeof y);
            left += gain * x;
            right += gain * y;
        }
        std::memcpy(mixLeft + s, &left, sizeof left);
        std::memcpy(mixRight + s, &right, sizeof right);
    }
    for (int k = v; k < end; ++k)
        for (int t = s; t < n; ++t) {
            const VoiceBlock& b = voices[k]->block;
            mixLeft[t] += b.gain[t] * b.left[t];
            mixRight[t] += b.gain[t] * b.right[t];
        }
}

#if ZV_WIDE_VECTORS
ZV_WIDE_TARGET void mixVoicesWide(const Voice* const* voices, int v, int end, int n, float* mixLeft,
                                  float* mixRight) noexcept {
    mixVoices<EightSamples>(voices, v, end, n, mixLeft, mixRight);
}
#endif

void mixRun(const Voice* const* voices, int v, int end, int n, float* mixLeft,
            float* mixRight) noexcept {
#if ZV_WIDE_VECTORS
    if (hasWideVectors()) return mixVoicesWide(voices, v, end, n, mixLeft, mixRight);
#endif
    mixVoices<FourSamples>(voices, v, end, n, mixLeft, mixRight);
}

} // namespace

void Voice::mixBlocks(const Voice* const* voices, int count, float* mixLeft,
                      float* mixRight) noexcept {
    // Voices of one length at a time.
    for (int v = 0; v < count;) {
        const int n = voices[v]->block.length;
        int end = v + 1;
        while (end < count && voices[end]->block.length == n)
            ++end;
        mixRun(voices, v, end, n, mixLeft, mixRight);
        v = end;
    }
}

void Voice::renderOscillators(int at, int n) noexcept {
    FeedbackWait& wait = feedbackWait_;
    if (wait.count == FeedbackWait::kMaxStretches) completeSources();
    wait.stretches[wait.count++] = {at, n, 0, 0};
    ++wait.due;
    if (!operatorsWait) runWaitingOperators();
}

FmSources Voice::stretchSources(FeedbackWait::Stretch& stretch) noexcept {
    FeedbackWait& wait = feedbackWait_;
    stretch.subPhase = ops[0].phase;
    stretch.subIncrement = ops[0].increment;
    const int at = stretch.at;
    return {
        &network_,
        ops,
        {wait.outputs[0] + at, wait.outputs[1] + at, wait.outputs[2] + at, wait.outputs[3] + at},
        wait.modulation + at};
}

void Voice::runWaitingOperators() noexcept {
    FeedbackWait& wait = feedbackWait_;
    for (int k = wait.count - wait.due; k < wait.count; ++k) {
        FeedbackWait::Stretch& stretch = wait.stretches[k];
        const FmSources sources = stretchSources(stretch);
        network_.runSources(ops, sources.outputs, sources.feedbackModulation, stretch.length);
    }
    wait.due = 0;
    if (!network_.feedsBack()) mixWaitingSources();
}

void Voice::runOperatorPair(Voice& a, Voice& b) noexcept {
    FeedbackWait& x = a.feedbackWait_;
    FeedbackWait& y = b.feedbackWait_;
    int i = x.count - x.due;
    int j = y.count - y.due;
    for (; i < x.count && j < y.count; ++i, ++j) {
        FeedbackWait::Stretch& s = x.stretches[i];
        FeedbackWait::Stretch& t = y.stretches[j];
        if (s.length != t.length) break;
        FmNetworkPlan::runSourcesPair(a.stretchSources(s), b.stretchSources(t), s.length);
    }
    x.due = x.count - i;
    y.due = y.count - j;
    a.runWaitingOperators();
    b.runWaitingOperators();
}

void Voice::runOperatorsTogether(Voice* const* voices, int count) noexcept {
    Voice* unpaired = nullptr;
    for (int v = 0; v < count; ++v) {
        Voice& voice = *voices[v];
        if (voice.feedbackWait_.due == 0) continue;
        if (unpaired == nullptr) {
            unpaired = &voice;
            continue;
        }
        runOperatorPair(*unpaired, voice);
        unpaired = nullptr;
    }
    if (unpaired != nullptr) unpaired->runWaitingOperators();
}

void Voice::completeSources() noexcept {
    runWaitingOperators();
    FeedbackWait& wait = feedbackWait_;
    for (int k = 0; k < wait.count; ++k) {
        const FeedbackWait::Stretch& stretch = wait.stretches[k];
        network_.feedBack(ops[3], wait.modulation + stretch.at, wait.outputs[3] + stretch.at,
                          stretch.length);
    }
    mixWaitingSources();
    mixWaitingSub();
    mixWaitingNoise();
}

void Voice::mixWaitingSources() noexcept {
    FeedbackWait& wait = feedbackWait_;
    for (int k = 0; k < wait.count; ++k) {
        const FeedbackWait::Stretch& s = wait.stretches[k];
        float* const x[kOperatorCount] = {wait.outputs[0] + s.at, wait.outputs[1] + s.at,
                                          wait.outputs[2] + s.at, wait.outputs[3] + s.at};
        mixSources(x, s.subPhase, s.subIncrement, s.at, s.length);
    }
    wait.count = 0;
}

void Voice::mixCarriers(const float* const x[kOperatorCount], float* left, float* right,
                        int n) noexcept {
    CarrierMix heard;
    for (int i = 0; i < kOperatorCount; ++i) {
        if (carrierLeft_[i] == 0.0f && carrierRight_[i] == 0.0f) continue;
        heard.x[heard.count] = x[i];
        heard.gainLeft[heard.count] = carrierLeft_[i];
        heard.gainRight[heard.count] = carrierRight_[i];
        ++heard.count;
    }
    dsp::mixCarriers(heard, fold, vp->foldMode, left, right, n);
}

void Voice::updateNoiseWidth() noexcept {
    if (noiseWidth == widthCache) return;
    widthCos = std::cos(noiseWidth * (std::numbers::pi_v<float> / 4.0f));
    widthSin = std::sin(noiseWidth * (std::numbers::pi_v<float> / 4.0f));
    widthCache = noiseWidth;
}

namespace {

// The noise shares of a voice: left += a + b, right += a - b, with a = first x level x cosine
// and b = second x level x sine, or without a second source (narrow) a zero of the sign of sine.
struct NoiseShares {
    const float* first;
    const float* second;
    float level, cosine, sine;
};

[[gnu::always_inline]] inline void addShares(const NoiseShares& noise, float* __restrict left,
                                             float* __restrict right, int n) noexcept {
    const float* __restrict first = noise.first;
    const float level = noise.level;
    const float cosine = noise.cosine;
    const float sine = noise.sine;
    if (noise.second != nullptr) {
        const float* __restrict second = noise.second;
        for (int s = 0; s < n; ++s) {
            const float a = first[s] * level * cosine;
            const float b = second[s] * level * sine;
            left[s] += a + b;
            right[s] += a - b;
        }
        return;
    }
    const float b = 0.0f * level * sine;
    for (int s = 0; s < n; ++s) {
        const float a = first[s] * level * cosine;
        left[s] += a + b;
        right[s] += a - b;
    }
}

#if ZV_WIDE_VECTORS
ZV_WIDE_TARGET void addSharesWide(const NoiseShares& noise, float* left, float* right,
                                  int n) noexcept {
    addShares(noise, left, right, n);
}
#endif

} // namespace

void Voice::addNoise(const float* first, const float* second, float* left, float* right,
                     int n) const noexcept {
    const NoiseShares noise{first, second, noiseLevel, widthCos, widthSin};
#if ZV_WIDE_VECTORS
    if (hasWideVectors()) return addSharesWide(noise, left, right, n);
#endif
    addShares(noise, left, right, n);
}

void Voice::mixWaitingNoise() noexcept {
    const int n = noiseWait_.length;
    if (n == 0) return;
    noiseWait_.length = 0;
    updateNoiseWidth();
    float first[VoiceBlock::kMaxSamples];
    float second[VoiceBlock::kMaxSamples];
    const bool wide = widthSin > 0.0f; // the second source runs only while the noise is wide
    if (wide)
        NoiseGenerator::processPair(noise[0], noise[1], first, second, n);
    else
        noise[0].processBlock(first, n);
    addNoise(first, wide ? second : nullptr, block.left + noiseWait_.at,
             block.right + noiseWait_.at, n);
}

void Voice::mixNoiseTogether(Voice* const* voices, int count) noexcept {
    // Lanes for the voices whose waiting noise is the whole block; a voice alone runs its own.
    Voice* together[kMaxTogether];
    NoiseGenerator* generators[NoiseGenerator::kMaxLanes];
    float rows[NoiseGenerator::kMaxLanes][VoiceBlock::kMaxSamples];
    float* out[NoiseGenerator::kMaxLanes];
    int width = 0;
    int lanes = 0;
    int n = 0;
    for (int v = 0; v < count; ++v) {
        Voice& voice = *voices[v];
        voice.mixWaitingSub(); // the noise is added after the sub
        const NoiseWait& wait = voice.noiseWait_;
        if (wait.length == 0) continue;
        if (wait.at != 0 || (width > 0 && wait.length != n) || width == kMaxTogether) {
            voice.mixWaitingNoise();
            continue;
        }
        n = wait.length;
        voice.updateNoiseWidth();
        together[width++] = &voice;
        for (int k = 0; k < (voice.widthSin > 0.0f ? 2 : 1); ++k) {
            generators[lanes] = &voice.noise[k];
            out[lanes] = rows[lanes];
            ++lanes;
        }
    }
    if (width <= 1) {
        if (width == 1) together[0]->mixWaitingNoise();
        return;
    }
    NoiseGenerator::processLanes(generators, out, lanes, n);
    lanes = 0;
    for (int v = 0; v < width; ++v) {
        Voice& voice = *together[v];
        const bool wide = voice.widthSin > 0.0f;
        voice.addNoise(rows[lanes], wide ? rows[lanes + 1] : nullptr, voice.block.left,
                       voice.block.right, n);
        lanes += wide ? 2 : 1;
        voice.noiseWait_.length = 0;
    }
}

void Voice::mixWaitingSub() noexcept {
    const SubWait wait = subWait_;
    if (wait.length == 0) return;
    subWait_.length = 0;
    sub.processBlock(wait.phase, wait.increment, block.left + wait.at, block.right + wait.at,
                     wait.length); // clocked by operator 1's wraps
}

void Voice::mixSubTogether(Voice* const* voices, int count) noexcept {
    // Lanes for the voices whose waiting stretch has the first one's length.
    SubOscillator::Lane lanes[SubOscillator::kMaxLanes];
    int width = 0;
    int n = 0;
    for (int v = 0; v < count; ++v) {
        Voice& voice = *voices[v];
        const SubWait& wait = voice.subWait_;
        if (wait.length == 0) continue;
        if ((width > 0 && wait.length != n) || width == SubOscillator::kMaxLanes) {
            voice.mixWaitingSub();
            continue;
        }
        n = wait.length;
        lanes[width++] = {&voice.sub, wait.phase, wait.increment, voice.block.left + wait.at,
                          voice.block.right + wait.at};
        voice.subWait_.length = 0;
    }
    SubOscillator::processLanes(lanes, width, n);
}

void Voice::mixSources(float* const x[kOperatorCount], std::uint32_t subPhase,
                       std::uint32_t subIncrement, int at, int n) noexcept {
    float* left = block.left + at;
    float* right = block.right + at;
    mixCarriers(x, left, right, n);
    // The sub, added next, waits: the voices' low-passes run side by side (mixSubTogether). A
    // stretch still waiting goes first, so that one stretch waits at a time.
    mixWaitingSub();
    subWait_ = {at, n, subPhase, subIncrement};
    if (noiseLevel > 0.0f) {
        // The noise, added last, waits: the voices' noise runs side by side (mixNoiseTogether).
        if (noiseWait_.length == 0) noiseWait_.at = at;
        noiseWait_.length += n;
    }
}

void Voice::renderVca(int n) noexcept {
    float e1[kChunk];
    int k = 0;
    while (k < n) {
        if (env1.idle()) {
            if (!pending) {
                endNote();
                break;
            }
            finishRange(k); // the old note's samples, before the new note
            startPendingNote();
        }
        // Envelopes first, up to the sample after which envelope 1 has ended: the oscillators
        // of that stretch then run as one block.
        const int most = std::min(kChunk, n - k);
        // Both envelopes hold: nothing ends within this stretch, and its gain is one value.
        const bool holds = env1.state() == Envelope::Sustain && env2.state() == Envelope::Sustain;
        int length = most;
        float held = 0.0f;
        if (holds) {
            held = env1.process(vp->env1);
            (void)env2.process(vp->env2);
        } else {
            length = env1.run(vp->env1, e1, most);
            env2.skip(vp->env2, length);
        }
        renderOscillators(k, length);
        const float gain = vp->env1Level * velocityGain;
        if (holds)
            std::fill_n(block.gain + k, length, held * gain);
        else
            for (int s = 0; s < length; ++s)
                block.gain[k + s] = e1[s] * gain;
        k += length;
    }
    block.length = k;
}

void Voice::renderLpg(int n) noexcept {
    const auto ring = [this] {
        return lpgRingMix * lpgRingFast + (1.0f - lpgRingMix) * lpgRingSlow;
    };
    const auto gainsHold = [this] {
        return lpgGainDelay == 0 && lpgGain == lpgGainTarget && lpgTail >= lpgFadeLength;
    };
    const auto controlVoltage = [this](float e1) {
        return e1 * vp->env1Level * lpgVelocityGain * 10.0f;
    };
    int start = 0;
    while (start < n) {
        const int most = std::min(kChunk, n - start);
        int length = 0;
        bool finished = false;
        if (env1.state() == Envelope::Sustain && env2.state() == Envelope::Sustain && gainsHold()) {
            // Envelopes and gains hold: nothing changes within this stretch.
            length = most;
            const float e1 = env1.process(vp->env1);
            (void)env2.process(vp->env2);
            std::fill_n(block.gain + start, length, lpgGain);
            std::fill_n(block.cv + start, length, controlVoltage(e1));
        }
        // Envelope 1 runs ahead over the samples it sounds (up to the one that ends it), and
        // envelope 2, whose value only the control step reads, catches up in one go.
        float e1Ahead[kChunk];
        int ahead = 0;
        int taken = 0;
        int env2Due = 0;
        while (length < most) {
            if (taken < ahead && gainsHold()) {
                // The gains hold over what envelope 1 has run ahead: those samples in one go.
                const int k = std::min(ahead - taken, most - length);
                const int at = start + length;
                std::fill_n(block.gain + at, k, lpgGain * ring()); // the fade is 1 here
                for (int s = 0; s < k; ++s)
                    block.cv[at + s] = controlVoltage(e1Ahead[taken + s]);
                taken += k;
                env2Due += k;
                length += k;
                continue;
            }
            if (taken == ahead && env1.idle()) {
                if (pending) {
                    if (length > 0) break; // the stretch so far belongs to the old note
                    finishRange(start);
                    startPendingNote();
                } else {
                    endNote();
                    if (lpgTail < 1) {
                        finished = true;
                        break;
                    }
                    --lpgTail; // the gate rings out
                    if (vp->outputStage == 2) {
                        lpgRingFast *= lpgRingFastCoef;
                        lpgRingSlow *= lpgRingSlowCoef;
                    }
                }
            }
            if (lpgGainDelay > 0) {
                --lpgGainDelay;
            } else if (lpgGain != lpgGainTarget) {
                lpgGain += lpgGainStep;
                if ((lpgGainStep > 0.0f) == (lpgGain > lpgGainTarget) || lpgGainStep == 0.0f)
                    lpgGain = lpgGainTarget;
            }
            const float fade =
                lpgTail < lpgFadeLength ? static_cast<float>(lpgTail) / lpgFadeLength : 1.0f;
            const int at = start + length;
            block.gain[at] = fade * lpgGain * ring();
            if (taken == ahead) {
                ahead = env1.run(vp->env1, e1Ahead, most - length);
                taken = 0;
            }
            const float e1 = taken < ahead ? e1Ahead[taken++] : env1.process(vp->env1);
            ++env2Due;
            block.cv[at] = controlVoltage(e1);
            ++length;
        }
        env2.skip(vp->env2, env2Due);
        if (length > 0) renderOscillators(start, length);
        start += length;
        if (finished) break;
    }
    block.length = start;
}

} // namespace zorvalinth::dsp
