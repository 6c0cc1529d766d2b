#include "engine/EffectChain.h"

#include "core/ParameterIds.h"
#include "core/TempoDivisions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace zorvalinth::dsp {

namespace {

// The watched effect parameters, grouped by effect in update order.
constexpr std::array<uint32_t, EffectChain::kWatchCount> kWatchedIds = {
    // compressor
    param::kPressaIn, param::kPressaDepth, param::kPressaTime, param::kPressaDown, param::kPressaUp,
    param::kPressaLow, param::kPressaMid, param::kPressaHigh, param::kPressaOut,
    // delay
    param::kMurlTimeL, param::kMurlTimeR, param::kMurlSync, param::kMurlDivisionL,
    param::kMurlDivisionR, param::kMurlRegen, param::kMurlLoCut, param::kMurlHiCut,
    param::kMurlSaturation, param::kMurlRate, param::kMurlDepth, param::kMurlWidth,
    param::kMurlLoop,
    // reverb
    param::kVerbAlgorithm, param::kVerbPreDelay, param::kVerbTime, param::kVerbSize,
    param::kVerbDiffusion, param::kVerbRolloff, param::kVerbLowContour, param::kVerbHighContour,
    // modulation effect
    param::kMesqMode, param::kFlangeDepth, param::kFlangeRate, param::kFlangeManual,
    param::kFlangeOffset, param::kFlangeRegen, param::kFlangeInvert, param::kChorusDepth,
    param::kChorusRate, param::kChorusTime, param::kChorusRegen, param::kChorusMode,
    param::kVaporDepth, param::kVaporRate, param::kVaporTime, param::kVaporDiffusion,
    param::kVaporLoCut, param::kShiftDepth, param::kShiftRate, param::kShiftAmount,
    param::kShiftRegen, param::kShiftStereo,
    // distortion
    param::kGrelAlgorithm, param::kGrelKnob1, param::kGrelKnob2, param::kGrelKnob3, param::kGrelIn,
    param::kGrelOut,
    // phaser
    param::kVrGen1Rate, param::kVrGen1Shape, param::kVrGen2Rate, param::kVrGen2Shape,
    param::kVrAActive, param::kVrAStages, param::kVrADepth, param::kVrARegen, param::kVrBActive,
    param::kVrBStages, param::kVrBInput, param::kVrBDepth, param::kVrBRegen, param::kVrBSweep,
    param::kVrBDirection};

// Position of a watched id; evaluated at compile time, where an unknown id fails the build.
constexpr int watchOf(uint32_t id) {
    for (int i = 0; i < EffectChain::kWatchCount; ++i)
        if (kWatchedIds[i] == id) return i;
    throw "parameter is not watched";
}

// Each slot's own watches run from its first to the next slot's first.
constexpr int kSlotFirstWatch[EffectChain::kSlotCount + 1] = {
    watchOf(param::kPressaIn), watchOf(param::kMurlTimeL),     watchOf(param::kVerbAlgorithm),
    watchOf(param::kMesqMode), watchOf(param::kGrelAlgorithm), watchOf(param::kVrGen1Rate),
    EffectChain::kWatchCount};

// Settings that set off nothing a rest would skip (no glide, rebuild or cleared memory) and bring
// no sound out of silence, besides every setting of an effect that rests through its settings:
// they never keep the chain awake. Only the running signal path reads the first group, at once:
// a resting chain leaves them for the wake. The delay's width and lo cut and the distortion's
// output gain shape what comes out; the chorus feeds back under unity gain; the shifter's stereo
// switch picks a sideband.
constexpr uint32_t kWaitingIds[] = {param::kMurlWidth, param::kMurlLoCut, param::kChorusRegen,
                                    param::kShiftStereo, param::kGrelOut};
// Only the modulation effect's sweeps read these (the flanger's depth and rate, the chorus rate,
// the shifter's sweep and shift), and passSilence moves the sweeps, and the glides they drive, as
// processing would: a resting chain catches the effects up and takes them.
constexpr uint32_t kCaughtUpIds[] = {param::kFlangeDepth, param::kFlangeRate, param::kChorusRate,
                                     param::kShiftDepth,  param::kShiftRate,  param::kShiftAmount};

// Per watch: whether its id is among `ids`; worked out at compile time.
constexpr std::array<bool, EffectChain::kWatchCount> watchesOf(std::span<const uint32_t> ids) {
    std::array<bool, EffectChain::kWatchCount> of{};
    for (uint32_t id : ids)
        of[static_cast<std::size_t>(watchOf(id))] = true;
    return of;
}

constexpr auto kWaits = watchesOf(kWaitingIds);
constexpr auto kCaughtUp = watchesOf(kCaughtUpIds);

constexpr uint32_t bypassId(int slot) {
    return static_cast<uint32_t>(param::effectBypass(slot));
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
    route(param::kMurlRegen, ovsp_Murkline::kRegenDb),
    route(param::kMurlLoCut, ovsp_Murkline::kLoCutHz),
    route(param::kMurlHiCut, ovsp_Murkline::kHiCutHz),
    route(param::kMurlSaturation, ovsp_Murkline::kSaturation, kPercent),
    route(param::kMurlRate, ovsp_Murkline::kLfoRateHz),
    route(param::kMurlDepth, ovsp_Murkline::kLfoDepth, kPercent),
    route(param::kMurlWidth, ovsp_Murkline::kWidth, kPercent),
    route(param::kMurlLoop, ovsp_Murkline::kLoop)};

constexpr Route kReverbRoutes[] = {route(param::kVerbAlgorithm, ovsp_Halvane::kAlgorithm),
                                   route(param::kVerbPreDelay, ovsp_Halvane::kPreDelayMs),
                                   route(param::kVerbTime, ovsp_Halvane::kDecaySeconds),
                                   route(param::kVerbSize, ovsp_Halvane::kSize),
                                   route(param::kVerbDiffusion, ovsp_Halvane::kDiffusion),
                                   route(param::kVerbRolloff, ovsp_Halvane::kDamping),
                                   route(param::kVerbLowContour, ovsp_Halvane::kLowContour),
                                   route(param::kVerbHighContour, ovsp_Halvane::kHighContour)};

// The mixes of the chorus, diffusor and shifter keep their prepared values.
constexpr Route kModulationRoutes[] = {
    route(param::kMesqMode, ovsp_Meshtide::kMode),
    route(param::kFlangeDepth, ovsp_Meshtide::kFlangerDepth, kPercent),
    route(param::kFlangeRate, ovsp_Meshtide::kFlangerRate),
    route(param::kFlangeManual, ovsp_Meshtide::kFlangerManual),
    route(param::kFlangeOffset, ovsp_Meshtide::kFlangerOffset, kPercent),
    route(param::kFlangeRegen, ovsp_Meshtide::kFlangerRegenDb),
    route(param::kFlangeInvert, ovsp_Meshtide::kFlangerInvert),
    route(param::kChorusDepth, ovsp_Meshtide::kChorusDepth, kPercent),
    route(param::kChorusRate, ovsp_Meshtide::kChorusRate),
    route(param::kChorusTime, ovsp_Meshtide::kChorusTime),
    route(param::kChorusRegen, ovsp_Meshtide::kChorusRegenDb),
    route(param::kChorusMode, ovsp_Meshtide::kChorusEnsemble),
    route(param::kVaporDepth, ovsp_Meshtide::kDiffusorDepth, kPercent),
    route(param::kVaporRate, ovsp_Meshtide::kDiffusorRate),
    route(param::kVaporTime, ovsp_Meshtide::kDiffusorTime, kPercent),
    route(param::kVaporDiffusion, ovsp_Meshtide::kDiffusorDiffusion, kPercent),
    route(param::kVaporLoCut, ovsp_Meshtide::kDiffusorLowCut),
    route(param::kShiftDepth, ovsp_Meshtide::kShifterDepth, kPercent),
    route(param::kShiftRate, ovsp_Meshtide::kShifterRate),
    route(param::kShiftAmount, ovsp_Meshtide::kShifterAmount, 0.005f, 0.5f), // -100..100 %
    route(param::kShiftRegen, ovsp_Meshtide::kShifterRegen, kPercent),
    route(param::kShiftStereo, ovsp_Meshtide::kShifterBiDirectional)};

// The distortion's algorithm and then its knobs, which are resent after an algorithm change.
constexpr int kDistortionAlgorithm = watchOf(param::kGrelAlgorithm);
constexpr Route kDistortionRoutes[] = {route(param::kGrelKnob1, ovsp_Grindel::kKnob1, kPercent),
                                       route(param::kGrelKnob2, ovsp_Grindel::kKnob2, kPercent),
                                       route(param::kGrelKnob3, ovsp_Grindel::kKnob3, kPercent),
                                       route(param::kGrelIn, ovsp_Grindel::kInputGainDb),
                                       route(param::kGrelOut, ovsp_Grindel::kOutputGainDb)};

// Generator 1's rate source, A's sweep source and the fixed position keep their prepared values.
constexpr Route kPhaserRoutes[] = {route(param::kVrGen1Rate, ovsp_Swirlane::kGen1Rate),
                                   route(param::kVrGen1Shape, ovsp_Swirlane::kGen1Shape),
                                   route(param::kVrGen2Rate, ovsp_Swirlane::kGen2Rate),
                                   route(param::kVrGen2Shape, ovsp_Swirlane::kGen2Shape),
                                   route(param::kVrAActive, ovsp_Swirlane::kAActive),
                                   route(param::kVrAStages, ovsp_Swirlane::kAStages),
                                   route(param::kVrADepth, ovsp_Swirlane::kADepth),
                                   route(param::kVrARegen, ovsp_Swirlane::kARegen),
                                   route(param::kVrBActive, ovsp_Swirlane::kBActive),
                                   route(param::kVrBStages, ovsp_Swirlane::kBStages),
                                   route(param::kVrBInput, ovsp_Swirlane::kBInput),
                                   route(param::kVrBDepth, ovsp_Swirlane::kBDepth),
                                   route(param::kVrBRegen, ovsp_Swirlane::kBRegen),
                                   route(param::kVrBSweep, ovsp_Swirlane::kBSweepSource),
                                   route(param::kVrBDirection, ovsp_Swirlane::kBDirection)};

// Delay times: milliseconds while free, a tempo division while synced; left then right.
constexpr int kDelaySync = watchOf(param::kMurlSync);
constexpr int kDelayTime[2] = {watchOf(param::kMurlTimeL), watchOf(param::kMurlTimeR)};
constexpr int kDelayDivision[2] = {watchOf(param::kMurlDivisionL), watchOf(param::kMurlDivisionR)};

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

bool isZero(float x) noexcept {
    return (std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) == 0;
}

// How many frames from the start are zero (of either sign) on both channels.
int leadingSilence(const float* left, const float* right, int frames) noexcept {
    int n = 0;
    while (n < frames && isZero(left[n]) && isZero(right[n]))
        ++n;
    return n;
}

} // namespace

