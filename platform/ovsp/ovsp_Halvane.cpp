#include "platform/ovsp/ovsp_Halvane.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_filter_rbj_pair.h"
#include "platform/ovsp/ovsp_halvane_loops.h"

#include <algorithm>
#include <cmath>

namespace {

using E = ovsp_reverb_elements;
using ovsp_reverb_lanes::Float4;

constexpr int kDiffuserCapacity = 4000;   // samples at 44.1 kHz
constexpr int kTankDelayCapacity = 88200; // two seconds at 44.1 kHz
constexpr int kPreDelayCapacity = 8820;   // 200 ms at 44.1 kHz

constexpr float kInputCutoffHz = 12000.0f;
constexpr float kInputDiffuserMs[4] = {4.77f, 3.595f, 12.735f, 9.307f};
constexpr float kInputDiffuserCoefficient[4] = {0.75f, 0.75f, 0.625f, 0.625f};

// Plate tank lengths in ms at plate scale 1, left then right.
constexpr float kTankAllpassMs[2] = {22.58f, 30.51f};
constexpr float kTankAllpassRateHz[2] = {1.0f, 1.48f};
constexpr float kTankAllpassDepth[2] = {20.0f, 15.0f};
constexpr float kDecayDiffuserMs[2] = {60.48f, 89.2f};
constexpr float kDecayDiffuserTapMs[2][2] = {{6.28f, 41.3f}, {11.3f, 64.3f}};

struct TankDelayLayout {
    float lengthMs;
    int tapCount;
    float tapMs[3];
};
// left-1, left-2, right-1, right-2
constexpr TankDelayLayout kTankDelay[4] = {{149.6f, 3, {11.9f, 66.9f, 121.9f}},
                                           {125.0f, 2, {35.8f, 89.8f, 0.0f}},
                                           {141.7f, 3, {8.94f, 70.9f, 99.9f}},
                                           {106.28f, 2, {4.07f, 67.1f, 0.0f}}};
enum TankDelayIndex { kLeft1, kLeft2, kRight1, kRight2 };

// Per choice, lowest first.
constexpr float kLowContourDb[ovsp_halvane::kChoiceCount] = {-6.0f, 0.0f, 6.0f};
constexpr float kHighContourDb[ovsp_halvane::kChoiceCount] = {-12.0f, -6.0f, 0.0f};
constexpr float kDiffusionCoefficient[ovsp_halvane::kChoiceCount] = {0.56f, 0.70f, 0.80f};

constexpr float kRampSeconds = 0.005f;
constexpr float kMutedGain = 1e-12f;

E::Diffuser makeDiffuser(int capacity, float coefficient, float ms) {
    E::Diffuser diffuser(capacity, coefficient);
    diffuser.setDelayMs(ms);
    return diffuser;
}

E::TappedLine makeTankDelay(const TankDelayLayout& layout) {
    E::TappedLine line(kTankDelayCapacity, layout.tapCount);
    line.setDelayMs(layout.lengthMs);
    for (int k = 0; k < layout.tapCount; ++k)
        line.setTapMs(k, layout.tapMs[k]);
    return line;
}

// The shelves of one kind of both sides in the lanes of one vector (left, right; the other two
// lanes stay 0).
struct ShelfPair {
    explicit ShelfPair(const std::array<E::ContourShelf, 2>& s)
        : b0{s[0].b0, s[1].b0}, b1{s[0].b1, s[1].b1}, pole{s[0].pole, s[1].pole},
          previousIn{s[0].x1, s[1].x1}, previousOut{s[0].y1, s[1].y1} {}
    Float4 step(Float4 in) noexcept {
        previousOut = b0 * in + b1 * previousIn + pole * previousOut;
        previousIn = in;
        return previousOut;
    }
    void keep(std::array<E::ContourShelf, 2>& s) const noexcept {
        for (int side = 0; side < 2; ++side) {
            s[side].x1 = previousIn[side];
            s[side].y1 = previousOut[side];
        }
    }
    Float4 b0, b1, pole, previousIn, previousOut;
};

// Four samples of a left and a right array as four vectors of one sample each, the left in lane
// 0 and the right in lane 1; the lanes above hold later samples, whose results go unused.
void sidesSideBySide(const float* left, const float* right, Float4 (&pairs)[4]) noexcept {
    const Float4 l = ovsp_reverb_lanes::at<Float4>(left), r = ovsp_reverb_lanes::at<Float4>(right);
    pairs[0] = __builtin_shufflevector(l, r, 0, 4, 1, 5);
    pairs[1] = __builtin_shufflevector(pairs[0], pairs[0], 2, 3, 2, 3);
    pairs[2] = __builtin_shufflevector(l, r, 2, 6, 3, 7);
    pairs[3] = __builtin_shufflevector(pairs[2], pairs[2], 2, 3, 2, 3);
}
// Lanes 0 and 1 of four such vectors back as four samples of each side.
void sidesApart(const Float4 (&pairs)[4], Float4& left, Float4& right) noexcept {
    const Float4 first = __builtin_shufflevector(pairs[0], pairs[1], 0, 1, 4, 5);
    const Float4 second = __builtin_shufflevector(pairs[2], pairs[3], 0, 1, 4, 5);
    left = __builtin_shufflevector(first, second, 0, 2, 4, 6);
    right = __builtin_shufflevector(first, second, 1, 3, 5, 7);
}
void sidesApart(const Float4 (&pairs)[4], float* left, float* right) noexcept {
    Float4 l, r;
    sidesApart(pairs, l, r);
    ovsp_reverb_lanes::put(left, l);
    ovsp_reverb_lanes::put(right, r);
}

} // namespace

