#include "platform/ovsp/ovsp_Murkline.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_denormal.h"
#include "platform/ovsp/ovsp_murkline_loop.h"
#include "platform/ovsp/ovsp_phase.h"
#include "platform/ovsp/ovsp_reverb_lanes.h"
#include "platform/ovsp/ovsp_sample_memory.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace {

constexpr float kMaxTimeMs = 2000.0f;
constexpr float kMinTimeMs = 4.0f;
constexpr float kLfoSpanMs = 50.0f;

int lengthFor(float samplesPerMs) noexcept {
    return static_cast<int>(kMaxTimeMs * samplesPerMs + 1.0f);
}

// std::clamp on a float or on each lane of a Float4.
template <class T> T clampLanes(T v, float low, float high) noexcept {
    if constexpr (sizeof(T) == sizeof(float))
        return std::clamp(v, low, high);
    else
        return v < low ? ovsp_reverb_lanes::splat<T>(low)
                       : (high < v ? ovsp_reverb_lanes::splat<T>(high) : v);
}

// Tape-style soft clip: the line-input shaper on the input limited to -1..1, so the curve stays
// monotonic and reaches +-1 with zero slope. (Limiting only after the cubic would fold louder
// inputs back towards zero and into the opposite polarity.)
template <class T> T softClip(T a) noexcept {
    return ovsp_murkline::shape(clampLanes(a, -1.0f, 1.0f));
}

// Lanes that fail a check, gathered over vectors and single frames.
void flagLanes(ovsp_reverb_lanes::Int4& flags, ovsp_reverb_lanes::Int4 failed) noexcept {
    flags |= failed;
}
void flagLanes(ovsp_reverb_lanes::Int4& flags, int failed) noexcept {
    flags[0] |= failed;
}
bool anyLane(ovsp_reverb_lanes::Int4 flags) noexcept {
    flags |= __builtin_shufflevector(flags, flags, 2, 3, 0, 1);
    flags |= __builtin_shufflevector(flags, flags, 1, 0, 3, 2);
    return flags[0] != 0;
}

} // namespace

// ---- DelayLine ----

ovsp_Murkline::DelayLine::DelayLine(float rate) : samplesPerMs(rate * 0.001f) {
    length = lengthFor(samplesPerMs);
    buffer = ovsp_allocate_samples(length);
    delaySamples = static_cast<int>(delayMs * samplesPerMs);
    writePos = static_cast<float>(delaySamples - 1);
    lastWriteIndex = delaySamples - 2;
}

void ovsp_Murkline::DelayLine::setSampleRate(float rate) noexcept {
    samplesPerMs = rate * 0.001f;
    const int wanted = lengthFor(samplesPerMs);
    if (wanted == length) return;
    if (ovsp_reallocate_samples(buffer, wanted))
        length = wanted;
    else
        buffer.zero();
    readPos = 0.0f;
    readSpeed = writeSpeed = 1.0f;
    delaySamples = static_cast<int>(delayMs * samplesPerMs);
    writePos = wrapPosition(static_cast<float>(delaySamples - 1));
}

void ovsp_Murkline::DelayLine::clear() noexcept {
    buffer.zero();
    readPos = 0.0f;
    writePos = wrapPosition(static_cast<float>(delaySamples - 1));
    lastInput = 0.0f;
    output = 0.0f;
    // The heads stand apart by the time before the reset; the next frame places the read head at
    // the time set now instead of gliding there from the old one.
    resync = 1;
}

float ovsp_Murkline::DelayLine::wrapPosition(float position) const noexcept {
    const float size = static_cast<float>(length);
    if (position >= size || position < 0.0f) {
        position = std::fmod(position, size);
        if (position < 0.0f) position += size;
        if (!(position < size)) // rounding of a tiny negative value, or NaN
            position = 0.0f;
    }
    return position;
}

int ovsp_Murkline::DelayLine::wrapIndex(int index) const noexcept {
    // The heads are at most a turn outside the memory: a compare spares the division.
    if (index >= 0 && index < length) return index;
    if (index >= length && index - length < length) return index - length;
    if (index < 0 && index >= -length) return index + length;
    index %= length;
    return index < 0 ? index + length : index;
}

