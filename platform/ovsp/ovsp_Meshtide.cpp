/*
 * Runs only the selected mode of four per-mode processors and forwards parameters to the processor
 * each index belongs to. A mode change only sets clearPending; the next processStereo or
 * passSilence clears the newly selected mode and then runs it, so the clear happens on the audio
 * path at a block boundary. setSampleRate reaches all four processors, and reset clears all four
 * and calls settleGlides on the flanger, chorus and diffusor.
 */
#include "platform/ovsp/ovsp_Meshtide.h"

#include "platform/ovsp/ovsp_convert.h"

#include <algorithm>

// Out-of-range numbers, negative ones included, get the empty string rather than an index past
// kModeNames.
const char* ovsp_Meshtide::modeName(int m) noexcept {
    return m >= 0 && m < kModeCount ? ovsp_meshtide::kModeNames[static_cast<std::size_t>(m)] : "";
}

// Clears only mode m; a value that matches no enumerator matches no case and clears nothing.
void ovsp_Meshtide::clearMode(int m) noexcept {
    switch (static_cast<Mode>(m)) {
    case kFlanger:
        flanger.clear();
        break;
    case kChorus:
        chorus.clear();
        break;
    case kDiffusor:
        diffusor.clear();
        break;
    case kFreqShift:
        shifter.clear();
        break;
    }
}

// The flag drops before the clear, so each mode change leads to exactly one clear.
void ovsp_Meshtide::clearIfPending() noexcept {
    if (clearPending) {
        clearPending = false;
        clearMode(mode);
    }
}

void ovsp_Meshtide::passSilence(std::int64_t frames) noexcept {
    // A non-positive count returns before the pending clear, which then waits for the next block.
    if (frames <= 0) return;
    clearIfPending();
    switch (static_cast<Mode>(mode)) {
    case kFlanger:
        flanger.passSilence(frames);
        break;
    case kChorus:
        chorus.passSilence(frames);
        break;
    case kDiffusor:
        diffusor.passSilence(frames);
        break;
    case kFreqShift:
        shifter.passSilence(frames);
        break;
    }
}

void ovsp_Meshtide::reset() noexcept {
    // Every mode is cleared, not just the selected one, so a later switch also starts from empty
    // lines.
    for (int m = 0; m < kModeCount; ++m)
        clearMode(m);
    flanger.settleGlides();
    chorus.settleGlides();
    diffusor.settleGlides();
}

// Unselected modes get the rate too, so switching to one later needs no rate update.
void ovsp_Meshtide::setSampleRate(float rate) noexcept {
    ovsp_block::setSampleRate(rate);
    flanger.setSampleRate(rate);
    chorus.setSampleRate(rate);
    diffusor.setSampleRate(rate);
    shifter.setSampleRate(rate);
}

void ovsp_Meshtide::setParameter(int index, float value) noexcept {
    // Switch parameters read any value above 0.5 as on.
    const bool on = value > 0.5f;
    switch (index) {
    case kMode: {
        // Adding 0.5 before the conversion rounds to the nearest mode; clamping maps values below
        // 0 to the first mode and values past the end to the last.
        const int m = std::clamp(ovsp_to_int(static_cast<double>(value) + 0.5), 0, kModeCount - 1);
        // Re-sending the current mode sets no clear, so its lines keep their contents.
        if (m != mode) {
            mode = m;
            clearPending = true;
        }
        break;
    }
    case kFlangerDepth:
        flanger.setDepth(value);
        break;
    case kFlangerRate:
        flanger.setRate(value);
        break;
    case kFlangerManual:
        flanger.setManual(value);
        break;
    case kFlangerOffset:
        flanger.setOffset(value);
        break;
    case kFlangerRegenDb:
        flanger.setRegenDb(value);
        break;
    case kFlangerInvert:
        flanger.setInvert(on);
        break;
    case kChorusDepth:
        chorus.setDepth(value);
        break;
    case kChorusRate:
        chorus.setRate(value);
        break;
    case kChorusTime:
        chorus.setTime(value);
        break;
    case kChorusRegenDb:
        chorus.setRegenDb(value);
        break;
    case kChorusMix:
        chorus.setMix(value);
        break;
    case kChorusEnsemble:
        chorus.setEnsemble(on);
        break;
    case kDiffusorDepth:
        diffusor.setDepth(value);
        break;
    case kDiffusorRate:
        diffusor.setRate(value);
        break;
    case kDiffusorTime:
        diffusor.setTime(value);
        break;
    case kDiffusorDiffusion:
        diffusor.setDiffusion(value);
        break;
    case kDiffusorMix:
        diffusor.setMix(value);
        break;
    case kDiffusorLowCut:
        diffusor.setLowCut(on);
        break;
    case kShifterDepth:
        shifter.setDepth(value);
        break;
    case kShifterRate:
        shifter.setRate(value);
        break;
    case kShifterAmount:
        shifter.setAmount(value);
        break;
    case kShifterRegen:
        shifter.setRegen(value);
        break;
    case kShifterWet:
        shifter.setWet(value);
        break;
    case kShifterBiDirectional:
        shifter.setBiDirectional(on);
        break;
    // Unknown indexes are ignored.
    default:
        break;
    }
}

void ovsp_Meshtide::processStereo(const float* inL, const float* inR, float* outL, float* outR,
                                  int frames) noexcept {
    // The pending clear runs before dispatch, so the newly selected mode never plays what its
    // lines held before.
    clearIfPending();
    switch (static_cast<Mode>(mode)) {
    case kFlanger:
        flanger.process(inL, inR, outL, outR, frames);
        break;
    case kChorus:
        chorus.process(inL, inR, outL, outR, frames);
        break;
    case kDiffusor:
        diffusor.process(inL, inR, outL, outR, frames);
        break;
    case kFreqShift:
        shifter.process(inL, inR, outL, outR, frames);
        break;
    }
}