ovsp_Halvane::ovsp_Halvane()
    : inputDiffuser{makeDiffuser(kDiffuserCapacity, kInputDiffuserCoefficient[0],
                                 kInputDiffuserMs[0]),
                    makeDiffuser(kDiffuserCapacity, kInputDiffuserCoefficient[1],
                                 kInputDiffuserMs[1]),
                    makeDiffuser(kDiffuserCapacity, kInputDiffuserCoefficient[2],
                                 kInputDiffuserMs[2]),
                    makeDiffuser(kDiffuserCapacity, kInputDiffuserCoefficient[3],
                                 kInputDiffuserMs[3])},
      decayDiffuser{makeDiffuser(kDiffuserCapacity, 0.625f, kDecayDiffuserMs[0]),
                    makeDiffuser(kDiffuserCapacity, 0.625f, kDecayDiffuserMs[1])},
      tankDelay{makeTankDelay(kTankDelay[kLeft1]), makeTankDelay(kTankDelay[kLeft2]),
                makeTankDelay(kTankDelay[kRight1]), makeTankDelay(kTankDelay[kRight2])},
      preDelay(kPreDelayCapacity), lowContour{ContourShelf(false), ContourShelf(false)},
      highContour{ContourShelf(true), ContourShelf(true)} {
    for (int side = 0; side < 2; ++side) {
        ModulatedDiffuser& allpass = tankAllpass[side];
        allpass.setDelayMs(kTankAllpassMs[side]);
        allpass.setRate(kTankAllpassRateHz[side]);
        allpass.setDepth(kTankAllpassDepth[side]);
        allpass.coefficient = -0.7f;
        decayDiffuser[side].setTap1Ms(kDecayDiffuserTapMs[side][0]);
        decayDiffuser[side].setTap2Ms(kDecayDiffuserTapMs[side][1]);
        lowContour[side].setFrequency(1000.0f);
        highContour[side].setFrequency(1000.0f);
    }
    preDelay.setDelayMs(0.0f);
    for (GainRamp* ramp : {&dryGain, &wetGain, &inputGain})
        ramp->setTime(kRampSeconds, sampleRate);
    inputFilter[0].setFrequency(kInputCutoffHz);
    inputFilter[0].setQ(0.54f);
    inputFilter[1].setFrequency(kInputCutoffHz);
    inputFilter[1].setQ(1.31f);

    // Start settings: 5 s decay, size 50, neutral contours, the darkest damping, the lightest
    // diffusion, 0 dB in, fully wet.
    setParameter(kDecaySeconds, 5.0f);
    setParameter(kSize, 50.0f);
    for (ContourShelf& shelf : lowContour)
        shelf.setGainDb(0.0f);
    setParameter(kHighContour, 2.0f);
    setParameter(kDamping, 0.0f);
    setParameter(kDiffusion, 0.0f);
    setParameter(kInputLevelDb, 0.0f);
    setParameter(kMix, 1.0f);
    setParameter(kInputMute, 0.0f);
    setParameter(kWetMute, 0.0f);
}

