#pragma once

namespace zorvalinth::dsp {

// Engine modulation targets: the numbers of the 40 parameters modulated per voice.
namespace target {
inline constexpr int kCount = 40;
inline constexpr int OpLevel = 0; // + operator 0..3
inline constexpr int OpWarp = 4;
inline constexpr int OpPitch = 8; // semitones
inline constexpr int Xmod = 12;
inline constexpr int Detune = 13;
inline constexpr int Fold = 14;
inline constexpr int SubLevel = 15;
inline constexpr int SubWarp = 16;
inline constexpr int NoiseLevel = 17;
inline constexpr int NoiseColor = 18;
inline constexpr int NoiseWidth = 19;
inline constexpr int FilterFreq = 20;
inline constexpr int FilterQ = 21;
inline constexpr int FilterDrive = 22;
inline constexpr int Function = 23; // + 6 x generator + FunctionInput
inline constexpr int SqClock = 35;
inline constexpr int SqReset = 36;
inline constexpr int SqRate = 37; // octaves
inline constexpr int Regen = 38;
inline constexpr int Spread = 39;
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
