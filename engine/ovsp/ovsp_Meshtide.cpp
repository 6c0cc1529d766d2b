/*
 * Holds four effect processors (flanger, chorus, diffusor and frequency shifter) and runs only the
 * one the mode setting picks. setParameter routes flat indexes to the matching processor's
 * setters, so each processor keeps its settings while another mode is active. A mode change only
 * marks the new mode; processStereo clears it at the start of its next call. Sample rate and reset
 * reach all four processors, but silence reaches only the active one.
 */
#include "engine/ovsp/ovsp_Meshtide.h"

#include "engine/ovsp/ovsp_convert.h"

#include <algorithm>

// Indexes 0 to 3 follow the mode order that index 0 of setParameter selects; any other value gives
// an empty name instead of reading past the table.
const char* ovsp_Meshtide::modeName(int m) noexcept {
    static constexpr const char* kNames[4] = {"Flanger", "Chorus", "Diffusor", "Freq Shift"};
    return m >= 0 && m < 4 ? kNames[m] : "";
}

// Any value other than the flanger, chorus and diffusor constants clears the shifter, the same way
// processStereo dispatches.
void ovsp_Meshtide::clearMode(int m) noexcept {
    switch (m) {
    case kFlanger:
        flanger.clear();
        break;
    case kChorus:
        chorus.clear();
        break;
    case kDiffusor:
        diffusor.clear();
        break;
    default:
        shifter.clear();
        break;
    }
}

// Only the active mode's timing moves on; the others stay where they stopped and are cleared when
// selected again.
void ovsp_Meshtide::passSilence(std::int64_t frames) noexcept {
    switch (mode) {
    case kFlanger:
        flanger.passSilence(frames);
        break;
    case kChorus:
        chorus.passSilence(frames);
        break;
    case kDiffusor:
        diffusor.passSilence(frames);
        break;
    default:
        shifter.passSilence(frames);
        break;
    }
}

void ovsp_Meshtide::reset() noexcept {
    for (int m = kFlanger; m <= kFreqShift; ++m)
        clearMode(m);
}

void ovsp_Meshtide::setSampleRate(float rate) noexcept {
    ovsp_block::setSampleRate(rate);
    flanger.setSampleRate(rate);
    chorus.setSampleRate(rate);
    diffusor.setSampleRate(rate);
    shifter.setSampleRate(rate);
}

void ovsp_Meshtide::setParameter(int index, float value) noexcept {
    // Switch parameters count as on only above 0.5, so 0.5 itself is off.
    const bool on = value > 0.5f;
    switch (index) {
    case 0: {
        // Adding 0.5 before the truncating conversion rounds to the nearest mode: 1.4 gives 1 and
        // 2.6 gives 3. NaN converts to 0, and out-of-range values clamp to 0 or 3.
        const int m = std::clamp(ovsp_to_int(static_cast<double>(value) + 0.5), 0, 3);
        if (m != mode) {
            mode = m;
            clearPending = true;
        }
        break;
    }
    case 1:
        flanger.setDepth(value);
        break;
    case 2:
        flanger.setRate(value);
        break;
    case 3:
        flanger.setManual(value);
        break;
    case 4:
        flanger.setOffset(value);
        break;
    case 5:
        flanger.setRegenDb(value);
        break;
    case 6:
        flanger.setInvert(on);
        break;
    case 7:
        chorus.setDepth(value);
        break;
    case 8:
        chorus.setRate(value);
        break;
    case 9:
        chorus.setTime(value);
        break;
    case 10:
        chorus.setRegenDb(value);
        break;
    case 11:
        chorus.setMix(value);
        break;
    case 12:
        chorus.setEnsemble(on);
        break;
    case 13:
        diffusor.setDepth(value);
        break;
    case 14:
        diffusor.setRate(value);
        break;
    case 15:
        diffusor.setTime(value);
        break;
    case 16:
        diffusor.setDiffusion(value);
        break;
    case 17:
        diffusor.setMix(value);
        break;
    case 18:
        diffusor.setLowCut(on);
        break;
    case 19:
        shifter.setDepth(value);
        break;
    case 20:
        shifter.setRate(value);
        break;
    case 21:
        shifter.setAmount(value);
        break;
    case 22:
        shifter.setRegen(value);
        break;
    case 23:
        shifter.setWet(value);
        break;
    case 24:
        shifter.setBiDirectional(on);
        break;
    default:
        break;
    }
}

void ovsp_Meshtide::processStereo(const float* inL, const float* inR, float* outL, float* outR,
                                  int frames) noexcept {
    // Clearing on the new mode's first block drops what its lines held from its last use, so that
    // old audio is not heard.
    if (clearPending) {
        clearPending = false;
        clearMode(mode);
    }
    switch (mode) {
    case kFlanger:
        flanger.process(inL, inR, outL, outR, frames);
        break;
    case kChorus:
        chorus.process(inL, inR, outL, outR, frames);
        break;
    case kDiffusor:
        diffusor.process(inL, inR, outL, outR, frames);
        break;
    default:
        shifter.process(inL, inR, outL, outR, frames);
        break;
    }
}