const char* ovsp_Halvane::modeName(int mode) noexcept {
    if (mode < 0 || mode >= kAlgorithmCount) return "";
    return ovsp_halvane::kAlgorithmNames[static_cast<std::size_t>(mode)];
}

int ovsp_Halvane::choiceOf(float value, int count) noexcept {
    return std::clamp(ovsp_reverb_elements::truncate(value + 0.5f), 0, count - 1);
}

void ovsp_Halvane::setParameter(int index, float value) noexcept {
    switch (index) {
    case kPreDelayMs:
        preDelay.setDelayMs(value);
        break;
    case kDecaySeconds:
        plateDecay = ovsp_halvane::plateDecayFactor(value);
        for (Diffuser& diffuser : decayDiffuser)
            diffuser.coefficient = std::min(0.5f, std::max(0.25f, plateDecay + 0.15f));
        ambience.setDecayTime(value);
        hall.setDecayTime(value);
        break;
    case kSize: {
        const float b = (value - 1.0f) / 98.0f;
        setPlateScale((2.25f * b + 0.25f) * 2.4f + 0.1f);
        ambience.setSize(1.4f * b + 0.6f);
        hall.setSize(1.5f * b + 0.5f);
        break;
    }
    case kLowContour:
        for (ContourShelf& shelf : lowContour)
            shelf.setGainDb(kLowContourDb[choiceOf(value)]);
        break;
    case kHighContour:
        for (ContourShelf& shelf : highContour)
            shelf.setGainDb(kHighContourDb[choiceOf(value)]);
        break;
    case kDamping:
        for (Damping& d : damping)
            d.setChoice(choiceOf(value), sampleRate);
        ambience.setDamping(choiceOf(value));
        hall.setDamping(choiceOf(value));
        break;
    case kDiffusion: {
        const int choice = choiceOf(value);
        for (ModulatedDiffuser& allpass : tankAllpass)
            allpass.coefficient = kDiffusionCoefficient[choice];
        ambience.setStageCount(choice + 2);
        hall.setDiffusion(kDiffusionCoefficient[choice]);
        break;
    }
    case kInputLevelDb:
        inputLevel = ovsp_db_to_gain(value);
        updateRampTargets();
        break;
    case kMix:
        mix = value;
        dryLevel = 1.0f - value * value;
        wetLevel = 1.0f - (value - 1.0f) * (value - 1.0f);
        updateRampTargets();
        break;
    case kInputMute:
        inputMuted = value > 0.5f;
        updateRampTargets();
        break;
    case kWetMute:
        wetMuted = value > 0.5f;
        updateRampTargets();
        break;
    case kAlgorithm:
        if (choiceOf(value, kAlgorithmCount) != mode) {
            mode = choiceOf(value, kAlgorithmCount);
            clearPending = true;
        }
        break;
    default:
        break;
    }
}

void ovsp_Halvane::updateRampTargets() noexcept {
    const float inputMute = inputMuted ? kMutedGain : 1.0f;
    dryGain.target = inputMute * dryLevel;
    wetGain.target = (wetMuted ? kMutedGain : 1.0f) * wetLevel;
    inputGain.target = inputMute * inputLevel;
}