void ovsp_Murkline::DelayLine::moveReadHead() noexcept {
    // 1. Speed of the read head from its distance to the write head.
    float ratio = 1.0f;
    if (resync) {
        const float delay = static_cast<float>(delaySamples);
        readPos = wrapPosition(reverse ? writePos + delay - 1.0f : writePos - delay + 1.0f);
        resync = 0;
    } else {
        ratio = headRatio(reverse ? readPos - writePos + 1.0f : writePos - readPos + 1.0f);
    }

    // 2. A direction change exchanges the heads.
    if (reverseRequested != reverse) {
        reverse = reverseRequested;
        std::swap(readPos, writePos);
    }

    const float step = readSpeed / ratio;
    readPos = wrapPosition(reverse ? readPos - step : readPos + step);
}

float ovsp_Murkline::DelayLine::headRatio(float distance) const noexcept {
    const float delay = static_cast<float>(delaySamples);
    if (distance < 0.0f) distance += static_cast<float>(length);
    // At the set distance the ratio is exactly 1: the divisions would change nothing.
    return distance > 0.0f && delay > 0.0f && distance != delay ? delay / distance : 1.0f;
}

bool ovsp_Murkline::DelayLine::plannable() const noexcept {
    // Forward at unit speed from a whole sample, the write head passes exactly one a frame.
    return resync == 0 && reverse == 0 && reverseRequested == 0 && writeSpeed == 1.0f &&
           writePos >= 0.0f && writePos < static_cast<float>(length) &&
           static_cast<float>(static_cast<int>(writePos)) == writePos;
}

void ovsp_Murkline::DelayLine::planFrame(Plan& plan, float& readHead, float& writeHead,
                                         int k) const noexcept {
    const float read = wrapPosition(readHead + readSpeed / headRatio(writeHead - readHead + 1.0f));
    const int i = std::min(static_cast<int>(read), length - 1);
    plan.read[k] = i;
    plan.next[k] = i + 1 == length ? 0 : i + 1;
    plan.fraction[k] = read - static_cast<float>(i);
    plan.write[k] = static_cast<int>(writeHead);
    readHead = read;
    writeHead = wrapPosition(writeHead + 1.0f);
}

void ovsp_Murkline::DelayLine::planAlone(Plan& plan, int n) const noexcept {
    float read = readPos, write = writePos, before = read;
    for (int k = 0; k < n; ++k) {
        before = read;
        planFrame(plan, read, write, k);
    }
    plan.readPos = read;
    plan.writePos = write;
    plan.move = read - before;
}

// At the set distance the head ratio is 1 and the heads stay whole, so each frame's heads follow
// by counting: no division, no fraction.
void ovsp_Murkline::DelayLine::planSteady(Plan& plan, int n) const noexcept {
    const auto wrap = [this](int index) { return index < length ? index : index - length; };
    const int read = static_cast<int>(readPos), write = static_cast<int>(writePos);
    for (int k = 0; k < n; ++k) {
        plan.read[k] = wrap(read + 1 + k);
        plan.next[k] = wrap(plan.read[k] + 1);
        plan.fraction[k] = 0.0f;
        plan.write[k] = wrap(write + k);
    }
    plan.readPos = static_cast<float>(plan.read[n - 1]);
    plan.writePos = static_cast<float>(wrap(write + n));
    plan.move = 1.0f;
}

// A gliding head's step changes by a tiny amount a frame and lands on the same rounding at its
// position for long stretches, so it mostly moves by the same amount frame after frame and from
// block to block. Guessed from the last block's move, frame 0 need not be worked out first.
template <bool Readings>
bool ovsp_Murkline::DelayLine::planGliding(Plan& plan, int n) const noexcept {
    if (!(delaySamples > 0)) return false;
    if (planMoves<Readings>(plan, n, lastMove)) return true;
    float read = readPos, write = writePos;
    planFrame(plan, read, write, 0);
    return planMoves<Readings>(plan, n, read - readPos);
}