bool ParamWatch::differs() const noexcept {
    return state != nullptr && !(state->effectiveValue() == last); // a NaN always differs
}

bool ParamWatch::changed() noexcept {
    if (state == nullptr) return false;
    const double value = state->effectiveValue();
    if (value == last) // false for a NaN
        return false;
    last = value;
    if (changes != nullptr) ++*changes;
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
    for (std::span<ParamWatch> group :
         {std::span<ParamWatch>(watches), std::span<ParamWatch>(bypassWatches),
          std::span<ParamWatch>(mixWatches)})
        for (ParamWatch& w : group)
            w.changes = &changes_;
    // Their changes are not counted: they leave an effect's quiet count as it is.
    for (int i = 0; i < kWatchCount; ++i)
        if (kWaits[i] || kCaughtUp[i]) watches[i].changes = nullptr;
}

void EffectChain::prepare(double sampleRate, int maxFrames) {
    maxFrames_ = std::max(maxFrames, 0);
    // 20 ms one-pole fades.
    const float coefficient =
        sampleRate > 0.0 ? static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * sampleRate))) : 1.0f;
    constexpr double kOrderFadeSeconds = 0.0025;
    orderStep_ =
        sampleRate > 0.0 ? static_cast<float>(1.0 / (kOrderFadeSeconds * sampleRate)) : 1.0f;
    for (Effect* effect : effects) {
        effect->dryLeft.resize(static_cast<std::size_t>(maxFrames_), 0.0f);
        effect->dryRight.resize(static_cast<std::size_t>(maxFrames_), 0.0f);
        effect->bypassCoef = effect->mixCoef = coefficient;
        effect->prepare(sampleRate);
        effect->holdFrames = effect->ringOutFrames();
    }
    reset();
}