// Every length is requested from its milliseconds at plate scale k. The decay diffusers keep
// 4000 samples per 44.1 kHz, so at most sizes they refuse their scaled length and keep the
// previous one, while taps that fit still move.
void ovsp_Halvane::setPlateScale(float k) noexcept {
    for (int side = 0; side < 2; ++side) {
        tankAllpass[side].setDelayMs(0.2f * k * kTankAllpassMs[side]);
        decayDiffuser[side].setDelayMs(2.0f * k * kDecayDiffuserMs[side]);
        decayDiffuser[side].setTap1Ms(2.0f * k * kDecayDiffuserTapMs[side][0]);
        decayDiffuser[side].setTap2Ms(2.0f * k * kDecayDiffuserTapMs[side][1]);
    }
    for (int line : {kLeft1, kRight1, kLeft2, kRight2}) {
        const TankDelayLayout& layout = kTankDelay[line];
        tankDelay[line].setDelayMs(0.8f * k * layout.lengthMs);
        for (int tap = 0; tap < layout.tapCount; ++tap)
            tankDelay[line].setTapMs(tap, 0.8f * k * layout.tapMs[tap]);
    }
}

void ovsp_Halvane::setSampleRate(float rate) noexcept {
    ovsp_block::setSampleRate(rate);
    ovsp_reverb_elements::setSampleRateOfAll(rate, inputDiffuser, decayDiffuser, tankAllpass,
                                             tankDelay);
    preDelay.setSampleRate(rate);
    for (GainRamp* ramp : {&dryGain, &wetGain, &inputGain})
        ramp->setTime(kRampSeconds, rate);
    ovsp_reverb_elements::setSampleRateOfAll(rate, inputFilter, lowContour, highContour);
    // The input low pass is unstable at or above Nyquist, which host rates below 26.7 kHz reach.
    for (InputLowPass& filter : inputFilter)
        filter.setFrequency(std::min(kInputCutoffHz, 0.45f * rate));
    ambience.setSampleRate(rate);
    hall.setSampleRate(rate);
}

void ovsp_Halvane::clearContours() noexcept {
    ovsp_reverb_elements::clearAll(lowContour, highContour);
}

void ovsp_Halvane::clearPlate() noexcept {
    ovsp_reverb_elements::clearAll(inputDiffuser, decayDiffuser, tankAllpass, tankDelay);
    for (Damping& d : damping)
        d.state = 0.0f;
    feedbackIntoLeft = feedbackIntoRight = 0.0f;
}

void ovsp_Halvane::reset() noexcept {
    clearContours();
    clearPlate();
    ambience.clear();
    hall.clear();
    preDelay.clear();
    ovsp_reverb_elements::clearAll(inputFilter);
    for (GainRamp* ramp : {&dryGain, &wetGain, &inputGain})
        ramp->current = 0.0f;
    plateOffset = 1e-12f;
}

void ovsp_Halvane::processStereo(const float* inL, const float* inR, float* outL, float* outR,
                                 int frames) noexcept {
    if (clearPending) {
        clearPending = false;
        clearContours();
        if (mode == kAmbience)
            ambience.clear();
        else if (mode == kHall)
            hall.clear();
        else
            clearPlate();
    }

    if (mode == kAmbience) {
        runTankBlocks(ambience, inL, inR, outL, outR, frames);
    } else if (mode == kHall) {
        runTankBlocks(hall, inL, inR, outL, outR, frames);
    } else {
        // The cross-feedback stays in locals for the block and is flushed once when stored.
        float toLeft = feedbackIntoLeft, toRight = feedbackIntoRight;
        runPlateBlocks(inL, inR, outL, outR, frames, toLeft, toRight);
        feedbackIntoLeft = ovsp_flush(toLeft);
        feedbackIntoRight = ovsp_flush(toRight);
    }
}

void ovsp_Halvane::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    const auto pass = [frames](auto& diffusers) {
        for (ModulatedDiffuser& diffuser : diffusers)
            diffuser.passSilence(frames);
    };
    // The networks' anti-denormal offset changes sign every frame.
    if (mode == kAmbience) {
        pass(ambience.tankMod);
        pass(ambience.diffusionMod);
        if (frames % 2 != 0) ambience.offset = -ambience.offset;
    } else if (mode == kHall) {
        pass(hall.tankMod);
        if (frames % 2 != 0) hall.offset = -hall.offset;
    } else {
        pass(tankAllpass);
    }
    // The gains glide until they stop moving, which they do soon after a change.
    for (GainRamp* gain : {&dryGain, &wetGain, &inputGain})
        for (std::int64_t i = 0; i < frames; ++i) {
            const float before = gain->current;
            if (gain->tick() == before) break;
        }
}