// The block is guessed on from the move and every frame's step is worked out from its guessed
// head at once, free of the frame before; the guess stands when every frame lands where the next
// one was guessed and none wraps round the memory.
template <bool Readings>
bool ovsp_Murkline::DelayLine::planMoves(Plan& plan, int n, float move) const noexcept {
    namespace lanes = ovsp_reverb_lanes;
    const float delay = static_cast<float>(delaySamples), size = static_cast<float>(length);
    const int writeFrom = static_cast<int>(writePos);
    const auto guess = [this, move]<class T>(int k) {
        return lanes::counting<T>(k) * move + readPos;
    };
    float heads[Plan::kMaxFrames];
    lanes::Int4 missed{};
    lanes::forEachLane(n, [&]<class T>(int k) {
        auto index = writeFrom + lanes::truncate(lanes::counting<T>(k));
        index = index < length ? index : index - length;
        lanes::put(plan.write + k, index);
        // headRatio and the step of planFrame, from the guessed head.
        const T from = guess.template operator()<T>(k);
        T distance = lanes::toFloat(index) - from + 1.0f;
        distance = distance < 0.0f ? distance + size : distance;
        const T ratio =
            ((distance > 0.0f) & (distance != delay)) ? delay / distance : lanes::splat<T>(1.0f);
        const T head = from + readSpeed / ratio;
        lanes::put(heads + k, head);
        flagLanes(missed,
                  (head < 0.0f) | (head >= size) | (head != guess.template operator()<T>(k + 1)));
    });
    if (anyLane(missed)) return false;
    // A head inside the memory truncates to a sample in it.
    if constexpr (Readings)
        lanes::forEachLane(n, [&]<class T>(int k) {
            const T head = lanes::at<T>(heads + k);
            const auto index = lanes::truncate(head);
            const auto after = index + 1;
            lanes::put(plan.read + k, index);
            lanes::put(plan.next + k, after == length ? after - length : after);
            lanes::put(plan.fraction + k, head - lanes::toFloat(index));
        });
    const int end = writeFrom + n;
    plan.readPos = heads[n - 1];
    plan.writePos = static_cast<float>(end < length ? end : end - length);
    plan.move = move;
    return true;
}

template <bool Readings>
void ovsp_Murkline::DelayLine::planBlock(Plan& plan, int n) const noexcept {
    if (steady())
        planSteady(plan, n);
    else if (!planGliding<Readings>(plan, n))
        planAlone(plan, n);
}

bool ovsp_Murkline::DelayLine::planPair(const DelayLine& a, Plan& planA, const DelayLine& b,
                                        Plan& planB, int n) noexcept {
    if (!a.plannable() || !b.plannable()) return false;
    a.planBlock<true>(planA, n);
    b.planBlock<true>(planB, n);
    return true;
}

bool ovsp_Murkline::DelayLine::planHeadsPair(const DelayLine& a, Plan& planA, const DelayLine& b,
                                             Plan& planB, int n) noexcept {
    if (!a.plannable() || !b.plannable()) return false;
    a.planBlock<false>(planA, n);
    b.planBlock<false>(planB, n);
    return true;
}

float ovsp_Murkline::DelayLine::processPlanned(const Plan& plan, int k, float x) noexcept {
    const float f = plan.fraction[k];
    output = (1.0f - f) * buffer[plan.read[k]] + f * buffer[plan.next[k]];
    writeOne(plan.write[k], x, plan.read[k]);
    lastInput = x;
    return output;
}

void ovsp_Murkline::DelayLine::keepPlan(const Plan& plan) noexcept {
    readPos = plan.readPos;
    writePos = plan.writePos;
    lastMove = plan.move;
}

bool ovsp_Murkline::DelayLine::readsAhead(const Plan& plan, int n) const noexcept {
    // Frame k writes k samples before its own; the later of its two readings must be older.
    bool ahead = true;
    for (int k = 0; k < n; ++k) {
        const int age = plan.write[k] - plan.next[k];
        ahead &= (age < 0 ? age + length : age) > k;
    }
    return ahead;
}

void ovsp_Murkline::DelayLine::readPlanned(const Plan& plan, float* out, int n) noexcept {
    float last = output;
    for (int k = 0; k < n; ++k) {
        const float f = plan.fraction[k];
        out[k] = last = (1.0f - f) * buffer[plan.read[k]] + f * buffer[plan.next[k]];
    }
    output = last;
}

// The inputs are read in the lanes lineInputs stored them in, so that each load is forwarded from
// one store instead of waiting for the store to reach the cache. No write of a plan that reads
// ahead lands under a read head, so sound-on-sound finds there what readPlanned found.
void ovsp_Murkline::DelayLine::writePlanned(const Plan& plan, const float* x, int n) noexcept {
    namespace lanes = ovsp_reverb_lanes;
    lanes::Float4 before = lanes::splat<lanes::Float4>(lastInput);
    lanes::forEachLane(n, [&]<class T>(int k) {
        const T in = lanes::at<T>(x + k);
        const T previous = lanes::shiftIn(before, in);
        T value = previous + (in - previous) * 0.5f;
        if (loop) value = clampLanes(value + loadLanes<T>(plan.read + k), -1.0f, 1.0f);
        storeLanes(plan.write + k, value);
        before = lanes::carry(in);
    });
    buffer.markWritten();
    lastInput = before[3];
    lastWriteIndex = plan.write[n - 1];
}

