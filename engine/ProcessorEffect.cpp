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

} // namespace

void PressaEffect::process(float* left, float* right, int frames) noexcept {
    for (int i = 0; i < frames; ++i)
        processor.processFrame(left[i], right[i]);
}

void PressaEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate, {});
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

// Fully wet, 0 dB in, nothing muted.
void HalvaneEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate,
                     {{ovsp_Halvane::kMix, 1.0f},
                      {ovsp_Halvane::kInputLevelDb, 0.0f},
                      {ovsp_Halvane::kInputMute, 0.0f},
                      {ovsp_Halvane::kWetMute, 0.0f}});
}

// Chorus, diffusor and frequency-shifter wet shares at full.
void MeshtideEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate, {{11, 1.0f}, {17, 1.0f}, {23, 1.0f}});
}

// Fully wet.
void GrindelEffect::prepare(double sampleRate) {
    for (ovsp_Grindel* processor : {&processorLeft, &processorRight})
        prepareProcessor(*processor, sampleRate, {{6, 1.0f}});
}

// Fixed sweep position 0, generator 1 rate from its knob, section A swept by generator 1.
void SwirlaneEffect::prepare(double sampleRate) {
    prepareProcessor(processor, sampleRate, {{17, 0.0f}, {1, 1.0f}, {9, 1.0f}});
}

} // namespace zorvalinth::dsp