template <class Algorithm>
void ovsp_Halvane::runFrames(const float* inL, const float* inR, float* outL, float* outR,
                             int frames, Algorithm&& algorithm) noexcept {
    for (int i = 0; i < frames; ++i) {
        const float left = inL[i], right = inR[i];
        const float g = inputGain.tick();
        float x = (left + right) * g * 0.5f;
        x = inputFilter[1].process(x);
        x = inputFilter[0].process(x);
        x = preDelay.process(x);
        const StereoSample wet = algorithm(x);
        const float w = wetGain.tick();
        const float d = dryGain.tick();
        outL[i] = d * g * left + w * wet.left;
        outR[i] = d * g * right + w * wet.right;
    }
}

template <class Tank>
void ovsp_Halvane::runTankBlocks(Tank& tank, const float* inL, const float* inR, float* outL,
                                 float* outR, int frames) noexcept {
    const int limit = tank.blockLimit();
    if (limit < 1) { // a tank line of no length (below 1 kHz): sample by sample
        runFrames(inL, inR, outL, outR, frames,
                  [&tank, this](float x) { return contoured(tank.process(x)); });
        return;
    }
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, limit);
        float x[kBlock], gain[kBlock], wetLeft[kBlock], wetRight[kBlock];
        inputBlock(inL + done, inR + done, x, gain, n);
        tank.processBlock(x, wetLeft, wetRight, n);
        contourBlock(wetLeft, wetRight, n);
        outputBlock(inL + done, inR + done, gain, wetLeft, wetRight, outL + done, outR + done, n);
        done += n;
    }
}

void ovsp_Halvane::runPlateBlocks(const float* inL, const float* inR, float* outL, float* outR,
                                  int frames, float& toLeft, float& toRight) noexcept {
    const int limit = plateBlockLimit();
    if (limit < 1) { // a reading no sample away (below 1 kHz): sample by sample
        runFrames(inL, inR, outL, outR, frames,
                  [&](float x) { return plateSample(x, toLeft, toRight); });
        return;
    }
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, limit);
        float x[kBlock], gain[kBlock], wetLeft[kBlock], wetRight[kBlock];
        inputBlock(inL + done, inR + done, x, gain, n);
        plateBlock(x, wetLeft, wetRight, n, toLeft, toRight);
        outputBlock(inL + done, inR + done, gain, wetLeft, wetRight, outL + done, outR + done, n);
        done += n;
    }
}

int ovsp_Halvane::plateBlockLimit() const noexcept {
    int limit = kBlock;
    for (const TappedLine& line : tankDelay)
        limit = std::min(limit, line.blockLimit());
    return limit;
}