template <class T> T ovsp_Murkline::DelayLine::loadLanes(const int* index) const noexcept {
    if constexpr (sizeof(T) == sizeof(float))
        return buffer[index[0]];
    else if (index[3] - index[0] == 3)
        return ovsp_reverb_lanes::at<T>(&buffer[index[0]]);
    else
        return T{buffer[index[0]], buffer[index[1]], buffer[index[2]], buffer[index[3]]};
}

template <class T> void ovsp_Murkline::DelayLine::storeLanes(const int* index, T value) noexcept {
    if constexpr (sizeof(T) == sizeof(float))
        buffer[index[0]] = value;
    else if (index[3] - index[0] == 3)
        ovsp_reverb_lanes::put(&buffer[index[0]], value);
    else
        for (int lane = 0; lane < 4; ++lane)
            buffer[index[lane]] = value[lane];
}

ovsp_Murkline::DelayLine::WriteSpan ovsp_Murkline::DelayLine::writeSpan() const noexcept {
    const float from = writePos;
    const float to = reverse ? from - writeSpeed : from + writeSpeed;
    // Forward: floor(from) .. floor(to) - 1 upward. Reverse: ceil(to) - 1 .. ceil(from) downward.
    const int count = reverse ? static_cast<int>(std::ceil(from) - std::ceil(to))
                              : static_cast<int>(std::floor(to) - std::floor(from));
    const int first = reverse ? static_cast<int>(std::ceil(to)) - 1 : static_cast<int>(from);
    return {to, count, first};
}

float ovsp_Murkline::DelayLine::process(float x) noexcept {
    moveReadHead();

    // 3. Interpolated read.
    const int i = std::min(static_cast<int>(readPos), length - 1);
    const float f = readPos - static_cast<float>(i);
    const int neighbour = reverse ? (i == 0 ? length - 1 : i - 1) : (i + 1 == length ? 0 : i + 1);
    output = (1.0f - f) * buffer[i] + f * buffer[neighbour];

    // 4.-6. Write, then remember the input.
    write(x, i);
    lastInput = x;
    return output;
}

bool ovsp_Murkline::DelayLine::steady() const noexcept {
    if (resync != 0 || reverse != 0 || reverseRequested != 0 || readSpeed != 1.0f ||
        writeSpeed != 1.0f || readPos != std::floor(readPos) || writePos != std::floor(writePos))
        return false;
    float distance = writePos - readPos + 1.0f;
    if (distance < 0.0f) distance += static_cast<float>(length);
    return distance == static_cast<float>(delaySamples);
}

void ovsp_Murkline::DelayLine::moveHeads() noexcept {
    moveReadHead();
    const WriteSpan span = writeSpan();
    if (span.count >= 1) lastWriteIndex = wrapIndex(span.first);
    writePos = wrapPosition(span.to);
}

void ovsp_Murkline::DelayLine::write(float x, int readIndex) noexcept {
    if (!reverse && writeSpeed == 1.0f && writePos >= 0.0f) {
        // Forward at unit speed the head passes one sample a frame (floor is the cast here).
        const int first = static_cast<int>(writePos);
        const float to = writePos + 1.0f;
        if (static_cast<int>(to) - first == 1 && first < length) {
            writeOne(first, x, readIndex);
            writePos = wrapPosition(to);
            return;
        }
    }
    const WriteSpan span = writeSpan();
    const int direction = reverse ? -1 : 1;
    for (int k = 1; k <= span.count; ++k) {
        const int index = wrapIndex(span.first + direction * (k - 1));
        store(index,
              lastInput + (x - lastInput) * std::min(1.0f, static_cast<float>(k) /
                                                               static_cast<float>(span.count + 1)),
              readIndex);
        if (k == 1) lastWriteIndex = index;
    }
    writePos = wrapPosition(span.to);
}

void ovsp_Murkline::DelayLine::writeOne(int index, float x, int readIndex) noexcept {
    store(index, lastInput + (x - lastInput) * 0.5f, readIndex);
    lastWriteIndex = index;
}

void ovsp_Murkline::DelayLine::store(int index, float value, int readIndex) noexcept {
    if (loop) value = std::clamp(value + buffer[readIndex], -1.0f, 1.0f);
    buffer[index] = value;
    buffer.markWritten();
}

// ---- ButterworthSection ----

void ovsp_Murkline::ButterworthSection::designHighPass(float hz) noexcept {
    cutoff = hz;
    const float k = std::tan(std::numbers::pi_v<float> * hz / sampleRate);
    const float n = 1.0f / (1.0f + std::numbers::sqrt2_v<float> * k + k * k);
    b0 = b2 = n;
    b1 = -2.0f * n;
    a1 = 2.0f * (k * k - 1.0f) * n;
    a2 = (1.0f - std::numbers::sqrt2_v<float> * k + k * k) * n;
}

