#pragma once

#include "platform/ovsp/ovsp_denormal.h"

#include <algorithm>
#include <bit>

#include "platform/ovsp/ovsp_convert.h"

#include "platform/ovsp/ovsp_sample_memory.h"

// Delay lines of the modulation effect. Buffers are allocated by the constructor with a fixed
// capacity that no later call changes; delays are given in milliseconds or samples.
namespace ovsp_meshtide {

// Where a line reads on each sample of a block, worked out before the samples run.
struct LineReadings {
    static constexpr int kMaxFrames = 16;

    float eta[kMaxFrames];
    int readIndex[kMaxFrames];
    int integerDelay; // of the last sample
    float delayMs;    // of the last sample
};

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
    // setDelayMs(ms[i]) for each of the next `n` samples (at most LineReadings::kMaxFrames),
    // the write head moving on by one each; the buffer's own reading is left alone.
    void planReadings(const float* ms, LineReadings& r, int n) const noexcept;
    // The buffer's reading after a block read where `r` says, as if its delay had been set
    // sample by sample.
    void keepLastReading(const LineReadings& r, int n) noexcept;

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
    // read() at a reading worked out beforehand (index and eta); the stored reading stays.
    [[nodiscard]] float readAt(int index, float weight) noexcept;
    // The interpolator's step: its new output reading buffer b at `index`, from its last output.
    [[nodiscard]] static float allPassStep(const float* b, int lastIndex, int index, float weight,
                                           float state) noexcept;
    void write(float x) noexcept;
    // write() for each of n (at most the capacity) frames.
    void writeBlock(const float* x, int n) noexcept;
    void setSampleRate(float rate) noexcept;
    void clear() noexcept;

    float state = 0.0f; // last read output, the all-pass feedback
};

// n frames of the lines line(0) to line(Lines - 1) read where `readings` say into o[k][i + 1],
// each row after the line's output of the frame before in o[k][0]. For reads that stay behind
// the frames the block writes: frame by frame across the lines, so that their interpolators'
// chains overlap.
template <int Lines, int Rows, class LineAt>
void readBehind(LineAt line, const LineReadings* readings,
                float (&o)[Rows][LineReadings::kMaxFrames + 1], int n) noexcept {
    static_assert(Lines <= Rows);
    const float* buffer[Lines];
    int lastIndex[Lines];
    float state[Lines];
    for (int k = 0; k < Lines; ++k) {
        const ModLine& l = line(k);
        buffer[k] = l.buffer.get();
        lastIndex[k] = l.lastIndex;
        o[k][0] = state[k] = l.state;
    }
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < Lines; ++k) {
            state[k] = ModLine::allPassStep(buffer[k], lastIndex[k], readings[k].readIndex[i],
                                            readings[k].eta[i], state[k]);
            o[k][i + 1] = state[k];
        }
    }
    for (int k = 0; k < Lines; ++k)
        line(k).state = state[k];
}

// Delay line with linear interpolation: process(x) returns x delayed by the set delay.
struct ChorusTap : DelayBuffer {
    ChorusTap() : DelayBuffer(15360) {}

    [[nodiscard]] float process(float x) noexcept;
    // process(x[i]) into y[i] for each of n frames.
    void processBlock(const float* x, float* y, int n) noexcept;
};

inline void DelayBuffer::setDelaySamples(float samples) noexcept {
    // Two slots stay free: the one being written and the one the interpolator reads beside it.
    const float longest = static_cast<float>(capacity - 2);
    float d = samples > 0.0f ? std::min(samples, longest) : 0.0f;
    if (d < 1.0f) d += 1.0f;
    integerDelay = ovsp_to_int(d);
    eta = 1.0f - (d - static_cast<float>(integerDelay));
    readIndex = writeIndex - (integerDelay + 1);
    if (readIndex < 0) readIndex += capacity;
}

inline void DelayBuffer::setDelayMs(float ms) noexcept {
    delayMs = ms;
    setDelaySamples(ms * samplesPerMs);
}

inline void DelayBuffer::planReadings(const float* ms, LineReadings& r, int n) const noexcept {
    const int size = capacity, w = writeIndex; // locals: the stores below may not alias them
    const float perMs = samplesPerMs;
    const int longest = std::bit_cast<int>(static_cast<float>(size - 2));
    int whole[LineReadings::kMaxFrames];
    for (int i = 0; i < n; ++i) {
        // setDelaySamples' limits: samples > 0 ? min(samples, longest) : 0, on the bits (NaN to
        // 0), as masks that vectorise where float selects may not.
        int bits = std::bit_cast<int>(ms[i] * perMs);
        bits &= ((bits > 0) & (bits <= 0x7f800000)) ? -1 : 0;
        const int above = (longest - bits) >> 31;
        float d = std::bit_cast<float>((bits & ~above) | (longest & above));
        d += d < 1.0f ? 1.0f : 0.0f;
        whole[i] = static_cast<int>(d);
        r.eta[i] = 1.0f - (d - static_cast<float>(whole[i]));
        const int write = w + i >= size ? w + i - size : w + i;
        const int read = write - (whole[i] + 1);
        r.readIndex[i] = read < 0 ? read + size : read;
    }
    r.integerDelay = whole[n - 1];
    r.delayMs = ms[n - 1];
}

inline float ModLine::allPassStep(const float* b, int lastIndex, int index, float weight,
                                  float state) noexcept {
    const float older = index >= 1 ? b[index - 1] : b[lastIndex];
    // The interpolator's feedback rings on alone once the buffer is silent: flush it.
    return ovsp_flush(older + weight * (b[index] - state));
}

inline float ModLine::read() noexcept {
    state = allPassStep(buffer.get(), lastIndex, readIndex, eta, state);
    readIndex = readIndex == lastIndex ? 0 : readIndex + 1;
    return state;
}

inline float ModLine::readAt(int index, float weight) noexcept {
    state = allPassStep(buffer.get(), lastIndex, index, weight, state);
    return state;
}

inline void ModLine::write(float x) noexcept {
    buffer[writeIndex] = x;
    buffer.markWritten();
    writeIndex = writeIndex + 1 == capacity ? 0 : writeIndex + 1;
}

inline void ModLine::writeBlock(const float* x, int n) noexcept {
    float* b = buffer.get();
    if (n == LineReadings::kMaxFrames && writeIndex + n <= capacity) {
        // A whole block's copy of constant length is a few vector moves, not a call.
        std::copy_n(x, LineReadings::kMaxFrames, b + writeIndex);
    } else {
        // Up to the end of the buffer, then on from its start.
        const int first = std::min(n, capacity - writeIndex);
        for (int i = 0; i < first; ++i)
            b[writeIndex + i] = x[i];
        for (int i = first; i < n; ++i)
            b[i - first] = x[i];
    }
    buffer.markWritten();
    writeIndex = writeIndex + n >= capacity ? writeIndex + n - capacity : writeIndex + n;
}

inline float ChorusTap::process(float x) noexcept {
    buffer[writeIndex] = x;
    buffer.markWritten();
    writeIndex = writeIndex + 1 == capacity ? 0 : writeIndex + 1;
    float y = (1.0f - eta) * buffer[readIndex];
    readIndex = readIndex + 1 == capacity ? 0 : readIndex + 1;
    return y + eta * buffer[readIndex];
}

inline void ChorusTap::processBlock(const float* x, float* y, int n) noexcept {
    for (int i = 0; i < n; ++i)
        y[i] = process(x[i]);
}

} // namespace ovsp_meshtide
