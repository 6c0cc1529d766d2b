#pragma once

// Base interface of the DSP library: a single-channel processing block in single precision.
// Owners set the sample rate and settings on the main thread while not processing; process and
// processBlock run on the audio thread and never allocate. Blocks start at 44100 Hz.
class ovsp_block {
public:
    virtual ~ovsp_block() = default;

    // Clears the signal state; settings survive.
    virtual void reset() noexcept {}
    virtual void setSampleRate(float rate) noexcept {
        sampleRate = rate;
        invSampleRate = 1.0f / rate;
        samplesPerMs = rate * 0.001f;
    }
    // Settings by small integer index; indexes a block does not handle are ignored.
    virtual void setParameter(int /*index*/, float /*value*/) noexcept {}
    virtual float process(float in) noexcept { return in; }
    virtual void processBlock(const float* in, float* out, int frames) noexcept {
        for (int i = 0; i < frames; ++i)
            out[i] = process(in[i]);
    }
    virtual void setBypass(bool /*bypass*/) noexcept {}

    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    float samplesPerMs = 44.1f;
};