void ovsp_Murkline::ButterworthSection::designLowPass(float hz) noexcept {
    cutoff = hz;
    const float c = 1.0f / std::tan(std::numbers::pi_v<float> * hz / sampleRate);
    const float n = 1.0f / (1.0f + std::numbers::sqrt2_v<float> * c + c * c);
    b0 = b2 = n;
    b1 = 2.0f * n;
    a1 = 2.0f * (1.0f - c * c) * n;
    a2 = (1.0f - std::numbers::sqrt2_v<float> * c + c * c) * n;
}

float ovsp_Murkline::ButterworthSection::process(float x) noexcept {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return ovsp_flush(y);
}

// ---- ovsp_Murkline ----

ovsp_Murkline::ovsp_Murkline()
    : lineLeft(sampleRate), lineRight(sampleRate), sineTable(ovsp_sine_table()) {
    highPassLeft.designHighPass(loCutHz);
    highPassRight.designHighPass(loCutHz);
    lowPassLeft.designLowPass(hiCutHz);
    lowPassRight.designLowPass(hiCutHz);
}

void ovsp_Murkline::setSampleRate(float newRate) noexcept {
    ovsp_block::setSampleRate(newRate);
    rate = newRate;
    lineLeft.setSampleRate(newRate);
    lineRight.setSampleRate(newRate);
    for (ButterworthSection* section : {&highPassLeft, &highPassRight})
        section->setSampleRate(newRate), section->designHighPass(loCutHz);
    for (ButterworthSection* section : {&lowPassLeft, &lowPassRight})
        section->setSampleRate(newRate), section->designLowPass(hiCutHz);
    if (lfoRate > 0.0f) lfoIncrement = lfoRate / newRate;
}

void ovsp_Murkline::reset() noexcept {
    lineLeft.clear();
    lineRight.clear();
    for (ButterworthSection* section : {&highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight})
        section->clear();
    feedbackLeft = feedbackRight = 0.0f;
    lfoValue = 0.0f;
    updateCountdown = 0;
}

void ovsp_Murkline::setTempo(double bpm) noexcept {
    if (bpm > 0.0 && std::isfinite(bpm)) {
        tempo = bpm;
        msPerBeat = static_cast<float>(60000.0 / bpm);
    }
}

void ovsp_Murkline::updateMixGains() noexcept {
    dryGain = (1.0f - mix * mix) * outputGain;
    wetGain = (1.0f - (mix - 1.0f) * (mix - 1.0f)) * outputGain;
}

void ovsp_Murkline::setParameter(int index, float value) noexcept {
    const bool on = value > 0.5f;
    switch (index) {
    case kTimeLeft:
        timeLeft = value;
        if (!independentTimes) timeRight = value;
        break;
    case kTimeRight:
        timeRight = value;
        break;
    case kTimeDoubling:
        timeMultiplier = on ? 2.0f : 1.0f;
        break;
    case kRegenDb:
        regenGain = ovsp_db_to_gain(value);
        break;
    case kLoop:
        lineLeft.loop = lineRight.loop = on;
        if (on) regenGain = 0.0f;
        break;
    case kReverse:
        lineLeft.reverseRequested = lineRight.reverseRequested = on;
        break;
    case kLoCutHz:
        loCutHz = value;
        highPassLeft.designHighPass(value);
        highPassRight.designHighPass(value);
        break;
    case kHiCutHz:
        hiCutHz = value;
        break;
    case kSaturation:
        saturation = value;
        break;
    case kLfoRateHz:
        if (value != lfoRate) {
            lfoRate = value;
            lfoIncrement = value / rate;
        }
        break;
    case kLfoDepth:
        lfoDepth = value;
        break;
    case kMix:
        mix = value;
        updateMixGains();
        break;
    case kInputGainDb:
        inputGain = ovsp_db_to_gain(value);
        break;
    case kOutputGainDb:
        outputGain = ovsp_db_to_gain(value);
        updateMixGains();
        break;
    case kPingPong:
        pingPong = on;
        break;
    case kWidth:
        width = value;
        widthDirect = 0.5f * value + 0.5f;
        widthCross = 0.5f - 0.5f * value;
        break;
    case kIndependentTimes:
        independentTimes = on;
        if (!on) timeRight = timeLeft;
        break;
    case kSync:
        sync = on;
        break;
    default:
        break;
    }
}

