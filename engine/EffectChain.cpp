#include "engine/EffectChain.h"

#include "core/TempoDivisions.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace zorvalinth::dsp {

namespace {

// The watched effect parameters, grouped by effect in update order.
constexpr std::array<uint32_t, EffectChain::kWatchCount> kWatchedIds = {
    // compressor
    5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010,
    // delay
    5034, 5035, 5036, 5037, 5038, 5040, 5041, 5042, 5043, 5044, 5045, 5047, 5048,
    // reverb
    5066, 5067, 5068, 5069, 5070, 5071, 5072, 5073,
    // modulation effect
    5098, 5099, 5100, 5101, 5102, 5103, 5104, 5105, 5106, 5107, 5108, 5109, 5110, 5111, 5112, 5113,
    5114, 5115, 5116, 5117, 5118, 5119,
    // distortion
    5130, 5131, 5132, 5133, 5134, 5135,
    // phaser
    5162, 5164, 5165, 5166, 5167, 5168, 5169, 5170, 5172, 5173, 5174, 5175, 5176, 5177, 5178};

// Position of a watched id; evaluated at compile time, where an unknown id fails the build.
constexpr int watchOf(uint32_t id) {
    for (int i = 0; i < EffectChain::kWatchCount; ++i)
        if (kWatchedIds[i] == id) return i;
    throw "parameter is not watched";
}

constexpr uint32_t bypassId(int slot) {
    return 5000 + 32 * static_cast<uint32_t>(slot);
}

// One watched parameter sent to a processor's setParameter as value x scale + offset.
struct Route {
    int watch;
    int index;
    float scale = 1.0f;
    float offset = 0.0f;
};

constexpr Route route(uint32_t id, int index, float scale = 1.0f, float offset = 0.0f) {
    return {watchOf(id), index, scale, offset};
}

constexpr float kPercent = 0.01f;

constexpr Route kDelayRoutes[] = {
    route(5040, ovsp_Murkline::kRegenDb),         route(5041, ovsp_Murkline::kLoCutHz),
    route(5042, ovsp_Murkline::kHiCutHz),         route(5043, ovsp_Murkline::kSaturation, kPercent),
    route(5044, ovsp_Murkline::kLfoRateHz),       route(5045, ovsp_Murkline::kLfoDepth, kPercent),
    route(5047, ovsp_Murkline::kWidth, kPercent), route(5048, ovsp_Murkline::kLoop)};

constexpr Route kReverbRoutes[] = {
    route(5066, ovsp_Halvane::kAlgorithm),    route(5067, ovsp_Halvane::kPreDelayMs),
    route(5068, ovsp_Halvane::kDecaySeconds), route(5069, ovsp_Halvane::kSize),
    route(5070, ovsp_Halvane::kDiffusion),    route(5071, ovsp_Halvane::kDamping),
    route(5072, ovsp_Halvane::kLowContour),   route(5073, ovsp_Halvane::kHighContour)};

constexpr Route kModulationRoutes[] = {route(5098, 0),
                                       route(5099, 1, kPercent),
                                       route(5100, 2),
                                       route(5101, 3),
                                       route(5102, 4, kPercent),
                                       route(5103, 5),
                                       route(5104, 6),
                                       route(5105, 7, kPercent),
                                       route(5106, 8),
                                       route(5107, 9),
                                       route(5108, 10),
                                       route(5109, 12),
                                       route(5110, 13, kPercent),
                                       route(5111, 14),
                                       route(5112, 15, kPercent),
                                       route(5113, 16, kPercent),
                                       route(5114, 18),
                                       route(5115, 19, kPercent),
                                       route(5116, 20),
                                       route(5117, 21, 0.005f, 0.5f),
                                       route(5118, 22, kPercent),
                                       route(5119, 24)};

// The distortion's algorithm and then its knobs, which are resent after an algorithm change.
constexpr int kDistortionAlgorithm = watchOf(5130);
constexpr Route kDistortionRoutes[] = {route(5131, 1, kPercent), route(5132, 2, kPercent),
                                       route(5133, 3, kPercent), route(5134, 4), route(5135, 5)};

// Phaser parameter 5162 + n goes to index n; indexes 1 and 9 keep their prepared values.
constexpr Route kPhaserRoutes[] = {
    route(5162, 0),  route(5164, 2),  route(5165, 3),  route(5166, 4),  route(5167, 5),
    route(5168, 6),  route(5169, 7),  route(5170, 8),  route(5172, 10), route(5173, 11),
    route(5174, 12), route(5175, 13), route(5176, 14), route(5177, 15), route(5178, 16)};

// Delay times: milliseconds while free, a tempo division while synced; left then right.
constexpr int kDelaySync = watchOf(5036);
constexpr int kDelayTime[2] = {watchOf(5034), watchOf(5035)};
constexpr int kDelayDivision[2] = {watchOf(5037), watchOf(5038)};

template <class Processor>
void sendChanged(std::span<ParamWatch> watches, std::span<const Route> routes,
                 Processor& processor) noexcept {
    for (const Route& r : routes) {
        ParamWatch& w = watches[static_cast<std::size_t>(r.watch)];
        if (w.changed())
            processor.setParameter(r.index, static_cast<float>(w.last) * r.scale + r.offset);
    }
}

float percentToUnit(double percent) noexcept {
    return std::clamp(static_cast<float>(percent / 100.0), 0.0f, 1.0f);
}

} // namespace