// Every tank line is read for the block first (no reading meets the block's writes), so each
// half then runs through its elements a block at a time; the cross-feedback into a half is the
// other half's second line output of the sample before.
void ovsp_Halvane::plateBlock(const float* x, float* left, float* right, int n, float& toLeft,
                              float& toRight) noexcept {
    float u[kBlock];
    Diffuser::processInSeries(std::array<Diffuser*, 4>{&inputDiffuser[0], &inputDiffuser[1],
                                                       &inputDiffuser[2], &inputDiffuser[3]},
                              x, u, n);
    struct HalfReadings {
        float out1[kBlock], first[3][kBlock];
        float out2[kBlock], second[3][kBlock];
        float decayTap1[kBlock], decayTap2[kBlock];
    } half[2];
    for (int side = 0; side < 2; ++side) {
        HalfReadings& h = half[side];
        float* const firstTaps[3] = {h.first[0], h.first[1], h.first[2]};
        float* const secondTaps[3] = {h.second[0], h.second[1], h.second[2]};
        tankDelay[side == 0 ? kLeft1 : kRight1].readBlock(h.out1, firstTaps, n);
        tankDelay[side == 0 ? kLeft2 : kRight2].readBlock(h.out2, secondTaps, n);
    }
    // Both halves' all-pass readings come first; their interpolation runs with the other
    // recursions below.
    std::array<ModulatedDiffuser::Ahead, 2> ahead;
    const bool ready = ModulatedDiffuser::sweepAhead(
        std::array<ModulatedDiffuser*, 2>{&tankAllpass[0], &tankAllpass[1]}, ahead, n);
    // The halves meet only through the second lines' readings, which are in: each stage runs
    // both halves before the next. Each half's input is the diffused input with its alternating
    // offset plus the other half's feedback of the sample before (the last lane of `before`).
    namespace lanes = ovsp_reverb_lanes;
    float in[2][kBlock];
    const float offset = plateOffset, scale = plateDecay;
    Float4 before[2] = {lanes::splat<Float4>(toLeft), lanes::splat<Float4>(toRight)};
    lanes::forEachLane(n, [&]<class T>(int i) {
        const T x = lanes::at<T>(u + i) + lanes::alternating<T>(i) * offset;
        for (int side = 0; side < 2; ++side) {
            const T feedback = scale * lanes::at<T>(half[1 - side].out2 + i);
            lanes::put(in[side] + i, x + lanes::shiftIn(before[side], feedback));
            before[side] = lanes::carry(feedback);
        }
    });
    if (n % 2 != 0) plateOffset = -plateOffset;
    float decay[2][kBlock];
    plateRecursions(in, ready ? ahead.data() : nullptr, half[0].out1, half[1].out1, decay, n);
    for (int side = 0; side < 2; ++side) {
        if (ready)
            tankAllpass[side].finish(ahead[side], in[side], in[side], n);
        else
            tankAllpass[side].processBlock(in[side], in[side], n);
        tankDelay[side == 0 ? kLeft1 : kRight1].writeBlock(in[side], n);
    }
    for (int side = 0; side < 2; ++side) {
        HalfReadings& h = half[side];
        decayDiffuser[side].processTappedBlock(decay[side], decay[side], h.decayTap1, h.decayTap2,
                                               n);
        tankDelay[side == 0 ? kLeft2 : kRight2].writeBlock(decay[side], n);
    }
    toLeft = before[0][3];
    toRight = before[1][3];
    // Each output adds taps of the opposite half and subtracts taps of its own half.
    const auto mixTaps = [](const HalfReadings& opposite, const HalfReadings& own, int i) {
        return 0.6f *
               (opposite.first[0][i] + opposite.first[2][i] - opposite.decayTap2[i] +
                opposite.second[1][i] - own.first[1][i] - own.decayTap1[i] - own.second[0][i]);
    };
    for (int i = 0; i < n; ++i) {
        left[i] = mixTaps(half[1], half[0], i);
        right[i] = mixTaps(half[0], half[1], i);
    }
}

// Each kind of shelf runs both sides in the lanes of one vector (left, right; the other two lanes
// stay 0), the low shelves' vector feeding the high shelves'.
void ovsp_Halvane::contourBlock(float* wetLeft, float* wetRight, int n) noexcept {
    ShelfPair low(lowContour), high(highContour);
    for (int i = 0; i < n; ++i) {
        const Float4 y = high.step(low.step(Float4{wetLeft[i], wetRight[i]}));
        wetLeft[i] = y[0];
        wetRight[i] = y[1];
    }
    low.keep(lowContour);
    high.keep(highContour);
}