float ovsp_Murkline::hiCutFor(float ms) const noexcept {
    return std::max(std::min(hiCutHz - 1.9f * ms, 0.45f * sampleRate), 200.0f);
}

void ovsp_Murkline::applyTime(DelayLine& line, float ms, float unmodulated,
                              float& lastUnmodulated) noexcept {
    line.delayMs = ms;
    const int n = static_cast<int>(ms * line.samplesPerMs);
    // While synced a new note value jumps the read head for a clean change of rhythm; a tempo
    // change or the LFO only moves the target and the head glides.
    if (sync && unmodulated != lastUnmodulated) {
        lastUnmodulated = unmodulated;
        if (n != line.delaySamples) line.resync = 1;
    }
    line.delaySamples = n;
}

void ovsp_Murkline::updateBlock() noexcept {
    updateTimes();
    updateHiCuts();
}

void ovsp_Murkline::updateTimes() noexcept {
    float left = timeLeft, right = timeRight;
    if (sync) {
        msPerBeat = static_cast<float>(60000.0 / tempo);
        left *= msPerBeat;
        right *= msPerBeat;
    }
    const float modulation = lfoValue * kLfoSpanMs;
    const auto limit = [](float ms) {
        ms = std::min(ms, kMaxTimeMs);
        return ms >= kMinTimeMs ? ms : kMinTimeMs; // NaN too
    };
    const float tL = limit(timeMultiplier * left + modulation);
    const float tR = limit(timeMultiplier * right + modulation);
    applyTime(lineLeft, tL, timeMultiplier * timeLeft, lastTimeLeft);
    applyTime(lineRight, tR, timeMultiplier * timeRight, lastTimeRight);
}

// A section keeps the design of the cutoff it has (its rate changes redesign it), so an unmoved
// time costs no tangent.
void ovsp_Murkline::updateHiCuts() noexcept {
    for (const auto& [section, line] :
         {std::pair{&lowPassLeft, &lineLeft}, std::pair{&lowPassRight, &lineRight}})
        if (const float hz = hiCutFor(line->delayMs); hz != section->cutoff)
            section->designLowPass(hz);
}

float ovsp_Murkline::feedbackTerm(float feedback, const Saturator& s) const noexcept {
    return std::clamp(regenGain * feedback, -s.limit, s.limit) * s.gain;
}

// With the LFO still (depth 0) and both heads a whole number of samples apart at their delays,
// every block update finds the times it set and the heads step one sample a frame, so the
// clocks move on at once. Otherwise the heads move block by block on the paths processStereo
// plans for them, the LFO read where a block update starts as processStereo reads it; the memory
// holds silence, so nothing is read or written. Only the last update's times decide the hi cuts'
// designs, which are made once at the end.
void ovsp_Murkline::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    bool updated = false;
    for (std::int64_t done = 0;
         frames > 0 && !(lfoDepth == 0.0f && lineLeft.steady() && lineRight.steady());) {
        if (updateCountdown == 0) {
            if (done > 0) readLfo();
            updateTimes();
            updated = true;
            updateCountdown = kUpdateFrames;
        }
        const int n = static_cast<int>(std::min<std::int64_t>(frames, updateCountdown));
        updateCountdown -= n;
        for (int k = 0; k < n; ++k)
            stepLfo();
        passHeads(n);
        frames -= n;
        done += n;
    }
    if (updated) updateHiCuts();
    if (frames > 0) {
        lfoPhase = ovsp_phase_after(lfoPhase, lfoIncrement, frames, 1.0f);
        updateCountdown = static_cast<int>(
            ((updateCountdown - frames) % kUpdateFrames + kUpdateFrames) % kUpdateFrames);
        for (DelayLine* line : {&lineLeft, &lineRight}) {
            const auto length = static_cast<float>(line->length);
            line->readPos = ovsp_phase_after(line->readPos, 1.0f, frames, length);
            line->writePos = ovsp_phase_after(line->writePos, 1.0f, frames, length);
            line->lastWriteIndex = static_cast<int>(line->writePos) == 0
                                       ? line->length - 1
                                       : static_cast<int>(line->writePos) - 1;
        }
    }
    readLfo();
}

void ovsp_Murkline::passHeads(int n) noexcept {
    DelayLine::Plan left, right;
    if (DelayLine::planHeadsPair(lineLeft, left, lineRight, right, n)) {
        for (const auto& [line, plan] :
             {std::pair{&lineLeft, &left}, std::pair{&lineRight, &right}}) {
            line->keepPlan(*plan);
            line->lastWriteIndex = plan->write[n - 1];
        }
        return;
    }
    for (int k = 0; k < n; ++k) {
        lineLeft.moveHeads();
        lineRight.moveHeads();
    }
}

