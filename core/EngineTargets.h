#pragma once

namespace zorvalinth::dsp {

// The engine targets that are one level of the whole voice: the parameter's value in 0..1 plus the
// modulation, clamped to 0..1. Each row: the name of the value in VoiceParams and Voice, the
// target's name and number, its parameter, how a modulation offset converts to the parameter's
// units (0: the offset moves along the knob) and the value in 0..1 before the first update.
// A new target of this kind is a new row here; its members, smoother, modulation sum and table
// row follow from it.
#define ZV_LEVEL_TARGETS(X)                                                                        \
    X(xmod, Xmod, 12, param::kXmod, 0.01f, 0.0f)                                                   \
    X(fold, Fold, 14, param::kFold, 0.01f, 0.0f)                                                   \
    X(subLevel, SubLevel, 15, param::kSubLevel, 0.01f, 0.0f)                                       \
    X(subWarp, SubWarp, 16, param::kSubWarp, 0.01f, 0.0f)                                          \
    X(noiseLevel, NoiseLevel, 17, param::kNoiseLevel, 0.01f, 0.0f)                                 \
    X(noiseColor, NoiseColor, 18, param::kNoiseColor, 0.01f, 0.5f)                                 \
    X(noiseWidth, NoiseWidth, 19, param::kNoiseWidth, 0.01f, 0.0f)                                 \
    X(filterFreq, FilterFreq, 20, param::kFilterFreq, 0.0f, 1.0f)                                  \
    X(filterQ, FilterQ, 21, param::kFilterQ, 0.01f, 0.0f)                                          \
    X(filterDrive, FilterDrive, 22, param::kFilterDrive, 0.01f, 0.0f)                              \
    X(regen, Regen, 38, param::kRegen, 0.01f, 0.0f)                                                \
    X(spread, Spread, 39, param::kSpread, 0.01f, 0.0f)

// Engine modulation targets: the numbers of the 40 parameters modulated per voice.
namespace target {
inline constexpr int kCount = 40;
inline constexpr int OpLevel = 0; // + operator 0..3
inline constexpr int OpWarp = 4;
inline constexpr int OpPitch = 8; // semitones
inline constexpr int Detune = 13;
inline constexpr int Function = 23; // + 6 x generator + FunctionInput
inline constexpr int SqClock = 35;
inline constexpr int SqReset = 36;
inline constexpr int SqRate = 37; // octaves
#define ZV_TARGET_NUMBER(field, name, number, id, scale, initial)                                  \
    inline constexpr int name = number;                                                            \
    static_assert(number < kCount);
ZV_LEVEL_TARGETS(ZV_TARGET_NUMBER)
#undef ZV_TARGET_NUMBER
} // namespace target

// Offsets of the six inputs of a function generator within its targets.
enum FunctionInput { FnIn = 0, FnRise, FnFall, FnBoth, FnTrig, FnCycle, kFunctionInputs };

// Per-voice source slots (see modSourceIndex).
namespace slot {
inline constexpr int Env1 = 0;
inline constexpr int Env2 = 1;
inline constexpr int Lfo = 2;      // + LFO 0..1
inline constexpr int Function = 4; // + generator 0..1
inline constexpr int Eor = 6;      // + generator 0..1
inline constexpr int Seq = 8;
inline constexpr int SeqGate = 9;
inline constexpr int Bend = 10;
inline constexpr int Pressure = 11;
inline constexpr int Slide = 12;
inline constexpr int Wheel = 13;
inline constexpr int Cc = 14; // + controller 0..4
} // namespace slot

} // namespace zorvalinth::dsp
