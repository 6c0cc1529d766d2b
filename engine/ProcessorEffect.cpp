#include "engine/ProcessorEffect.h"

#include <initializer_list>
#include <utility>

namespace zorvalinth::dsp {

namespace {

using Setting = std::pair<int, float>;

template <class Processor>
void prepareProcessor(Processor& processor, double sampleRate,
                      std::initializer_list<Setting> fixed) noexcept {
    processor.setSampleRate(static_cast<float>(sampleRate));
    for (const auto& [index, value] : fixed)
        processor.setParameter(index, value);
}

// Effects whose only memory is filters: 100 ms covers their ringing far below the quiet level.
int filterRingFrames(float sampleRate) noexcept {
    return static_cast<int>(0.1f * sampleRate) + 1;
}

} // namespace

void PressaEffect::process(float* left, float* right, int frames) noexcept {
    processor.processBlock(left, right, frames);
}

void PressaEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate, {});
}

int PressaEffect::ringOutFrames() const noexcept {
    return filterRingFrames(processor.sampleRate);
}

// Fully wet, no doubling, no ping-pong, forwards, independent times, unity gains.
void MurklineEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate,
                     {{ovsp_Murkline::kMix, 1.0f},
                      {ovsp_Murkline::kTimeDoubling, 0.0f},
                      {ovsp_Murkline::kPingPong, 0.0f},
                      {ovsp_Murkline::kReverse, 0.0f},
                      {ovsp_Murkline::kIndependentTimes, 1.0f},
                      {ovsp_Murkline::kInputGainDb, 0.0f},
                      {ovsp_Murkline::kOutputGainDb, 0.0f}});
}

// A repeat can wait a whole line (the longest time plus the LFO's sweep).
int MurklineEffect::ringOutFrames() const noexcept {
    return processor.lineLeft.length + filterRingFrames(processor.sampleRate);
}

// Fully wet, 0 dB in, nothing muted.
void HalvaneEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate,
                     {{ovsp_Halvane::kMix, 1.0f},
                      {ovsp_Halvane::kInputLevelDb, 0.0f},
                      {ovsp_Halvane::kInputMute, 0.0f},
                      {ovsp_Halvane::kWetMute, 0.0f}});
}

// The longest path without an output tap: pre-delay, the plate's input diffusers and a whole
// tank line (the ambience and hall networks are shorter).
int HalvaneEffect::ringOutFrames() const noexcept {
    int frames = processor.preDelay.capacity + processor.tankDelay[0].capacity;
    for (const auto& diffuser : processor.inputDiffuser)
        frames += diffuser.capacity;
    return frames + filterRingFrames(processor.sampleRate);
}

// Chorus, diffusor and frequency-shifter wet shares at full.
void MeshtideEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate,
                     {{ovsp_Meshtide::kChorusMix, 1.0f},
                      {ovsp_Meshtide::kDiffusorMix, 1.0f},
                      {ovsp_Meshtide::kShifterWet, 1.0f}});
}

// The diffusor's five stages in series, which outlast a chorus line and its tap.
int MeshtideEffect::ringOutFrames() const noexcept {
    int frames = 0;
    for (int s = 0; s < 5; ++s)
        frames += processor.diffusor.stage[s]->capacity;
    return frames + filterRingFrames(processor.sampleRate);
}

// Fully wet.
void GrindelEffect::prepare(double sampleRate) {
    for (ovsp_Grindel* processor : {&processorLeft, &processorRight})
        prepareProcessor(*processor, sampleRate, {{ovsp_Grindel::kWet, 1.0f}});
}

int GrindelEffect::ringOutFrames() const noexcept {
    return filterRingFrames(processorLeft.sampleRate);
}

// Fixed sweep position 0, generator 1 rate from its knob, section A swept by generator 1.
void SwirlaneEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate,
                     {{ovsp_Swirlane::kFixedPosition, 0.0f},
                      {ovsp_Swirlane::kGen1RateSource, 1.0f},
                      {ovsp_Swirlane::kASweepSource, 1.0f}});
}

int SwirlaneEffect::ringOutFrames() const noexcept {
    return filterRingFrames(processor.sampleRate);
}

} // namespace zorvalinth::dsp