void ovsp_Murkline::mixOutput(float inLeft, float inRight, float fedLeft, float fedRight,
                              float& outLeft, float& outRight) const noexcept {
    const float left = dryGain * inputGain * inLeft + wetGain * fedLeft;
    const float right = dryGain * inputGain * inRight + wetGain * fedRight;
    outLeft = widthDirect * left + widthCross * right;
    outRight = widthDirect * right + widthCross * left;
}

template <class LineStep>
void ovsp_Murkline::frame(float inLeft, float inRight, float& outLeft, float& outRight,
                          const Saturator& sat, LineStep&& lineStep) noexcept {
    const float a = pingPong
                        ? feedbackTerm(feedbackRight, sat) + inputGain * (inLeft + inRight) * 0.5f
                        : inputGain * inLeft + feedbackTerm(feedbackLeft, sat);
    feedbackLeft = lowPassLeft.process(highPassLeft.process(lineStep(lineLeft, softClip(a))));
    const float b = pingPong ? feedbackTerm(feedbackLeft, sat)
                             : inputGain * inRight + feedbackTerm(feedbackRight, sat);
    feedbackRight = lowPassRight.process(highPassRight.process(lineStep(lineRight, softClip(b))));
    mixOutput(inLeft, inRight, feedbackLeft, feedbackRight, outLeft, outRight);
}

void ovsp_Murkline::processStereo(const float* inL, const float* inR, float* outL, float* outR,
                                  int frames) noexcept {
    const Saturator sat{ovsp_murkline::saturationLimit(saturation),
                        ovsp_murkline::saturationGain(saturation)};

    // Only the block updates use the LFO's value: it is read where one starts and where the
    // call ends, from the phase the frames before left.
    for (int i = 0; i < frames;) {
        if (updateCountdown == 0) {
            if (i > 0) readLfo();
            updateBlock();
            updateCountdown = kUpdateFrames;
        }
        const int n = std::min(frames - i, updateCountdown);
        updateCountdown -= n;
        runFrames(inL + i, inR + i, outL + i, outR + i, n, sat);
        i += n;
    }
    if (frames > 0) readLfo();
}

// Where the heads' path for the frames can be worked out first, the frames run on it, a stage
// at a time over the block when no reading meets the block's writes; otherwise each line moves
// its heads frame by frame.
void ovsp_Murkline::runFrames(const float* inL, const float* inR, float* outL, float* outR, int n,
                              const Saturator& sat) noexcept {
    DelayLine::Plan left, right;
    const bool planned = DelayLine::planPair(lineLeft, left, lineRight, right, n);
    if (planned && lineLeft.readsAhead(left, n) && lineRight.readsAhead(right, n)) {
        for (int k = 0; k < n; ++k) {
            stepLfo();
        }
        runAhead(left, right, inL, inR, outL, outR, n, sat);
        return;
    }
    for (int k = 0; k < n; ++k) {
        stepLfo();
        if (planned)
            frame(inL[k], inR[k], outL[k], outR[k], sat, [&](DelayLine& line, float x) {
                return line.processPlanned(&line == &lineLeft ? left : right, k, x);
            });
        else
            frame(inL[k], inR[k], outL[k], outR[k], sat,
                  [](DelayLine& line, float x) { return line.process(x); });
    }
    if (planned) {
        lineLeft.keepPlan(left);
        lineRight.keepPlan(right);
    }
}

// The lines' outputs do not depend on the block's inputs, so the feedback filters run through
// them first; the inputs then follow from the filtered feedback of the frame before.
void ovsp_Murkline::runAhead(const DelayLine::Plan& left, const DelayLine::Plan& right,
                             const float* inL, const float* inR, float* outL, float* outR, int n,
                             const Saturator& sat) noexcept {
    constexpr int kMax = DelayLine::Plan::kMaxFrames;
    float fedLeft[kMax], fedRight[kMax];
    lineLeft.readPlanned(left, fedLeft, n);
    lineRight.readPlanned(right, fedRight, n);
    filterFeedback(fedLeft, fedRight, n);
    float toLeft[kMax], toRight[kMax];
    lineInputs(inL, inR, fedLeft, fedRight, toLeft, toRight, n, sat);
    lineLeft.writePlanned(left, toLeft, n);
    lineRight.writePlanned(right, toRight, n);
    lineLeft.keepPlan(left);
    lineRight.keepPlan(right);
    for (int k = 0; k < n; ++k)
        mixOutput(inL[k], inR[k], fedLeft[k], fedRight[k], outL[k], outR[k]);
}

