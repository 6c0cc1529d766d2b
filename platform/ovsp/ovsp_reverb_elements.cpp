/*
 * Carries out the reverb's building blocks: diffusers that keep a ring of `delay` samples with two
 * taps placed behind the write head, a modulated diffuser that adds a fractional line, a delay
 * line whose ring may be shorter than its buffer, a tapped line that tracks how far its taps trail
 * the write head, first-order shelf coefficients, and one-pole gain ramps and damping. Each block
 * keeps its settings in milliseconds and its buffer size at 44.1 kHz, so setSampleRate can resize
 * the buffer first and then reapply those settings at the new rate.
 */
#include "platform/ovsp/ovsp_reverb_elements.h"

#include "platform/ovsp/ovsp_convert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

using E = ovsp_reverb_elements;

namespace {

// Reallocates only when the size really changes; a failed allocation keeps the old memory.
void resizeSamples(ovsp_sample_memory& buffer, int& capacity, int wanted) noexcept {
    // A failed or unneeded reallocation leaves `capacity` as it was, so it always matches the
    // buffer actually held.
    if (wanted != capacity && ovsp_reallocate_samples(buffer, wanted)) capacity = wanted;
}

float msFor(int samples, float rate) noexcept {
    return static_cast<float>(samples) / rate * 1000.0f;
}

} // namespace

int E::truncate(float x) noexcept {
    // NaN and values outside the int range give INT_MIN, which the callers' clamps and range
    // checks then turn away or pin to 0.
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return INT_MIN;
    return static_cast<int>(x);
}

int E::wrap(int index, int length) noexcept {
    if (length <= 0) return 0;
    // The remainder keeps the sign of the index, so a negative index is lifted once; for example,
    // wrap(-3, 10) gives -3 and then 7.
    index %= length;
    return index < 0 ? index + length : index;
}

// ---- Diffuser ----

E::Diffuser::Diffuser() : Diffuser(4000, 0.5f) {
    // The buffer holds 4000 samples but the ring uses 200 of them, about 4.535 ms at 44.1 kHz,
    // with both taps at its middle.
    delay = 200;
    delayMs = msFor(delay, 44100.0f);
    tap1Ms = tap2Ms = delayMs / 2.0f;
}

E::Diffuser::Diffuser(int capacitySamples, float allpassCoefficient)
    : buffer(ovsp_allocate_samples(capacitySamples)), delay(std::max(capacitySamples, 1)),
      capacity(delay), delayMs(msFor(delay, 44100.0f)), tap1Ms(delayMs / 2.0f),
      tap2Ms(delayMs / 2.0f), coefficient(allpassCoefficient), capacityAt44k(capacity) {}

void E::Diffuser::clear() noexcept {
    buffer.zero();
}

void E::Diffuser::setDelay(int samples) noexcept {
    if (!accepts(samples)) return;
    delay = samples;
    delayMs = msFor(samples, sampleRate);
    // The write head must stay inside the shorter ring.
    if (writeIndex >= samples) writeIndex = 0;
}

void E::Diffuser::setCapacity(int samples) noexcept {
    if (samples == capacity || !ovsp_reallocate_samples(buffer, samples)) return;
    capacity = std::max(samples, 1);
    writeIndex = 0;
    // Shrinking the buffer also shortens the ring, and any tap left outside it restarts at 0.
    delay = std::min(delay, capacity);
    if (tap1Index >= delay) tap1Index = 0;
    if (tap2Index >= delay) tap2Index = 0;
}

void E::Diffuser::setSampleRate(float rate) noexcept {
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    // The capacity is rescaled before the millisecond settings are reapplied, so the new delays
    // are checked against the buffer they will use.
    setCapacity(ovsp_scaled_capacity(capacityAt44k, rate, 0));
    setDelayMs(delayMs);
    setTap1Ms(tap1Ms);
    setTap2Ms(tap2Ms);
}

void E::Diffuser::placeTap(int& index, float& tapMsField, float ms) noexcept {
    const int s = samplesFor(ms, samplesPerMs);
    if (s < 0 || s >= delay) return;
    tapMsField = msFor(s, sampleRate);
    // The tap sits s samples behind the write head on the ring; for example, with delay 200,
    // writeIndex 10 and s 50, wrap(-40, 200) gives 160.
    index = wrap(writeIndex - s, delay);
}

// ---- ModulatedDiffuser ----

E::ModulatedDiffuser::FractionalLine::FractionalLine() : buffer(ovsp_allocate_samples(4096)) {}