void EffectChain::reset() noexcept {
    // The fades end where the parameters are now: a bypassed effect starts settled, not fading
    // out from a running start. Every effect hears every value first, resting or not.
    for (Effect* effect : effects)
        effect->settled = false;
    resting_ = false;
    silentInputFrames_ = kNeverQuiet; // cleared effects: as though silence had always come in
    restFrames_ = 0;
    appliedOrder_ = rig.effectOrder();
    orderGain_ = 1.0f;
    invalidateParameters();
    updateParameters();
    for (Effect* effect : effects) {
        effect->bypassGain = effect->bypassed ? 0.0f : 1.0f;
        effect->mix = effect->mixTarget;
        effect->settled = effect->bypassed;
        effect->reset();
        effect->markRungOut();
    }
}

void EffectChain::invalidateParameters() noexcept {
    stale_ = true;
    for (std::span<ParamWatch> group :
         {std::span<ParamWatch>(watches), std::span<ParamWatch>(bypassWatches),
          std::span<ParamWatch>(mixWatches)})
        for (ParamWatch& w : group)
            w.unset();
}

bool EffectChain::anyActive() const noexcept {
    return !resting_ && std::any_of(effects.begin(), effects.end(),
                                    [](const Effect* effect) { return !effect->bypassed; });
}