// Both sides' sections run in the lanes of one vector (left, right; the other two stay 0).
void ovsp_Murkline::filterFeedback(float* left, float* right, int n) noexcept {
    using ovsp_reverb_lanes::Float4;
    struct Pair {
        Pair(const ButterworthSection& l, const ButterworthSection& r)
            : b0{l.b0, r.b0}, b1{l.b1, r.b1}, b2{l.b2, r.b2}, a1{l.a1, r.a1}, a2{l.a2, r.a2},
              x1{l.x1, r.x1}, x2{l.x2, r.x2}, y1{l.y1, r.y1}, y2{l.y2, r.y2} {}
        Float4 step(Float4 x) noexcept {
            const Float4 y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return ovsp_reverb_lanes::flush(y);
        }
        void keep(ButterworthSection& l, ButterworthSection& r) const noexcept {
            std::tie(l.x1, l.x2, l.y1, l.y2) = std::tuple{x1[0], x2[0], y1[0], y2[0]};
            std::tie(r.x1, r.x2, r.y1, r.y2) = std::tuple{x1[1], x2[1], y1[1], y2[1]};
        }
        Float4 b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };
    Pair highPass(highPassLeft, highPassRight), lowPass(lowPassLeft, lowPassRight);
    const auto frame = [&](int k) {
        return lowPass.step(highPass.step(Float4{left[k], right[k]}));
    };
    // Four frames are stored a side at a time, so that lineInputs' vector loads are each
    // forwarded from one store.
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        Float4 y[4] = {frame(k), frame(k + 1), frame(k + 2), frame(k + 3)};
        ovsp_reverb_lanes::transpose(y);
        ovsp_reverb_lanes::put(left + k, y[0]);
        ovsp_reverb_lanes::put(right + k, y[1]);
    }
    for (; k < n; ++k) {
        const Float4 y = frame(k);
        left[k] = y[0];
        right[k] = y[1];
    }
    highPass.keep(highPassLeft, highPassRight);
    lowPass.keep(lowPassLeft, lowPassRight);
}

// Four frames at a time: each frame's feedback is the filtered line output of the frame before,
// shifted in from the lanes as they were loaded.
void ovsp_Murkline::lineInputs(const float* inL, const float* inR, const float* fedLeft,
                               const float* fedRight, float* toLeft, float* toRight, int n,
                               const Saturator& sat) noexcept {
    namespace lanes = ovsp_reverb_lanes;
    const float regen = regenGain, gain = inputGain;
    const auto term = [regen, &sat]<class T>(T feedback) {
        return clampLanes(regen * feedback, -sat.limit, sat.limit) * sat.gain;
    };
    lanes::Float4 lastLeft = lanes::splat<lanes::Float4>(feedbackLeft);
    lanes::Float4 lastRight = lanes::splat<lanes::Float4>(feedbackRight);
    lanes::forEachLane(n, [&]<class T>(int k) {
        const T left = lanes::at<T>(fedLeft + k), right = lanes::at<T>(fedRight + k);
        const T beforeLeft = lanes::shiftIn(lastLeft, left);
        const T beforeRight = lanes::shiftIn(lastRight, right);
        lastLeft = lanes::carry(left);
        lastRight = lanes::carry(right);
        if (pingPong) {
            const T in = lanes::at<T>(inL + k) + lanes::at<T>(inR + k);
            lanes::put(toLeft + k, softClip(term(beforeRight) + gain * in * 0.5f));
            lanes::put(toRight + k, softClip(term(left)));
        } else {
            lanes::put(toLeft + k, softClip(gain * lanes::at<T>(inL + k) + term(beforeLeft)));
            lanes::put(toRight + k, softClip(gain * lanes::at<T>(inR + k) + term(beforeRight)));
        }
    });
    feedbackLeft = fedLeft[n - 1];
    feedbackRight = fedRight[n - 1];
}

void ovsp_Murkline::stepLfo() noexcept {
    lfoPhase += lfoIncrement;
    // Inside the turn the floor is +0, which leaves the phase as it is, without the floor's
    // conversions on the phase's chain from frame to frame.
    if (!(lfoPhase > 0.0f && lfoPhase < 1.0f)) lfoPhase -= std::floor(lfoPhase);
}

void ovsp_Murkline::readLfo() noexcept {
    lfoRaw = ovsp_sine_at(sineTable, lfoPhase * kOvspSineSize);
    lfoValue = lfoRaw * lfoDepth;
}