bool ParamWatch::changed() noexcept {
    if (state == nullptr) return false;
    const double value = state->effectiveValue();
    if (value == last) // false for a NaN
        return false;
    last = value;
    return true;
}

EffectChain::EffectChain(ParameterRig& parameterRig)
    : rig(parameterRig), effects{&pressa, &murkline, &halvane, &meshtide, &grindel, &swirlane} {
    for (int i = 0; i < kWatchCount; ++i)
        watches[i].state = rig.find(kWatchedIds[i]);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        bypassWatches[slot].state = rig.find(bypassId(slot));
        mixWatches[slot].state = rig.find(bypassId(slot) + 1);
    }
}

void EffectChain::prepare(double sampleRate, int maxFrames) {
    maxFrames_ = std::max(maxFrames, 0);
    // 20 ms one-pole fades.
    const float coefficient =
        sampleRate > 0.0 ? static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * sampleRate))) : 1.0f;
    for (Effect* effect : effects) {
        effect->dryLeft.resize(static_cast<std::size_t>(maxFrames_), 0.0f);
        effect->dryRight.resize(static_cast<std::size_t>(maxFrames_), 0.0f);
        effect->bypassCoef = effect->mixCoef = coefficient;
        effect->prepare(sampleRate);
    }
    reset();
}

void EffectChain::reset() noexcept {
    // The fades end where the parameters are now: a bypassed effect starts settled, not fading
    // out from a running start.
    invalidateParameters();
    updateParameters();
    for (Effect* effect : effects) {
        effect->bypassGain = effect->bypassed ? 0.0f : 1.0f;
        effect->mix = effect->mixTarget;
        effect->settled = effect->bypassed;
        effect->reset();
    }
}

void EffectChain::invalidateParameters() noexcept {
    for (std::span<ParamWatch> group :
         {std::span<ParamWatch>(watches), std::span<ParamWatch>(bypassWatches),
          std::span<ParamWatch>(mixWatches)})
        for (ParamWatch& w : group)
            w.unset();
}

bool EffectChain::anyActive() const noexcept {
    return std::any_of(effects.begin(), effects.end(),
                       [](const Effect* effect) { return !effect->bypassed; });
}

