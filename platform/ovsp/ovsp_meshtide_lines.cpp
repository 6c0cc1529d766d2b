/*
 * Out-of-line parts of the delay lines: construction, sample rate changes, clearing, and taking
 * over a block's planned readings. setSampleRate and clear empty the buffer and put the write
 * position back at the stored whole delay; ModLine also zeroes its all-pass state.
 */
#include "platform/ovsp/ovsp_meshtide_lines.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_denormal.h"

#include <algorithm>

namespace ovsp_meshtide {

// The delay in ms assumes 44.1 samples per ms: capacity 4096 gives 2048 samples, about 46.4 ms.
DelayBuffer::DelayBuffer(int capacitySamples)
    : buffer(capacitySamples), capacity(capacitySamples), lastIndex(capacitySamples - 1),
      writeIndex(capacitySamples / 2), integerDelay(capacitySamples / 2),
      delayMs(static_cast<float>(integerDelay) / 44.1f) {}

void DelayBuffer::setSampleRate(float rate) noexcept {
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    buffer.zero();
    writeIndex = integerDelay;
    setDelayMs(delayMs);
}

void DelayBuffer::clear() noexcept {
    buffer.zero();
    writeIndex = integerDelay;
    readIndex = 0;
}

void DelayBuffer::keepLastReading(const LineReadings& r, int n) noexcept {
    integerDelay = r.integerDelay;
    delayMs = r.delayMs;
    eta = r.eta[n - 1];
    const int last = r.readIndex[n - 1];
    // One past the block's last read, wrapping at lastIndex, as read() would leave it.
    readIndex = last == lastIndex ? 0 : last + 1;
}

void ModLine::setSampleRate(float rate) noexcept {
    state = 0.0f;
    DelayBuffer::setSampleRate(rate);
}

void ModLine::clear() noexcept {
    DelayBuffer::clear();
    state = 0.0f;
}

} // namespace ovsp_meshtide