void EffectChain::setTransport(const clap_event_transport_t* transport) noexcept {
    if (transport == nullptr || (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) == 0 ||
        !(transport->tempo > 0.0))
        return;
    ovsp_Murkline& delay = murkline.processor;
    // A synced delay glides to the new times: like a settings change, that wakes the chain.
    if (delay.sync != 0 && transport->tempo != delay.tempo && !murkline.settled) {
        murkline.quietFrames = 0;
        if (resting_) endRest();
    }
    delay.setTempo(transport->tempo);
}

void EffectChain::process(float* left, float* right, int frames) noexcept {
    // The rest starts and ends on the frame the signal decides, wherever the caller's buffers
    // end, so that the frames the effects see never depend on how the host cuts its blocks.
    if (resting_ && rig.effectOrder() != appliedOrder_) endRest(); // fades the new order in
    for (int done = 0; maxFrames_ > 0 && done < frames;) {
        if (resting_) {
            const int silent = leadingSilence(left + done, right + done, frames - done);
            restFrames_ += silent;
            if (restFrames_ >= kRestStride) catchUp();
            done += silent; // passes on
            if (done == frames) break;
            endRest();
        }
        int n = framesUntilRest();
        if (n == 0) {
            if (isZero(left[done]) && isZero(right[done])) {
                resting_ = true;
                continue;
            }
            n = 1; // sound arrives as everything has gone quiet: it keeps the chain running
        }
        n = std::min(n, frames - done);
        noteInput(left + done, right + done, n);
        runPieces(left + done, right + done, n);
        done += n;
    }
    if (meters != nullptr) writeMeters();
}