// Each recursion runs both sides in two lanes of a vector, and all of them in one loop, so that
// their latencies overlap instead of following one another. Four samples at a time, each array's
// samples are loaded and stored as vectors and turned into the sides' lanes and back.
void ovsp_Halvane::plateRecursions(float (&in)[2][kBlock], ModulatedDiffuser::Ahead* ahead,
                                   const float* fromLeft, const float* fromRight,
                                   float (&decay)[2][kBlock], int n) noexcept {
    namespace lanes = ovsp_reverb_lanes;
    ShelfPair low(lowContour), high(highContour);
    const Float4 c{damping[0].coefficient, damping[1].coefficient};
    const Float4 keep = 1.0f - c;
    Float4 damped{damping[0].state, damping[1].state};
    Float4 delayed{tankAllpass[0].line.state, tankAllpass[1].line.state};
    const float scale = plateDecay;
    const auto shelve = [&](const Float4& x) { return high.step(low.step(x)); };
    const auto damp = [&](const Float4& x) { return damped = keep * x + c * damped; };
    const auto interpolate = [&](const Float4& older, const Float4& eta, const Float4& newer) {
        return delayed =
                   ModulatedDiffuser::FractionalLine::interpolationStep(older, eta, newer, delayed);
    };
    const auto run = [&]<bool kInterpolating>() {
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            Float4 x[4], from[4], left, right;
            sidesSideBySide(in[0] + i, in[1] + i, x);
            sidesSideBySide(fromLeft + i, fromRight + i, from);
            for (int j = 0; j < 4; ++j) {
                x[j] = shelve(x[j]);
                from[j] = damp(from[j]);
            }
            sidesApart(x, in[0] + i, in[1] + i);
            sidesApart(from, left, right);
            lanes::put(decay[0] + i, left * scale);
            lanes::put(decay[1] + i, right * scale);
            if constexpr (kInterpolating) {
                const ModulatedDiffuser::Sweep &l = ahead[0].sweep, &r = ahead[1].sweep;
                Float4 older[4], eta[4], newer[4];
                sidesSideBySide(l.older + i, r.older + i, older);
                sidesSideBySide(l.eta + i, r.eta + i, eta);
                sidesSideBySide(l.newer + i, r.newer + i, newer);
                for (int j = 0; j < 4; ++j)
                    older[j] = interpolate(older[j], eta[j], newer[j]);
                sidesApart(older, ahead[0].delayed + i + 1, ahead[1].delayed + i + 1);
            }
        }
        for (; i < n; ++i) {
            const Float4 y = shelve(Float4{in[0][i], in[1][i]});
            in[0][i] = y[0];
            in[1][i] = y[1];
            damp(Float4{fromLeft[i], fromRight[i]});
            decay[0][i] = damped[0] * scale;
            decay[1][i] = damped[1] * scale;
            if constexpr (kInterpolating) {
                const ModulatedDiffuser::Sweep &l = ahead[0].sweep, &r = ahead[1].sweep;
                interpolate(Float4{l.older[i], r.older[i]}, Float4{l.eta[i], r.eta[i]},
                            Float4{l.newer[i], r.newer[i]});
                ahead[0].delayed[i + 1] = delayed[0];
                ahead[1].delayed[i + 1] = delayed[1];
            }
        }
    };
    if (ahead != nullptr)
        run.template operator()<true>();
    else
        run.template operator()<false>();
    low.keep(lowContour);
    high.keep(highContour);
    damping[0].state = damped[0];
    damping[1].state = damped[1];
}

void ovsp_Halvane::inputBlock(const float* inL, const float* inR, float* x, float* gain,
                              int n) noexcept {
    inputGain.tickBlock(gain, n);
    // The filters read and write only local blocks, which no filter state can alias, so their
    // states stay in registers (a read of the host's inputs could be one of them, and would
    // have them stored every sample); the pre-delay then takes the block at once.
    float mono[kBlock];
    namespace lanes = ovsp_reverb_lanes;
    lanes::forEachLane(n, [&]<class T>(int i) {
        lanes::put(mono + i,
                   (lanes::at<T>(inL + i) + lanes::at<T>(inR + i)) * lanes::at<T>(gain + i) * 0.5f);
    });
    lowPasses(mono, n);
    preDelay.processBlock(mono, x, n);
}

