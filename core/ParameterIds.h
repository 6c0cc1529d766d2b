#pragma once

#include <cstdint>

// Named parameter ids. Ids are stable forever: presets and host state store them, so a value
// here never changes. The constants follow the parameter table's names; the functions give the
// ids of numbered blocks (operators, envelopes, LFOs, function generators, effect slots, steps).
namespace zorvalinth::param {

using ParamId = int32_t;

// Global settings and the voice
inline constexpr ParamId kMaster = 1000;
inline constexpr ParamId kOversampling = 1001;
inline constexpr ParamId kVoiceMode = 1002;
inline constexpr ParamId kPortamento = 1003;
inline constexpr ParamId kMpe = 1005;
inline constexpr ParamId kMtsEsp = 1006;
inline constexpr ParamId kRetune = 1007;
inline constexpr ParamId kPitchBendOverride = 1008;
inline constexpr ParamId kPitchBendRange = 1009;
inline constexpr ParamId kAftertouchSmoothing = 1010;
inline constexpr ParamId kAftertouchAttack = 1011;
inline constexpr ParamId kAftertouchDecay = 1012;
inline constexpr ParamId kOutputLimiter = 1013;

// Operators 1 to 4 (2000 + 16 x operator)
inline constexpr ParamId kFreqRatio1 = 2000;
inline constexpr ParamId kFreqRatio2 = 2016;
inline constexpr ParamId kFreqRatio3 = 2032;
inline constexpr ParamId kFreqRatio4 = 2048;
inline constexpr ParamId kLevel1 = 2001;
inline constexpr ParamId kLevel2 = 2017;
inline constexpr ParamId kLevel3 = 2033;
inline constexpr ParamId kLevel4 = 2049;
inline constexpr ParamId kWarp1 = 2002;
inline constexpr ParamId kWarp2 = 2018;
inline constexpr ParamId kWarp3 = 2034;
inline constexpr ParamId kWarp4 = 2050;
inline constexpr ParamId kFreqMode1 = 2003;
inline constexpr ParamId kFreqMode2 = 2019;
inline constexpr ParamId kFreqMode3 = 2035;
inline constexpr ParamId kFreqMode4 = 2051;
inline constexpr ParamId kFreqFree1 = 2004;
inline constexpr ParamId kFreqFree2 = 2020;
inline constexpr ParamId kFreqFree3 = 2036;
inline constexpr ParamId kFreqFree4 = 2052;
inline constexpr ParamId kFreqFixed1 = 2005;
inline constexpr ParamId kFreqFixed2 = 2021;
inline constexpr ParamId kFreqFixed3 = 2037;
inline constexpr ParamId kFreqFixed4 = 2053;
inline constexpr ParamId kPitch1 = 2007;
inline constexpr ParamId kPitch2 = 2023;
inline constexpr ParamId kPitch3 = 2039;
inline constexpr ParamId kPitch4 = 2055;

// Oscillator block
inline constexpr ParamId kAlgorithm = 2128;
inline constexpr ParamId kXmod = 2129;
inline constexpr ParamId kTune = 2130;
inline constexpr ParamId kDetune = 2131;
inline constexpr ParamId kRange = 2132;
inline constexpr ParamId kFoldMode = 2133;
inline constexpr ParamId kFold = 2134;
inline constexpr ParamId kSubLevel = 2145;
inline constexpr ParamId kSubType = 2146;
inline constexpr ParamId kNoiseLevel = 2147;
inline constexpr ParamId kNoiseColor = 2148;
inline constexpr ParamId kNoiseType = 2149;
inline constexpr ParamId kSubWarp = 2150;
inline constexpr ParamId kNoiseWidth = 2151;
inline constexpr ParamId kRegen = 2152;
inline constexpr ParamId kSpread = 2153;

// Output stage and filter
inline constexpr ParamId kOutputStage = 3000;
inline constexpr ParamId kFilterType = 3001;
inline constexpr ParamId kFilterFreq = 3002;
inline constexpr ParamId kFilterQ = 3003;
inline constexpr ParamId kFilterDrive = 3004;
inline constexpr ParamId kVelocity = 3005;
inline constexpr ParamId kLpgResponse = 3006;
inline constexpr ParamId kPreFxLevel = 3007;

// Envelopes 1 and 2 (4000 + 16 x envelope)
inline constexpr ParamId kEgAttack1 = 4000;
inline constexpr ParamId kEgAttack2 = 4016;
inline constexpr ParamId kEgDecay1 = 4001;
inline constexpr ParamId kEgDecay2 = 4017;
inline constexpr ParamId kEgSustain1 = 4002;
inline constexpr ParamId kEgSustain2 = 4018;
inline constexpr ParamId kEgRelease1 = 4003;
inline constexpr ParamId kEgRelease2 = 4019;
inline constexpr ParamId kEgLevel1 = 4004;
inline constexpr ParamId kEgLevel2 = 4020;
inline constexpr ParamId kEgFallCurve1 = 4005;
inline constexpr ParamId kEgFallCurve2 = 4021;
inline constexpr ParamId kEgAtkCurve1 = 4006;
inline constexpr ParamId kEgAtkCurve2 = 4022;

// Effect slots: bypass and mix (5000 + 32 x slot)
inline constexpr ParamId kEvilPressaBypass = 5000;
inline constexpr ParamId kEvilPressaMix = 5001;
inline constexpr ParamId kMurklineBypass = 5032;
inline constexpr ParamId kMurklineMix = 5033;
inline constexpr ParamId kHalvaneBypass = 5064;
inline constexpr ParamId kHalvaneMix = 5065;
inline constexpr ParamId kMeshtideBypass = 5096;
inline constexpr ParamId kMeshtideMix = 5097;
inline constexpr ParamId kGrindelBypass = 5128;
inline constexpr ParamId kGrindelMix = 5129;
inline constexpr ParamId kVortaneBypass = 5160;
inline constexpr ParamId kVortaneMix = 5161;

// Compressor (the parameter table's "Evil Pressa"; the DSP library's
// ovsp_multiband_pressa_stereo)
inline constexpr ParamId kPressaIn = 5002;
inline constexpr ParamId kPressaDepth = 5003;
inline constexpr ParamId kPressaTime = 5004;
inline constexpr ParamId kPressaDown = 5005;
inline constexpr ParamId kPressaUp = 5006;
inline constexpr ParamId kPressaLow = 5007;
inline constexpr ParamId kPressaMid = 5008;
inline constexpr ParamId kPressaHigh = 5009;
inline constexpr ParamId kPressaOut = 5010;

// Delay
inline constexpr ParamId kMurlTimeL = 5034;
inline constexpr ParamId kMurlTimeR = 5035;
inline constexpr ParamId kMurlSync = 5036;
inline constexpr ParamId kMurlDivisionL = 5037;
inline constexpr ParamId kMurlDivisionR = 5038;
inline constexpr ParamId kMurlRegen = 5040;
inline constexpr ParamId kMurlLoCut = 5041;
inline constexpr ParamId kMurlHiCut = 5042;
inline constexpr ParamId kMurlSaturation = 5043;
inline constexpr ParamId kMurlRate = 5044;
inline constexpr ParamId kMurlDepth = 5045;
inline constexpr ParamId kMurlWidth = 5047;
inline constexpr ParamId kMurlLoop = 5048;

// Reverb
inline constexpr ParamId kVerbAlgorithm = 5066;
inline constexpr ParamId kVerbPreDelay = 5067;
inline constexpr ParamId kVerbTime = 5068;
inline constexpr ParamId kVerbSize = 5069;
inline constexpr ParamId kVerbDiffusion = 5070;
inline constexpr ParamId kVerbRolloff = 5071;
inline constexpr ParamId kVerbLowContour = 5072;
inline constexpr ParamId kVerbHighContour = 5073;

// Modulation effect
inline constexpr ParamId kMesqMode = 5098;
inline constexpr ParamId kFlangeDepth = 5099;
inline constexpr ParamId kFlangeRate = 5100;
inline constexpr ParamId kFlangeManual = 5101;
inline constexpr ParamId kFlangeOffset = 5102;
inline constexpr ParamId kFlangeRegen = 5103;
inline constexpr ParamId kFlangeInvert = 5104;
inline constexpr ParamId kChorusDepth = 5105;
inline constexpr ParamId kChorusRate = 5106;
inline constexpr ParamId kChorusTime = 5107;
inline constexpr ParamId kChorusRegen = 5108;
inline constexpr ParamId kChorusMode = 5109;
inline constexpr ParamId kVaporDepth = 5110;
inline constexpr ParamId kVaporRate = 5111;
inline constexpr ParamId kVaporTime = 5112;
inline constexpr ParamId kVaporDiffusion = 5113;
inline constexpr ParamId kVaporLoCut = 5114;
inline constexpr ParamId kShiftDepth = 5115;
inline constexpr ParamId kShiftRate = 5116;
inline constexpr ParamId kShiftAmount = 5117;
inline constexpr ParamId kShiftRegen = 5118;
inline constexpr ParamId kShiftStereo = 5119;

// Distortion
inline constexpr ParamId kGrelAlgorithm = 5130;
inline constexpr ParamId kGrelKnob1 = 5131;
inline constexpr ParamId kGrelKnob2 = 5132;
inline constexpr ParamId kGrelKnob3 = 5133;
inline constexpr ParamId kGrelIn = 5134;
inline constexpr ParamId kGrelOut = 5135;

// Phaser (the parameter table's "Vortane"; the DSP library's ovsp_Swirlane)
inline constexpr ParamId kVrGen1Rate = 5162;
inline constexpr ParamId kVrGen1Shape = 5164;
inline constexpr ParamId kVrGen2Rate = 5165;
inline constexpr ParamId kVrGen2Shape = 5166;
inline constexpr ParamId kVrAActive = 5167;
inline constexpr ParamId kVrAStages = 5168;
inline constexpr ParamId kVrADepth = 5169;
inline constexpr ParamId kVrARegen = 5170;
inline constexpr ParamId kVrBActive = 5172;
inline constexpr ParamId kVrBStages = 5173;
inline constexpr ParamId kVrBInput = 5174;
inline constexpr ParamId kVrBDepth = 5175;
inline constexpr ParamId kVrBRegen = 5176;
inline constexpr ParamId kVrBSweep = 5177;
inline constexpr ParamId kVrBDirection = 5178;

// Macros
inline constexpr ParamId kMacro1 = 6000;
inline constexpr ParamId kMacro2 = 6001;
inline constexpr ParamId kMacro3 = 6002;
inline constexpr ParamId kMacro4 = 6003;

// LFOs 1 and 2 (7000 + 16 x LFO)
inline constexpr ParamId kLfoRate1 = 7000;
inline constexpr ParamId kLfoRate2 = 7016;
inline constexpr ParamId kLfoSync1 = 7001;
inline constexpr ParamId kLfoSync2 = 7017;
inline constexpr ParamId kLfoDivision1 = 7002;
inline constexpr ParamId kLfoDivision2 = 7018;
inline constexpr ParamId kLfoShape1 = 7003;
inline constexpr ParamId kLfoShape2 = 7019;
inline constexpr ParamId kLfoSkew1 = 7004;
inline constexpr ParamId kLfoSkew2 = 7020;
inline constexpr ParamId kLfoWarp1 = 7005;
inline constexpr ParamId kLfoWarp2 = 7021;
inline constexpr ParamId kLfoPhase1 = 7006;
inline constexpr ParamId kLfoPhase2 = 7022;
inline constexpr ParamId kLfoRetrigger1 = 7007;
inline constexpr ParamId kLfoRetrigger2 = 7023;
inline constexpr ParamId kLfoLevel1 = 7008;
inline constexpr ParamId kLfoLevel2 = 7024;
inline constexpr ParamId kLfoDelay1 = 7009;
inline constexpr ParamId kLfoDelay2 = 7025;

// MIDI controller numbers
inline constexpr ParamId kCcNumber1 = 8000;
inline constexpr ParamId kCcNumber2 = 8001;
inline constexpr ParamId kCcNumber3 = 8002;
inline constexpr ParamId kCcNumber4 = 8003;
inline constexpr ParamId kCcNumber5 = 8004;

// Function generators 1 and 2 (9000 + 16 x generator)
inline constexpr ParamId kFnRise1 = 9000;
inline constexpr ParamId kFnRise2 = 9016;
inline constexpr ParamId kFnFall1 = 9001;
inline constexpr ParamId kFnFall2 = 9017;
inline constexpr ParamId kFnResponse1 = 9002;
inline constexpr ParamId kFnResponse2 = 9018;
inline constexpr ParamId kFnCycle1 = 9003;
inline constexpr ParamId kFnCycle2 = 9019;
inline constexpr ParamId kFnMode1 = 9004;
inline constexpr ParamId kFnMode2 = 9020;
inline constexpr ParamId kFnLevel1 = 9005;
inline constexpr ParamId kFnLevel2 = 9021;
inline constexpr ParamId kFnIn1 = 9008;
inline constexpr ParamId kFnIn2 = 9024;
inline constexpr ParamId kFnBoth1 = 9009;
inline constexpr ParamId kFnBoth2 = 9025;
inline constexpr ParamId kFnTrig1 = 9010;
inline constexpr ParamId kFnTrig2 = 9026;

// Sequencer
inline constexpr ParamId kSqRate = 10000;
inline constexpr ParamId kSqSync = 10001;
inline constexpr ParamId kSqDivision = 10002;
inline constexpr ParamId kSqLength = 10003;
inline constexpr ParamId kSqDirection = 10004;
inline constexpr ParamId kSqGate = 10005;
inline constexpr ParamId kSqSlew = 10006;
inline constexpr ParamId kSqLevel = 10007;
inline constexpr ParamId kSqMode = 10008;
inline constexpr ParamId kSqClock = 10014;
inline constexpr ParamId kSqReset = 10015;

// Numbered blocks. Indices are 0-based: operator 0..3, envelope, LFO and function generator
// 0..1, effect slot 0..5, step 0..15, CC 0..4, macro 0..3.
inline constexpr ParamId kOperatorStride = 16;
inline constexpr ParamId kEnvelopeStride = 16;
inline constexpr ParamId kLfoStride = 16;
inline constexpr ParamId kFunctionStride = 16;
inline constexpr ParamId kEffectStride = 32;
inline constexpr ParamId kStepCount = 16;

constexpr ParamId operatorParam(int op, ParamId firstOperatorId) {
    return firstOperatorId + kOperatorStride * op;
}
constexpr ParamId freqRatio(int op) {
    return operatorParam(op, kFreqRatio1);
}
constexpr ParamId level(int op) {
    return operatorParam(op, kLevel1);
}
constexpr ParamId warp(int op) {
    return operatorParam(op, kWarp1);
}
constexpr ParamId freqMode(int op) {
    return operatorParam(op, kFreqMode1);
}
constexpr ParamId freqFree(int op) {
    return operatorParam(op, kFreqFree1);
}
constexpr ParamId freqFixed(int op) {
    return operatorParam(op, kFreqFixed1);
}
constexpr ParamId pitch(int op) {
    return operatorParam(op, kPitch1);
}

constexpr ParamId envelopeParam(int env, ParamId firstEnvelopeId) {
    return firstEnvelopeId + kEnvelopeStride * env;
}
constexpr ParamId lfoParam(int lfo, ParamId firstLfoId) {
    return firstLfoId + kLfoStride * lfo;
}
constexpr ParamId functionParam(int fn, ParamId firstFunctionId) {
    return firstFunctionId + kFunctionStride * fn;
}

// Effect slot ids: slot 0 compressor, 1 delay, 2 reverb, 3 modulation, 4 distortion, 5 phaser.
constexpr ParamId effectParam(int slot, int offset) {
    return kEvilPressaBypass + kEffectStride * slot + offset;
}
constexpr ParamId effectBypass(int slot) {
    return effectParam(slot, 0);
}
constexpr ParamId effectMix(int slot) {
    return effectParam(slot, 1);
}

inline constexpr ParamId kFirstStepValue = 10032;
inline constexpr ParamId kFirstStepGate = 10064;
constexpr ParamId sqStep(int step) {
    return kFirstStepValue + step;
}
constexpr ParamId sqGate(int step) {
    return kFirstStepGate + step;
}
constexpr ParamId ccNumber(int cc) {
    return kCcNumber1 + cc;
}
constexpr ParamId macro(int m) {
    return kMacro1 + m;
}

} // namespace zorvalinth::param