void E::ModulatedDiffuser::FractionalLine::resize(int samples) noexcept {
    resizeSamples(buffer, capacity, std::max(samples, 1));
    lastIndex = capacity - 1;
    integerDelay = std::clamp(integerDelay, 0, capacity - 1);
    buffer.zero();
    // After clearing, writing starts integerDelay samples ahead of reading.
    writeIndex = integerDelay;
    readIndex = 0;
    state = 0.0f;
}

E::ModulatedDiffuser::ModulatedDiffuser() : sine(&ovsp_sine_table()) {
    setRate(rate);
}

void E::ModulatedDiffuser::clear() noexcept {
    Diffuser::clear();
    line.buffer.zero();
    line.writeIndex = line.integerDelay;
    line.readIndex = 0;
    line.state = 0.0f;
    lastOutput = 0.0f;
}

void E::ModulatedDiffuser::setDelay(int samples) noexcept {
    if (accepts(samples)) {
        delay = samples;
        delayMs = msFor(samples, sampleRate);
    }
    // The line is set to the current delay even when the new value is turned away.
    line.setDelay(static_cast<float>(delay));
}

void E::ModulatedDiffuser::setCapacity(int samples) noexcept {
    Diffuser::setCapacity(samples);
    line.resize(samples);
}

void E::ModulatedDiffuser::setSampleRate(float newRate) noexcept {
    Diffuser::setSampleRate(newRate);
    modSampleRate = newRate;
    // The number of sine-table entries to step per sample at the modulation rate.
    phaseIncrement = rate * kOvspSineSize / newRate;
}

// ---- DelayLine ----

E::DelayLine::DelayLine(int capacitySamples, float longestDelayMs)
    : buffer(ovsp_allocate_samples(capacitySamples)), capacity(std::max(capacitySamples, 1)),
      capacityAt44k(capacity), longestMs(longestDelayMs) {
    layRing();
    // The ring is laid out first, so the starting delay of half the buffer is also kept below its
    // length.
    delay = writeIndex = std::min(capacity / 2, length - 1);
    delayMs = static_cast<float>(delay) / 44.1f;
}

void E::DelayLine::layRing() noexcept {
    const int wanted =
        longestMs > 0.0f ? truncate(samplesPerMs * longestMs) + kWholeBlock + 1 : capacity;
    length = std::clamp(wanted, 1, capacity);
}

void E::DelayLine::widenRing() noexcept {
    float* const b = buffer.get();
    // The rotation moves the read position to the front and keeps the ring's order, so the ring
    // can grow to the full buffer without a break.
    std::rotate(b, b + readIndex, b + length);
    readIndex = 0;
    length = capacity;
}

void E::DelayLine::setDelayMs(float ms) noexcept {
    const int n = std::clamp(truncate(samplesPerMs * ms), 0, capacity - 1);
    if (n >= length) widenRing();
    delay = n;
    // Since n is below the ring's length, one subtraction is enough to wrap the write head.
    writeIndex = readIndex + n;
    if (writeIndex >= length) writeIndex -= length;
    delayMs = static_cast<float>(n) / samplesPerMs;
}

void E::DelayLine::setSampleRate(float rate) noexcept {
    resizeSamples(buffer, capacity, ovsp_scaled_capacity(capacityAt44k, rate, 4));
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    buffer.zero();
    readIndex = 0;
    layRing();
    // The old delay in ms is converted at the new rate, and a delay too long for the ring opens
    // the whole buffer.
    delay = writeIndex = std::clamp(truncate(samplesPerMs * delayMs), 0, capacity - 1);
    if (delay >= length) length = capacity;
    delayMs = static_cast<float>(delay) / samplesPerMs;
}

void E::DelayLine::clear() noexcept {
    buffer.zero();
    readIndex = 0;
    writeIndex = delay;
}

// ---- TappedLine ----

E::TappedLine::TappedLine(int capacitySamples, int taps)
    : buffer(ovsp_allocate_samples(capacitySamples)), capacity(std::max(capacitySamples, 1)),
      delay(capacity / 2), delayMs(static_cast<float>(delay) / 44.1f),
      tapCount(std::clamp(taps, 0, 3)), capacityAt44k(capacity) {
    updateBlockLimit();
}