void ovsp_Halvane::lowPasses(float* x, int n) noexcept {
    InputLowPass &first = inputFilter[1], &second = inputFilter[0];
    constexpr int kBehind = 2;
    if (n <= kBehind) {
        for (int i = 0; i < n; ++i)
            x[i] = second.step(first.step(x[i]));
        return;
    }
    Float4 before[kBehind]; // the last two steps' results, the older first
    for (int i = 0; i < kBehind; ++i)
        before[i] = Float4{first.step(x[i])};
    // The first filter in lane 0, the second in lane 1 two samples behind, taking its outputs:
    // as its input is a result two steps old, the lanes' link costs no more time than each
    // filter's own recursion. Each step reads sample i and writes sample i - 2, which it has
    // read. After the last sample the first lane steps on silence while the second catches up,
    // and is then put back.
    ovsp_filter_rbj_pair pair(first, second);
    const auto step = [&](int i, Float4 in) {
        const Float4 y = pair.step(__builtin_shufflevector(in, before[0], 0, 4, 1, 5));
        x[i - kBehind] = y[1];
        before[0] = before[1];
        before[1] = y;
    };
    for (int i = kBehind; i < n; ++i)
        step(i, Float4{x[i]});
    const ovsp_filter_rbj_pair firstDone = pair;
    for (int i = n; i < n + kBehind; ++i)
        step(i, Float4{});
    firstDone.save(0, first);
    pair.save(1, second);
}

void ovsp_Halvane::outputBlock(const float* inL, const float* inR, const float* gain,
                               const float* wetLeft, const float* wetRight, float* outL,
                               float* outR, int n) noexcept {
    float wet[kBlock], dry[kBlock];
    wetGain.tickBlock(wet, n);
    dryGain.tickBlock(dry, n);
    namespace lanes = ovsp_reverb_lanes;
    // The outputs may be the inputs: each step reads its samples before it writes them.
    lanes::forEachLane(n, [&]<class T>(int i) {
        const T dryGain = lanes::at<T>(dry + i) * lanes::at<T>(gain + i);
        const T w = lanes::at<T>(wet + i);
        const T left = dryGain * lanes::at<T>(inL + i) + w * lanes::at<T>(wetLeft + i);
        const T right = dryGain * lanes::at<T>(inR + i) + w * lanes::at<T>(wetRight + i);
        lanes::put(outL + i, left);
        lanes::put(outR + i, right);
    });
}

ovsp_Halvane::StereoSample ovsp_Halvane::contoured(StereoSample wet) noexcept {
    return {highContour[0].process(lowContour[0].process(wet.left)),
            highContour[1].process(lowContour[1].process(wet.right))};
}

// One half of the figure-of-eight: all-pass, first tank delay, damping, decay diffuser, second
// tank delay. Returns the second delay's output, the cross-feedback into the other half.
float ovsp_Halvane::plateHalf(int side, float in, PlateTaps& taps) noexcept {
    TappedLine& first = tankDelay[side == 0 ? kLeft1 : kRight1];
    TappedLine& second = tankDelay[side == 0 ? kLeft2 : kRight2];
    const float p =
        tankAllpass[side].process(highContour[side].process(lowContour[side].process(in)));
    const float out1 = first.read();
    first.readTaps(taps.first);
    first.write(p);
    taps.decay = decayDiffuser[side].processTapped(damping[side].process(out1) * plateDecay);
    const float out2 = second.read();
    second.readTaps(taps.second);
    second.write(taps.decay.output);
    return out2;
}

ovsp_Halvane::StereoSample ovsp_Halvane::plateSample(float u, float& feedbackLeft,
                                                     float& feedbackRight) noexcept {
    for (Diffuser& diffuser : inputDiffuser)
        u = diffuser.process(u);
    u += plateOffset;
    plateOffset = -plateOffset;

    PlateTaps left, right;
    const float outL2 = plateHalf(0, u + feedbackLeft, left);
    const float outR2 = plateHalf(1, u + feedbackRight, right);
    feedbackLeft = plateDecay * outR2;
    feedbackRight = plateDecay * outL2;
    // Each output adds taps of the opposite half and subtracts taps of its own half.
    const auto mixTaps = [](const PlateTaps& opposite, const PlateTaps& own) {
        return 0.6f * (opposite.first[0] + opposite.first[2] - opposite.decay.tap2 +
                       opposite.second[1] - own.first[1] - own.decay.tap1 - own.second[0]);
    };
    return {mixTaps(right, left), mixTaps(left, right)};
}
