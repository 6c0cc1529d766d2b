/*
 * Turns a block of per-frame delays in ms into read positions for a delay line and then commits
 * them. planReadings fills a read index and an interpolation weight for each frame without
 * changing the line, and keepLastReading then stores the last frame's delay and moves the read
 * position one past the last read.
 */
#include "engine/ovsp/ovsp_meshtide_lines.h"

#include "engine/ovsp/ovsp_convert.h"
#include "engine/ovsp/ovsp_denormal.h"

#include <algorithm>
#include <bit>

namespace ovsp_meshtide {

// The write position starts half a buffer ahead, and the starting ms assume 44.1 samples per ms:
// 15360 samples start at 7680, about 174 ms.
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

void DelayBuffer::planReadings(const float* ms, LineReadings& r, int n) const noexcept {
    const int size = capacity, w = writeIndex; // locals: the stores below may not alias them
    const float perMs = samplesPerMs;
    const int longest = std::bit_cast<int>(static_cast<float>(size - 2));
    int whole[LineReadings::kMaxFrames];
    for (int i = 0; i < n; ++i) {
        // setDelaySamples' limits: samples > 0 ? min(samples, longest) : 0, on the bits (NaN to
        // 0), as masks that vectorise where float selects may not.
        int bits = std::bit_cast<int>(ms[i] * perMs);
        // Negative, zero and NaN delays become 0 bits, and above longest the int comparison picks
        // longest, as positive floats order like their bits. Example: 2.25 ms at 44.1 samples per
        // ms is 99.225 samples, giving whole 99 and eta about 0.775.
        bits &= (bits > 0) & (bits <= 0x7f800000) ? -1 : 0;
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

void DelayBuffer::keepLastReading(const LineReadings& r, int n) noexcept {
    integerDelay = r.integerDelay;
    delayMs = r.delayMs;
    eta = r.eta[n - 1];
    const int last = r.readIndex[n - 1];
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
