#include "engine/ovsp/ovsp_meshtide_lines.h"

#include "engine/ovsp/ovsp_convert.h"
#include "engine/ovsp/ovsp_denormal.h"

#include <algorithm>

namespace ovsp_meshtide {

DelayBuffer::DelayBuffer(int capacitySamples)
    : buffer(capacitySamples), capacity(capacitySamples), lastIndex(capacitySamples - 1),
      writeIndex(capacitySamples / 2), integerDelay(capacitySamples / 2),
      delayMs(static_cast<float>(integerDelay) / 44.1f) {}

void DelayBuffer::setDelaySamples(float samples) noexcept {
    // Two slots stay free: the one being written and the one the interpolator reads beside it.
    const float longest = static_cast<float>(capacity - 2);
    float d = samples > 0.0f ? std::min(samples, longest) : 0.0f;
    if (d < 1.0f) d += 1.0f;
    integerDelay = ovsp_to_int(d);
    eta = 1.0f - (d - static_cast<float>(integerDelay));
    readIndex = writeIndex - (integerDelay + 1);
    if (readIndex < 0) readIndex += capacity;
}

void DelayBuffer::setDelayMs(float ms) noexcept {
    delayMs = ms;
    setDelaySamples(ms * samplesPerMs);
}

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

float ModLine::read() noexcept {
    const float older = readIndex >= 1 ? buffer[readIndex - 1] : buffer[lastIndex];
    // The interpolator's feedback rings on alone once the buffer is silent: flush it.
    state = ovsp_flush(older + eta * (buffer[readIndex] - state));
    readIndex = readIndex == lastIndex ? 0 : readIndex + 1;
    return state;
}

void ModLine::write(float x) noexcept {
    buffer[writeIndex] = x;
    buffer.markWritten();
    writeIndex = writeIndex + 1 == capacity ? 0 : writeIndex + 1;
}

void ModLine::setSampleRate(float rate) noexcept {
    state = 0.0f;
    DelayBuffer::setSampleRate(rate);
}

void ModLine::clear() noexcept {
    DelayBuffer::clear();
    state = 0.0f;
}

float ChorusTap::process(float x) noexcept {
    buffer[writeIndex] = x;
    buffer.markWritten();
    writeIndex = writeIndex + 1 == capacity ? 0 : writeIndex + 1;
    float y = (1.0f - eta) * buffer[readIndex];
    readIndex = readIndex + 1 == capacity ? 0 : readIndex + 1;
    return y + eta * buffer[readIndex];
}

} // namespace ovsp_meshtide