void EffectChain::setTransport(const clap_event_transport_t* transport) noexcept {
    if (transport != nullptr && (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 &&
        transport->tempo > 0.0)
        murkline.processor.setTempo(transport->tempo);
}

void EffectChain::process(float* left, float* right, int frames) noexcept {
    for (int done = 0; maxFrames_ > 0 && done < frames; done += maxFrames_)
        runInOrder(left + done, right + done, std::min(maxFrames_, frames - done));
    if (meters != nullptr) writeMeters();
}

// Plain stores the editor polls; a bypassed effect shows 0.
void EffectChain::writeMeters() noexcept {
    using Band = ovsp_multiband_pressa_stereo::Band;
    constexpr Band kBands[3] = {Band::kLow, Band::kMid, Band::kHigh};
    for (int b = 0; b < 3; ++b)
        meters->compressorBands[b].store(pressa.bypassed ? 0.0f
                                                         : pressa.processor.bandGainDb(kBands[b]),
                                         std::memory_order_relaxed);
    for (int section = 0; section < 2; ++section) {
        const float position = (swirlane.processor.lfoValue(section) + 1.0f) * 0.5f;
        meters->phaserPositions[section].store(
            swirlane.bypassed ? 0.0f : std::clamp(position, 0.0f, 1.0f), std::memory_order_relaxed);
    }
}

void EffectChain::runInOrder(float* left, float* right, int frames) noexcept {
    for (int slot : rig.effectOrderArray())
        if (slot >= 0 && slot < kSlotCount)
            effects[static_cast<std::size_t>(slot)]->run(left, right, frames);
}

// ---- parameters ----

void EffectChain::updateParameters() noexcept {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Effect& effect = *effects[static_cast<std::size_t>(slot)];
        if (bypassWatches[slot].changed()) {
            effect.bypassed = bypassWatches[slot].last >= 0.5;
            if (!effect.bypassed) effect.settled = false; // runs again and fades in
        }
        if (mixWatches[slot].changed()) effect.mixTarget = percentToUnit(mixWatches[slot].last);
    }
    updateCompressor();
    updateDelay();
    updateReverb();
    updateModulation();
    updateDistortion();
    updatePhaser();
}

void EffectChain::updateCompressor() noexcept {
    using Band = ovsp_multiband_pressa_stereo::Band;
    ovsp_multiband_pressa_stereo& p = pressa.processor;
    constexpr int kFirst = watchOf(5002);
    for (uint32_t id = 5002; id <= 5010; ++id) {
        ParamWatch& w = watches[static_cast<std::size_t>(kFirst) + (id - 5002)];
        if (!w.changed()) continue;
        const auto value = static_cast<float>(w.last);
        switch (id) {
        case 5002:
            p.setInputGainDb(value);
            break;
        case 5003:
            p.setDepth(percentToUnit(value));
            break;
        case 5004:
            p.setTime(value / 100.0f);
            break;
        case 5005:
            p.setDown(percentToUnit(value));
            break;
        case 5006:
            p.setUp(percentToUnit(value));
            break;
        case 5007:
        case 5008:
        case 5009:
            p.setBandGainDb(static_cast<Band>(Band::kLow + (id - 5007)), value);
            break;
        default:
            p.setOutputGainDb(value);
            break;
        }
    }
}

// A Sync switch resends both sides in the new unit at once, so the delay never takes a time in
// milliseconds for quarter notes or the other way round.
void EffectChain::updateDelay() noexcept {
    ovsp_Murkline& delay = murkline.processor;
    ParamWatch& sync = watches[kDelaySync];
    const bool switched = sync.changed();
    if (switched) delay.setParameter(ovsp_Murkline::kSync, static_cast<float>(sync.last));
    const bool synced = sync.state != nullptr && sync.last >= 0.5;
    for (int side = 0; side < 2; ++side) {
        ParamWatch& w = watches[synced ? kDelayDivision[side] : kDelayTime[side]];
        if (!(w.changed() || switched) || w.state == nullptr) continue;
        const double value =
            synced ? tempoDivisionBeats(static_cast<int>(std::lround(w.last))) : w.last;
        delay.setParameter(side == 0 ? ovsp_Murkline::kTimeLeft : ovsp_Murkline::kTimeRight,
                           static_cast<float>(value));
    }
    sendChanged(watches, kDelayRoutes, delay);
}

void EffectChain::updateReverb() noexcept {
    sendChanged(watches, kReverbRoutes, halvane.processor);
}

void EffectChain::updateModulation() noexcept {
    sendChanged(watches, kModulationRoutes, meshtide.processor);
}

// A new algorithm reinterprets the knobs, so they are sent again in the same call.
void EffectChain::updateDistortion() noexcept {
    ParamWatch& algorithm = watches[kDistortionAlgorithm];
    if (algorithm.changed()) {
        grindel.setParameter(0, static_cast<float>(algorithm.last));
        for (int knob = 0; knob < 3; ++knob)
            watches[static_cast<std::size_t>(kDistortionRoutes[knob].watch)].unset();
    }
    sendChanged(watches, kDistortionRoutes, grindel);
}

void EffectChain::updatePhaser() noexcept {
    sendChanged(watches, kPhaserRoutes, swirlane.processor);
}

} // namespace zorvalinth::dsp