void EffectChain::runPieces(float* left, float* right, int frames) noexcept {
    for (int done = 0; done < frames;) {
        int n = std::min(maxFrames_, frames - done);
        const uint32_t wanted = rig.effectOrder();
        if (wanted != appliedOrder_ && orderGain_ <= 0.0f) appliedOrder_ = wanted;
        const bool leaving = wanted != appliedOrder_;
        // The old order runs until the output is silent, and not a sample longer.
        if (leaving) n = std::min(n, std::max(1, int(std::ceil(orderGain_ / orderStep_))));
        runInOrder(left + done, right + done, n);
        rampOrderGain(left + done, right + done, n, leaving ? 0.0f : 1.0f);
        done += n;
    }
}

// Frames of digital silence in a row at the input, counted up to the end of `frames`.
void EffectChain::noteInput(const float* left, const float* right, int frames) noexcept {
    int last = frames - 1;
    while (last >= 0 && isZero(left[last]) && isZero(right[last]))
        --last;
    silentInputFrames_ =
        last < 0 ? std::min(silentInputFrames_, kNeverQuiet) + frames : frames - 1 - last;
}

// 0 when the chain may rest now: its input has been silent and every effect that runs quiet in
// and out for as long as a sound can hide in it. Otherwise the frames that must pass first,
// should everything stay quiet.
int EffectChain::framesUntilRest() const noexcept {
    if (rig.effectOrder() != appliedOrder_ || orderGain_ != 1.0f) return maxFrames_; // fading
    int wait = 0;
    int longestHold = 0;
    for (const Effect* effect : effects) {
        if (effect->settled) continue;
        wait = std::max(wait, effect->holdFrames - effect->quietFrames);
        longestHold = std::max(longestHold, effect->holdFrames);
    }
    return std::max({wait, longestHold - silentInputFrames_, 0});
}

void EffectChain::rampOrderGain(float* left, float* right, int frames, float target) noexcept {
    if (orderGain_ == target && target == 1.0f) return;
    for (int i = 0; i < frames; ++i) {
        orderGain_ = target > orderGain_ ? std::min(target, orderGain_ + orderStep_)
                                         : std::max(target, orderGain_ - orderStep_);
        left[i] *= orderGain_;
        right[i] *= orderGain_;
    }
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
    for (int position = 0; position < kSlotCount; ++position) {
        const auto slot = static_cast<int>((appliedOrder_ >> (4 * position)) & 0xFu);
        if (slot < kSlotCount) effects[static_cast<std::size_t>(slot)]->run(left, right, frames);
    }
}

// ---- parameters ----

// Nothing is read while no parameter was written since the last call: every watch would report
// no change. A bypassed effect that has faded out neither runs nor hears its parameters: its
// watches keep the last value sent, so whatever moved meanwhile is sent in the call that
// switches it back on (a write, so the counter moved), before it runs again. An effect whose
// fades or settings moved runs again, and for as long as a sound can hide in it before the chain
// rests: a rest carries on only what runs free, not the glides and rebuilds a change sets off.
// An effect whose settings set off none (restsThroughSettings), or a setting that sets off none
// (kWaitingIds, kCaughtUpIds), is taken and the chain rests on; while silence runs through an
// effect alike whatever its settings are (settingsCanWait), or only its signal path reads one
// (kWaitingIds), they wait for the wake.
void EffectChain::updateParameters() noexcept {
    const uint64_t writes = rig.writeCount(); // before the reads: a later write is seen next time
    if (writes == writesSeen_ && !stale_) return;
    writesSeen_ = writes;
    stale_ = false;
    const bool wasResting = resting_;
    if (wasResting) {
        if (!changeComing()) return;
        catchUp(); // the settings land on the state the effects would have by now
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Effect& effect = *effects[static_cast<std::size_t>(slot)];
        const uint32_t before = changes_;
        if (bypassWatches[slot].changed()) {
            effect.bypassed = bypassWatches[slot].last >= 0.5;
            if (!effect.bypassed) effect.settled = false; // runs again and fades in
        }
        if (effect.bypassed && effect.settled) continue;
        if (mixWatches[slot].changed()) effect.mixTarget = percentToUnit(mixWatches[slot].last);
        const uint32_t fades = changes_;
        updateSlot(slot);
        if (fades != before || (changes_ != fades && !effect.restsThroughSettings()))
            effect.quietFrames = 0;
    }
    // Nothing moved that a rest would skip: rest on. Otherwise the chain runs until the effect
    // rang out again.
    if (wasResting) resting_ = framesUntilRest() == 0;
}

