#pragma once

#include "engine/ovsp/ovsp_sample_memory.h"

// Delay lines of the modulation effect. Buffers are allocated by the constructor with a fixed
// capacity that no later call changes; delays are given in milliseconds or samples.
namespace ovsp_meshtide {

// Ring buffer with a fractional read position that trails the write position.
struct DelayBuffer {
    explicit DelayBuffer(int capacitySamples);

    // Sets the delay in samples: below 1 it is raised by 1; limited to what the buffer holds, so
    // the read position never reaches the sample being written.
    void setDelaySamples(float samples) noexcept;
    void setDelayMs(float ms) noexcept;
    // Empties the buffer and re-derives the read position for the stored delay in ms.
    void setSampleRate(float rate) noexcept;
    void clear() noexcept;

    ovsp_sample_memory buffer;
    int capacity;
    int lastIndex;
    int readIndex = 0;
    int writeIndex;
    int integerDelay;
    float eta = 1.0f; // 1 - fractional part of the delay
    float delayMs;
    float sampleRate = 44100.0f;
    float samplesPerMs = 44.1f;
};

// Delay line read through a first-order all-pass interpolator (for swept delays: no
// high-frequency loss as the fraction moves). Call read, then write, once per sample.
struct ModLine : DelayBuffer {
    using DelayBuffer::DelayBuffer;

    [[nodiscard]] float read() noexcept;
    void write(float x) noexcept;
    void setSampleRate(float rate) noexcept;
    void clear() noexcept;

    float state = 0.0f; // last read output, the all-pass feedback
};

// Delay line with linear interpolation: process(x) returns x delayed by the set delay.
struct ChorusTap : DelayBuffer {
    ChorusTap() : DelayBuffer(15360) {}

    [[nodiscard]] float process(float x) noexcept;
};

} // namespace ovsp_meshtide
