#pragma once

#include "engine/Effect.h"
#include "platform/ovsp/ovsp_Grindel.h"
#include "platform/ovsp/ovsp_Halvane.h"
#include "platform/ovsp/ovsp_Meshtide.h"
#include "platform/ovsp/ovsp_Murkline.h"
#include "platform/ovsp/ovsp_Swirlane.h"
#include "platform/ovsp/ovsp_multiband_pressa_stereo.h"

// The six effects of the chain, one per slot, each wrapping its DSP processor. prepare() fixes
// the settings the chain never changes (the chain mixes dry and wet itself, so every processor
// runs fully wet).

namespace zorvalinth::dsp {

// Slot 0: the multiband compressor.
class PressaEffect final : public Effect {
public:
    void process(float* left, float* right, int frames) noexcept override;
    void prepare(double sampleRate) override;
    void reset() noexcept override { processor.reset(); }
    [[nodiscard]] int ringOutFrames() const noexcept override;
    void passSilence(std::int64_t frames) noexcept override { processor.passSilence(frames); }
    // Its settings are gains and envelope times, taken at once; on silence its envelopes rest at
    // 0, where none of them counts.
    [[nodiscard]] bool restsThroughSettings() const noexcept override { return true; }
    [[nodiscard]] bool settingsCanWait() const noexcept override {
        return processor.onSilentCycle();
    }

    ovsp_multiband_pressa_stereo processor;
};

// An effect whose processor has a stereo block that runs in place.
template <class Processor> class StereoBlockEffect : public Effect {
public:
    void process(float* left, float* right, int frames) noexcept override {
        processor.processStereo(left, right, left, right, frames);
    }
    void reset() noexcept override { processor.reset(); }
    void passSilence(std::int64_t frames) noexcept override { processor.passSilence(frames); }

    Processor processor;
};

// Slot 1: the tape delay.
class MurklineEffect final : public StereoBlockEffect<ovsp_Murkline> {
public:
    void prepare(double sampleRate) override;
    [[nodiscard]] int ringOutFrames() const noexcept override;
};

// Slot 2: the reverb.
class HalvaneEffect final : public StereoBlockEffect<ovsp_Halvane> {
public:
    void prepare(double sampleRate) override;
    [[nodiscard]] int ringOutFrames() const noexcept override;
};

// Slot 3: the modulation effect.
class MeshtideEffect final : public StereoBlockEffect<ovsp_Meshtide> {
public:
    void prepare(double sampleRate) override;
    [[nodiscard]] int ringOutFrames() const noexcept override;
};

// Slot 4: the distortion, one processor per channel.
class GrindelEffect final : public Effect {
public:
    void process(float* left, float* right, int frames) noexcept override {
        ovsp_Grindel::processPair(processorLeft, processorRight, left, right, left, right, frames);
    }
    void prepare(double sampleRate) override;
    void reset() noexcept override {
        processorLeft.reset();
        processorRight.reset();
    }
    [[nodiscard]] int ringOutFrames() const noexcept override;
    void passSilence(std::int64_t frames) noexcept override {
        ovsp_Grindel::passSilence(processorLeft, processorRight, frames);
    }
    // Sends one setting to both channels.
    void setParameter(int index, float value) noexcept {
        processorLeft.setParameter(index, value);
        processorRight.setParameter(index, value);
    }

    ovsp_Grindel processorLeft, processorRight;
};

// Slot 5: the phaser.
class SwirlaneEffect final : public StereoBlockEffect<ovsp_Swirlane> {
public:
    void prepare(double sampleRate) override;
    [[nodiscard]] int ringOutFrames() const noexcept override;
};

} // namespace zorvalinth::dsp