bool EffectChain::changeComing() const noexcept {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Effect& effect = *effects[static_cast<std::size_t>(slot)];
        if (bypassWatches[slot].differs()) return true;
        if (effect.bypassed && effect.settled) continue;
        if (mixWatches[slot].differs()) return true;
        if (effect.settingsCanWait()) continue;
        for (int w = kSlotFirstWatch[slot]; w < kSlotFirstWatch[slot + 1]; ++w)
            if (!kWaits[w] && readsNow(w) && watches[static_cast<std::size_t>(w)].differs())
                return true;
    }
    return false;
}

// The delay reads its divisions only while synced and its times only while free; a switch of Sync
// sends the other pair then.
bool EffectChain::readsNow(int watch) const noexcept {
    const bool synced = watches[kDelaySync].last >= 0.5;
    if (watch == kDelayDivision[0] || watch == kDelayDivision[1]) return synced;
    if (watch == kDelayTime[0] || watch == kDelayTime[1]) return !synced;
    return true;
}

// The effects catch up on the frames of silence passed on since the last call, as they would
// have run them.
void EffectChain::catchUp() noexcept {
    for (Effect* effect : effects)
        effect->rest(restFrames_);
    restFrames_ = 0;
}

// The settings that waited reach their effects before they run again.
void EffectChain::endRest() noexcept {
    catchUp();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!effects[static_cast<std::size_t>(slot)]->settled) updateSlot(slot);
    }
    resting_ = false;
}

void EffectChain::updateSlot(int slot) noexcept {
    switch (slot) {
    case 0:
        updateCompressor();
        break;
    case 1:
        updateDelay();
        break;
    case 2:
        updateReverb();
        break;
    case 3:
        updateModulation();
        break;
    case 4:
        updateDistortion();
        break;
    default:
        updatePhaser();
        break;
    }
}

void EffectChain::updateCompressor() noexcept {
    using Band = ovsp_multiband_pressa_stereo::Band;
    ovsp_multiband_pressa_stereo& p = pressa.processor;
    constexpr int kFirst = watchOf(param::kPressaIn);
    for (uint32_t id = param::kPressaIn; id <= param::kPressaOut; ++id) {
        ParamWatch& w = watches[static_cast<std::size_t>(kFirst) + (id - param::kPressaIn)];
        if (!w.changed()) continue;
        const auto value = static_cast<float>(w.last);
        switch (id) {
        case param::kPressaIn:
            p.setInputGainDb(value);
            break;
        case param::kPressaDepth:
            p.setDepth(percentToUnit(value));
            break;
        case param::kPressaTime:
            p.setTime(value / 100.0f);
            break;
        case param::kPressaDown:
            p.setDown(percentToUnit(value));
            break;
        case param::kPressaUp:
            p.setUp(percentToUnit(value));
            break;
        case param::kPressaLow:
        case param::kPressaMid:
        case param::kPressaHigh:
            p.setBandGainDb(static_cast<Band>(Band::kLow + (id - param::kPressaLow)), value);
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
        grindel.setParameter(ovsp_Grindel::kAlgorithm, static_cast<float>(algorithm.last));
        for (int knob = 0; knob < ovsp_grindel::kKnobCount; ++knob)
            watches[static_cast<std::size_t>(kDistortionRoutes[knob].watch)].unset();
    }
    sendChanged(watches, kDistortionRoutes, grindel);
}

void EffectChain::updatePhaser() noexcept {
    sendChanged(watches, kPhaserRoutes, swirlane.processor);
}

} // namespace zorvalinth::dsp