void E::TappedLine::setDelayMs(float ms) noexcept {
    // The requested ms is stored even when it is turned away, so the next setSampleRate tries it
    // again.
    delayMs = ms;
    const int n = samplesFor(ms, samplesPerMs);
    if (n < 0 || n > capacity) return;
    delay = n;
    delayMs = static_cast<float>(n) / samplesPerMs;
    if (writeIndex >= n) writeIndex = 0;
    placeTaps();
    updateBlockLimit();
}

void E::TappedLine::setTapMs(int k, float ms) noexcept {
    const int s = samplesFor(ms, samplesPerMs);
    if (k < 0 || k >= tapCount || s < 0 || s > capacity) return;
    tapSamples[k] = s;
    tapMs[k] = static_cast<float>(s) / samplesPerMs;
    // The tap is placed on the ring of `delay` samples, counting back from the write head.
    tapIndex[k] = wrap(writeIndex - s, delay);
    updateBlockLimit();
}

void E::TappedLine::placeTaps() noexcept {
    for (int k = 0; k < tapCount; ++k)
        setTapMs(k, tapMs[k]);
}

void E::TappedLine::updateBlockLimit() noexcept {
    int limit = delay;
    for (int k = 0; k < tapCount; ++k) {
        if (tapIndex[k] >= delay) {
            limit = 0;
            break;
        }
        // How far the tap trails the write head around the ring; for example, with delay 100,
        // writeIndex 10 and tap 90, -80 becomes 20.
        const int distance = writeIndex - tapIndex[k];
        limit = std::min(limit, distance > 0 ? distance : distance + delay);
    }
    readAheadLimit = limit;
}

void E::TappedLine::setSampleRate(float rate) noexcept {
    resizeSamples(buffer, capacity, ovsp_scaled_capacity(capacityAt44k, rate, 4));
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    if (delay >= capacity) delay = capacity - 1;
    if (writeIndex >= capacity) writeIndex = 0;
    buffer.zero();
    setDelayMs(delayMs);
    placeTaps();
    updateBlockLimit();
}

void E::TappedLine::clear() noexcept {
    buffer.zero();
}

// ---- ContourShelf ----

void E::ContourShelf::setFrequency(float hz) noexcept {
    // The coefficients are recomputed only when the frequency really changes.
    if (std::fabs(frequency - hz) >= 1e-12f) {
        frequency = hz;
        recompute();
    }
}

void E::ContourShelf::recompute() noexcept {
    const float k = ovsp_db_to_gain(gainDb);
    // A high shelf that boosts, or a low shelf that cuts, moves its pole by k and keeps its zero
    // at the frequency; otherwise the zero moves instead. For example, a high shelf at +6 dB from
    // 1000 Hz gets its pole at about 2000 Hz.
    const bool poleMoves = high ? gainDb > 0.0f : gainDb < 0.0f;
    if (high) {
        poleHz = poleMoves ? frequency * k : frequency;
        zeroHz = poleMoves ? frequency : frequency / k;
    } else {
        poleHz = poleMoves ? frequency / k : frequency;
        zeroHz = poleMoves ? frequency : frequency * k;
    }
    const auto coefficientFor = [this](float hz) {
        // The pole or zero of a first-order section; at a quarter of the sample rate this gives
        // exp(-pi/4), about 0.456.
        return static_cast<float>(std::exp(-std::numbers::pi * hz / sampleRate));
    };
    const float z = coefficientFor(zeroHz);
    const float p = coefficientFor(poleHz);
    pole = p;
    if (high) {
        norm = (1.0f - p) / (z - 1.0f);
        b0 = -norm;
        b1 = norm * z;
    } else {
        b0 = -1.0f;
        b1 = z;
    }
}

// ---- GainRamp and Damping ----

void E::GainRamp::setTime(float seconds, float rate) noexcept {
    time = seconds;
    // The value decays by 1/e over `seconds`; for example, 0.01 s at 44100 Hz gives exp(-1/441),
    // about 0.99773.
    coefficient = static_cast<float>(std::exp(-1.0 / (static_cast<double>(rate) * seconds)));
}

void E::Damping::setChoice(int choice, float rate) noexcept {
    static constexpr float kCoefficientAt44k[] = {0.5f, 0.2f, 0.0005f};
    const float scaled = kCoefficientAt44k[std::clamp(choice, 0, 2)] * 44100.0f / rate;
    // The values are set for 44.1 kHz and scale inversely with the rate; a result of 1 or more,
    // such as choice 0 at 22050 Hz, leaves the old coefficient in place.
    if (scaled < 1.0f) coefficient = scaled;
}
