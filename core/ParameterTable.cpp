#include "core/ParameterTable.h"

#include "core/Operators.h"
#include "core/ParameterIds.h"
#include "core/TempoDivisions.h"
#include "core/Wavefolder.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_halvane_vocabulary.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"
#include "platform/ovsp/ovsp_swirlane_vocabulary.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace zorvalinth {
namespace {

struct TaperSpec {
    Taper taper;
    double skew;
};
constexpr TaperSpec kLin{Linear, 1.0};
constexpr TaperSpec kExp{Exponential, 1.0};
constexpr TaperSpec power(double skew) {
    return {Power, skew};
}

using Labels = std::vector<std::string>;
const Labels kOffOn{"Off", "On"};
const Labels kTrigFree{"Trig", "Free"};
const Labels kFreeSync{"Free", "Sync"};

// The choice labels of a setting, from the table that names its choices.
template <std::size_t N> Labels labelsOf(const std::array<const char*, N>& names) {
    return Labels(names.begin(), names.end());
}

// Builds the table row by row. Flags are letters: S stepped, M modulatable, N per-note
// modulatable, A automatable, H hidden, G instance setting.
class TableBuilder {
public:
    void add(int32_t id, std::string name, const char* group, double min, double max, double def,
             TaperSpec taper, ParamUnit unit, int decimals, const char* flags,
             Labels choices = {}) {
        ParameterDescriptor& d = table_.emplace_back();
        d.id = id;
        d.name = std::move(name);
        d.group = group;
        d.minValue = min;
        d.maxValue = max;
        d.defaultValue = def;
        d.taper = taper.taper;
        d.skew = taper.skew;
        d.unit = unit;
        d.decimals = decimals;
        d.stepped = has(flags, 'S');
        d.modulatable = has(flags, 'M');
        d.perNoteModulatable = has(flags, 'N');
        d.automatable = has(flags, 'A');
        d.hidden = has(flags, 'H');
        d.isGlobal = has(flags, 'G');
        d.choices = std::move(choices);
    }

    // A choice parameter: stepped, range 0 .. labels - 1, 0 decimals.
    void addChoice(int32_t id, std::string name, const char* group, double def, const char* flags,
                   Labels labels, int decimals = 0) {
        const double max = static_cast<double>(labels.size()) - 1.0;
        add(id, std::move(name), group, 0, max, def, kLin, None, decimals, flags,
            std::move(labels));
    }

    std::vector<ParameterDescriptor> take() { return std::move(table_); }

private:
    static bool has(const char* flags, char f) {
        for (; *flags; ++flags)
            if (*flags == f) return true;
        return false;
    }
    std::vector<ParameterDescriptor> table_;
};

std::string numbered(const char* base, int n) {
    return std::string(base) + " " + std::to_string(n);
}

Labels frequencyRatioLabels() {
    Labels labels;
    for (double r : frequencyRatios()) {
        char text[16];
        if (r < 1.0)
            std::snprintf(text, sizeof text, "%.1f", r);
        else
            std::snprintf(text, sizeof text, "%d", static_cast<int>(r));
        labels.emplace_back(text);
    }
    return labels;
}

void addOperators(TableBuilder& t) {
    static constexpr double kLevelDefaults[kOperatorCount] = {100, 0, 0, 80};
    const char* g = "Oscillator";
    for (int k = 0; k < kOperatorCount; ++k) {
        const int n = k + 1;
        t.add(param::freqRatio(k), numbered("Freq Ratio", n), g, 0, 18, 1, kLin, None, 0, "SMA",
              frequencyRatioLabels());
        t.add(param::level(k), numbered("Level", n), g, 0, 100, kLevelDefaults[k], kLin, Percent, 0,
              "MNA");
        t.add(param::warp(k), numbered("Warp", n), g, -100, 100, 0, kLin, Percent, 0, "MNA");
        t.addChoice(param::freqMode(k), numbered("Freq Mode", n), g, kFreqModeRatio, "SA",
                    labelsOf(kFreqModeNames));
        t.add(param::freqFree(k), numbered("Freq Free", n), g, 0.5, 18, 1, kExp, None, 3, "MNA");
        t.add(param::freqFixed(k), numbered("Freq Fixed", n), g, 8, 35000, 440, kExp, Hertz, 0,
              "MNA");
        t.add(param::pitch(k), numbered("Pitch", n), g, -24, 24, 0, kLin, Semitones, 2, "MNA");
    }
}

void addOscillatorSection(TableBuilder& t) {
    const char* g = "Oscillator";
    t.addChoice(param::kAlgorithm, "Algorithm", g, 0, "SA", algorithmLabels());
    t.add(param::kXmod, "Xmod", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kRegen, "Regen", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kSpread, "Spread", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kTune, "Tune", g, -100, 100, 0, kLin, Cents, 0, "A");
    t.add(param::kDetune, "Detune", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.addChoice(param::kRange, "Range", g, 2, "SA", {"32'", "16'", "8'", "4'", "2'"});
    t.addChoice(param::kFoldMode, "Fold Mode", g, dsp::kFoldSymmetric, "SA",
                labelsOf(dsp::kFoldModeNames));
    t.add(param::kFold, "Fold", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kSubLevel, "Sub Level", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kSubWarp, "Sub Warp", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.addChoice(param::kSubType, "Sub Type", g, 0, "SA",
                {"-1 Octave", "-2 Octave", "-2 Oct Pulse"});
    t.add(param::kNoiseLevel, "Noise Level", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kNoiseWidth, "Noise Width", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kNoiseColor, "Noise Color", g, 0, 100, 50, kLin, Percent, 0, "MA");
    t.addChoice(param::kNoiseType, "Noise Type", g, 0, "SA",
                {"White", "Pink", "Velvet", "Digital", "Crackle", "Metal"});
}

void addOutputFilterAndSettings(TableBuilder& t) {
    const char* g = "Global";
    const char* f = "Filter";
    t.add(param::kMaster, "Master", g, 0, 100, 80, kLin, Percent, 0, "A");
    t.addChoice(param::kOutputStage, "Output Stage", g, 0, "SA", {"VCA", "LPG Gate", "LPG Both"});
    t.add(param::kVelocity, "Velocity", g, 0, 100, 100, kLin, Percent, 0, "A");
    t.add(param::kLpgResponse, "LPG Response", g, -100, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kPreFxLevel, "Pre-FX Level", g, 0, 100, 100, kLin, Percent, 0, "MA");
    t.addChoice(param::kFilterType, "Filter Type", f, 0, "SA",
                {"Off", "SVF LP", "SVF HP", "SVF BP", "Ladder LP", "Ladder BP", "Ladder HP",
                 "Diode LP", "SK LP", "SK HP", "K35 LP", "K35 HP"});
    t.add(param::kFilterFreq, "Freq", f, 20, 20000, 20000, kExp, Hertz, 0, "MA");
    t.add(param::kFilterQ, "Q", f, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kFilterDrive, "Drive", f, 0, 100, 0, kLin, Percent, 0, "MA");
    t.addChoice(param::kVoiceMode, "Voice Mode", g, 0, "SA", {"Poly", "Mono", "Retrig"});
    t.add(param::kPortamento, "Portamento", g, 0, 2000, 0, power(2), Milliseconds, 0, "MA");
    t.addChoice(param::kMpe, "MPE", g, 0, "SAG", kOffOn);
    t.addChoice(param::kMtsEsp, "MTS-ESP", g, 1, "SG", kOffOn);
    t.addChoice(param::kRetune, "Retune", g, 1, "SG", {"Note-on", "Continuous"});
    t.addChoice(param::kPitchBendOverride, "Pitch Bend Override", g, 0, "SG", kOffOn);
    t.add(param::kPitchBendRange, "Pitch Bend Range", g, 0, 48, 24, kLin, Semitones, 0, "SG");
    t.addChoice(param::kAftertouchSmoothing, "Aftertouch Smoothing", g, 0, "SG", kOffOn);
    t.add(param::kAftertouchAttack, "Aftertouch Attack", g, 0, 1000, 0, power(2), Milliseconds, 0,
          "G");
    t.add(param::kAftertouchDecay, "Aftertouch Decay", g, 0, 1000, 0, power(2), Milliseconds, 0,
          "G");
    t.addChoice(param::kOutputLimiter, "Output Limiter", g, 1, "SG", kOffOn);
    t.addChoice(param::kOversampling, "Oversampling", g, 0, "SG", {"1x", "2x", "4x", "8x"});
}

void addEnvelopes(TableBuilder& t) {
    static const char* kGroups[2] = {"Envelope 1", "Envelope 2"};
    for (int k = 0; k < 2; ++k) {
        const int n = k + 1;
        const auto id = [k](param::ParamId first) { return param::envelopeParam(k, first); };
        const char* g = kGroups[k];
        t.add(id(param::kEgAttack1), numbered("EG Attack", n), g, 0.1, 10000, 5, kExp, Milliseconds,
              1, "MA");
        t.add(id(param::kEgDecay1), numbered("EG Decay", n), g, 1, 20000, 200, kExp, Milliseconds,
              1, "MA");
        t.add(id(param::kEgRelease1), numbered("EG Release", n), g, 1, 20000, 200, kExp,
              Milliseconds, 1, "MA");
        t.add(id(param::kEgSustain1), numbered("EG Sustain", n), g, 0, 100, 80, kLin, Percent, 0,
              "MA");
        t.add(id(param::kEgLevel1), numbered("EG Level", n), g, 0, 100, 100, kLin, Percent, 0,
              "MA");
        t.add(id(param::kEgFallCurve1), numbered("EG Fall Curve", n), g, -100, 100, 0, kLin,
              Percent, 0, "MA");
        t.add(id(param::kEgAtkCurve1), numbered("EG Atk Curve", n), g, -100, 100, 0, kLin, Percent,
              0, "MA");
    }
}

void addFunctionGenerators(TableBuilder& t) {
    // The single-precision 0.5 the generator's range was first stored as.
    constexpr double kMinTime = 0.5000000237487257;
    static const char* kGroups[2] = {"Function 1", "Function 2"};
    for (int k = 0; k < 2; ++k) {
        const int n = k + 1;
        const auto id = [k](param::ParamId first) { return param::functionParam(k, first); };
        const char* g = kGroups[k];
        t.add(id(param::kFnRise1), numbered("FN Rise", n), g, kMinTime, 30000, 100, kExp,
              Milliseconds, 1, "MA");
        t.add(id(param::kFnFall1), numbered("FN Fall", n), g, kMinTime, 30000, 400, kExp,
              Milliseconds, 1, "MA");
        t.add(id(param::kFnResponse1), numbered("FN Response", n), g, -100, 100, 0, kLin, Percent,
              0, "MA");
        t.addChoice(id(param::kFnCycle1), numbered("FN Cycle", n), g, 0, "SMA", kOffOn, 2);
        t.addChoice(id(param::kFnMode1), numbered("FN Mode", n), g, k, "SA", kTrigFree, 2);
        t.add(id(param::kFnLevel1), numbered("FN Level", n), g, 0, 100, 100, kLin, Percent, 0,
              "MA");
        t.add(id(param::kFnIn1), numbered("FN In", n), g, 0, 1, 0, kLin, None, 2, "MH");
        t.add(id(param::kFnBoth1), numbered("FN Both", n), g, 0, 1, 0, kLin, None, 2, "MH");
        t.add(id(param::kFnTrig1), numbered("FN Trig", n), g, 0, 1, 0, kLin, None, 2, "MH");
    }
}

void addSequencer(TableBuilder& t) {
    const char* g = "Sequencer";
    t.add(param::kSqRate, "SQ Rate", g, 0.05000000074505806, 50, 4, kExp, Hertz, 0, "MA");
    t.addChoice(param::kSqSync, "SQ Sync", g, 0, "SA", kOffOn, 2);
    t.addChoice(param::kSqDivision, "SQ Division", g, eighthDivisionIndex(), "SA",
                tempoDivisionLabels(), 2);
    t.add(param::kSqLength, "SQ Length", g, 1, 16, 16, kLin, None, 2, "SA");
    t.addChoice(param::kSqDirection, "SQ Direction", g, 0, "SA", {"Fwd", "Rev", "Pend", "Rand"}, 2);
    t.add(param::kSqGate, "SQ Gate", g, 1.9999999552965164, 100, 50, kLin, Percent, 0, "MA");
    t.add(param::kSqSlew, "SQ Slew", g, 0, 1000, 2.0000000949949026, power(3), Milliseconds, 1,
          "MA");
    t.add(param::kSqLevel, "SQ Level", g, 0, 100, 100, kLin, Percent, 0, "MA");
    t.addChoice(param::kSqMode, "SQ Mode", g, 0, "SA", kTrigFree, 2);
    t.add(param::kSqClock, "SQ Clock", g, 0, 1, 0, kLin, None, 2, "MH");
    t.add(param::kSqReset, "SQ Reset", g, 0, 1, 0, kLin, None, 2, "MH");
    for (int n = 0; n < 16; ++n)
        t.add(param::sqStep(n), numbered("SQ Step", n + 1), g, -100, 100, 0, kLin, Percent, 0,
              "MA");
    for (int n = 0; n < 16; ++n)
        t.addChoice(param::sqGate(n), numbered("SQ Gate", n + 1), g, 1, "SA", kOffOn, 2);
}

void addLfos(TableBuilder& t) {
    static const char* kGroups[2] = {"LFO 1", "LFO 2"};
    for (int k = 0; k < 2; ++k) {
        const int n = k + 1;
        const auto id = [k](param::ParamId first) { return param::lfoParam(k, first); };
        const char* g = kGroups[k];
        t.add(id(param::kLfoRate1), numbered("LFO Rate", n), g, 0.01, 50, 2, kExp, Hertz, 2, "MA");
        t.addChoice(id(param::kLfoSync1), numbered("LFO Sync", n), g, 0, "SA", kFreeSync, 2);
        t.addChoice(id(param::kLfoDivision1), numbered("LFO Division", n), g,
                    quarterDivisionIndex(), "SA", tempoDivisionLabels(), 2);
        t.add(id(param::kLfoShape1), numbered("LFO Shape", n), g, 0, 100, 25, kLin, Percent, 0,
              "MA");
        t.add(id(param::kLfoSkew1), numbered("LFO Skew", n), g, 0, 100, 50, kLin, Percent, 0, "MA");
        t.add(id(param::kLfoWarp1), numbered("LFO Warp", n), g, 0, 100, 50, kLin, Percent, 0, "MA");
        t.add(id(param::kLfoPhase1), numbered("LFO Phase", n), g, 0, 100, 0, kLin, Percent, 0,
              "MA");
        t.add(id(param::kLfoLevel1), numbered("LFO Level", n), g, 0, 100, 100, kLin, Percent, 0,
              "MA");
        t.add(id(param::kLfoDelay1), numbered("LFO Delay", n), g, 0, 5000, 0, kLin, Milliseconds, 0,
              "MA");
        t.addChoice(id(param::kLfoRetrigger1), numbered("LFO Retrigger", n), g, 0, "SA",
                    {"Free", "Note"}, 2);
    }
}

// Effect names are static texts so that they can serve as group pointers.
// The DSP library names two of them apart: "Evil Pressa" is ovsp_multiband_pressa_stereo,
// "Vortane" is ovsp_Swirlane.
const char* effectGroup(int e) {
    static constexpr const char* kNames[kEffectCount] = {"Evil Pressa", "Murkline", "Halvane",
                                                         "Meshtide",    "Grindel",  "Vortane"};
    return kNames[e];
}

void addEffectBypassAndMix(TableBuilder& t) {
    for (int e = 0; e < kEffectCount; ++e) {
        const char* g = effectGroup(e);
        t.addChoice(param::effectBypass(e), std::string(g) + " Bypass", g, 1, "SA", kOffOn);
        t.add(param::effectMix(e), std::string(g) + " Mix", g, 0, 100, 100, kLin, Percent, 0, "MA");
    }
}

void addCompressorAndDelay(TableBuilder& t) {
    const char* p = effectGroup(0);
    t.add(param::kPressaIn, "Pressa In", p, -12, 12, 0, kLin, Decibels, 1, "MA");
    t.add(param::kPressaDepth, "Pressa Depth", p, 0, 100, 50, kLin, Percent, 0, "MA");
    t.add(param::kPressaTime, "Pressa Time", p, 0, 100, 50, kLin, Percent, 0, "MA");
    t.add(param::kPressaDown, "Pressa Down", p, 0, 100, 100, kLin, Percent, 0, "MA");
    t.add(param::kPressaUp, "Pressa Up", p, 0, 100, 100, kLin, Percent, 0, "MA");
    t.add(param::kPressaLow, "Pressa Low", p, -12, 12, 0, kLin, Decibels, 1, "MA");
    t.add(param::kPressaMid, "Pressa Mid", p, -12, 12, 0, kLin, Decibels, 1, "MA");
    t.add(param::kPressaHigh, "Pressa High", p, -12, 12, 0, kLin, Decibels, 1, "MA");
    t.add(param::kPressaOut, "Pressa Out", p, -12, 12, 0, kLin, Decibels, 1, "MA");

    const char* m = effectGroup(1);
    const int quarter = quarterDivisionIndex();
    t.add(param::kMurlTimeL, "Murl Time L", m, 4, 1000, 500, kExp, Milliseconds, 1, "MA");
    t.add(param::kMurlTimeR, "Murl Time R", m, 4, 1000, 500, kExp, Milliseconds, 1, "MA");
    t.addChoice(param::kMurlSync, "Murl Sync", m, 0, "SA", kFreeSync);
    t.addChoice(param::kMurlDivisionL, "Murl Division L", m, quarter, "SA", tempoDivisionLabels());
    t.addChoice(param::kMurlDivisionR, "Murl Division R", m, quarter, "SA", tempoDivisionLabels());
    t.add(param::kMurlRegen, "Murl Regen", m, -30, 0, -6, kLin, Decibels, 1, "MA");
    t.add(param::kMurlLoCut, "Murl Lo Cut", m, 100, 1500, 100, kExp, Hertz, 0, "MA");
    t.add(param::kMurlHiCut, "Murl Hi Cut", m, 4000, 8000, 8000, kExp, Hertz, 0, "MA");
    t.add(param::kMurlSaturation, "Murl Saturation", m, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kMurlRate, "Murl Rate", m, 0.01, 5, 0.5, kExp, Hertz, 2, "MA");
    t.add(param::kMurlDepth, "Murl Depth", m, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kMurlWidth, "Murl Width", m, 0, 100, 100, kLin, Percent, 0, "MA");
    t.addChoice(param::kMurlLoop, "Murl Loop", m, 0, "SA", kOffOn);
}

void addReverbAndModulation(TableBuilder& t) {
    const char* h = effectGroup(2);
    t.addChoice(param::kVerbAlgorithm, "Verb Algorithm", h, 0, "SA",
                labelsOf(ovsp_halvane::kAlgorithmNames));
    t.add(param::kVerbPreDelay, "Verb Pre-Delay", h, 0, 200, 0, kLin, Milliseconds, 1, "MA");
    t.add(param::kVerbTime, "Verb Time", h, 0.1, 9.9, 5, kLin, Seconds, 1, "MA");
    t.add(param::kVerbSize, "Verb Size", h, 1, 99, 50, kLin, None, 1, "MA");
    t.addChoice(param::kVerbDiffusion, "Verb Diffusion", h, 0, "SA",
                labelsOf(ovsp_halvane::kStepNames));
    t.addChoice(param::kVerbRolloff, "Verb Rolloff", h, 0, "SA",
                labelsOf(ovsp_halvane::kStepNames));
    t.addChoice(param::kVerbLowContour, "Verb Low Contour", h, 1, "SA",
                labelsOf(ovsp_halvane::kLowContourNames));
    t.addChoice(param::kVerbHighContour, "Verb High Contour", h, 2, "SA",
                labelsOf(ovsp_halvane::kHighContourNames));

    const char* m = effectGroup(3);
    t.addChoice(param::kMesqMode, "Mesq Mode", m, 0, "SA", labelsOf(ovsp_meshtide::kModeNames));
    t.add(param::kFlangeDepth, "Flange Depth", m, 0, 100, 50, kLin, Percent, 0, "MA");
    t.add(param::kFlangeRate, "Flange Rate", m, 0.02, 10, 0.067, kExp, Hertz, 2, "MA");
    t.add(param::kFlangeManual, "Flange Manual", m, -5, 5, 0, kLin, Milliseconds, 1, "MA");
    t.add(param::kFlangeOffset, "Flange Offset", m, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kFlangeRegen, "Flange Regen", m, -60, -6.1, -28, kLin, Decibels, 1, "MA");
    t.addChoice(param::kFlangeInvert, "Flange Invert", m, 0, "SA", kOffOn);
    t.add(param::kChorusDepth, "Chorus Depth", m, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kChorusRate, "Chorus Rate", m, 0.05, 0.5, 0.25, kExp, Hertz, 2, "MA");
    t.add(param::kChorusTime, "Chorus Time", m, 10, 40, 20, kLin, Milliseconds, 1, "MA");
    t.add(param::kChorusRegen, "Chorus Regen", m, -60, -3, -60, kLin, Decibels, 1, "MA");
    t.addChoice(param::kChorusMode, "Chorus Mode", m, 0, "SA", {"Fluid", "Ensemble"});
    t.add(param::kVaporDepth, "Vapor Depth", m, 0, 100, 10, kLin, Percent, 0, "MA");
    t.add(param::kVaporRate, "Vapor Rate", m, 0.01, 5, 0.079, kExp, Hertz, 2, "MA");
    t.add(param::kVaporTime, "Vapor Time", m, 0, 100, 50, kLin, Percent, 0, "MA");
    t.add(param::kVaporDiffusion, "Vapor Diffusion", m, 0, 100, 50, kLin, Percent, 0, "MA");
    t.addChoice(param::kVaporLoCut, "Vapor Lo Cut", m, 0, "SA", kOffOn);
    t.add(param::kShiftDepth, "Shift Depth", m, 0, 100, 10, kLin, Percent, 0, "MA");
    t.add(param::kShiftRate, "Shift Rate", m, 0.01, 1, 0.1, kExp, Hertz, 2, "MA");
    t.add(param::kShiftAmount, "Shift Amount", m, -100, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kShiftRegen, "Shift Regen", m, 0, 100, 50, kLin, Percent, 0, "MA");
    t.addChoice(param::kShiftStereo, "Shift Stereo", m, 0, "SA", {"Up", "Bi-Dir"});
}

void addDistortionAndPhaser(TableBuilder& t) {
    const char* g = effectGroup(4);
    Labels modes;
    for (const ovsp_grindel::AlgorithmLabels& algorithm : ovsp_grindel::kAlgorithmLabels)
        modes.push_back(titleCase(algorithm.name));
    t.addChoice(param::kGrelAlgorithm, "Grel Algorithm", g, 0, "SA", std::move(modes));
    t.add(param::kGrelKnob1, "Grel Knob 1", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kGrelKnob2, "Grel Knob 2", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kGrelKnob3, "Grel Knob 3", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(param::kGrelIn, "Grel In", g, -24, 24, 0, kLin, Decibels, 1, "MA");
    t.add(param::kGrelOut, "Grel Out", g, -24, 24, 0, kLin, Decibels, 1, "MA");

    const char* v = effectGroup(5);
    t.add(param::kVrGen1Rate, "VR Gen 1 Rate", v, 1, 10, 1.63, kLin, None, 2, "MA");
    t.addChoice(param::kVrGen1Shape, "VR Gen 1 Shape", v, 1, "SA",
                labelsOf(ovsp_swirlane::kShapeNames));
    t.add(param::kVrGen2Rate, "VR Gen 2 Rate", v, 1, 10, 2.65, kLin, None, 2, "MA");
    t.addChoice(param::kVrGen2Shape, "VR Gen 2 Shape", v, 1, "SA",
                labelsOf(ovsp_swirlane::kShapeNames));
    t.addChoice(param::kVrAActive, "VR A Active", v, 1, "SA", kOffOn);
    t.addChoice(param::kVrAStages, "VR A Stages", v, 1, "SA", labelsOf(ovsp_swirlane::kStageNames));
    t.add(param::kVrADepth, "VR A Depth", v, 1, 10, 10, kLin, None, 2, "MA");
    t.add(param::kVrARegen, "VR A Regen", v, 0, 10, 7.08, kLin, None, 2, "MA");
    t.addChoice(param::kVrBActive, "VR B Active", v, 1, "SA", kOffOn);
    t.addChoice(param::kVrBStages, "VR B Stages", v, 0, "SA", labelsOf(ovsp_swirlane::kStageNames));
    t.addChoice(param::kVrBInput, "VR B Input", v, ovsp_swirlane::kInB, "SA",
                labelsOf(ovsp_swirlane::kInputNames));
    t.add(param::kVrBDepth, "VR B Depth", v, 1, 10, 8.34, kLin, None, 2, "MA");
    t.add(param::kVrBRegen, "VR B Regen", v, 0, 10, 7.64, kLin, None, 2, "MA");
    t.addChoice(param::kVrBSweep, "VR B Sweep", v, 1, "SA",
                labelsOf(ovsp_swirlane::kSweepSourceNames));
    t.addChoice(param::kVrBDirection, "VR B Direction", v, 1, "SA",
                labelsOf(ovsp_swirlane::kDirectionNames));
}

void addMidiAndMacros(TableBuilder& t) {
    static constexpr int kCcDefaults[5] = {74, 16, 17, 18, 19};
    for (int n = 0; n < 5; ++n)
        t.add(param::ccNumber(n), numbered("CC Number", n + 1), "MIDI", 0, 127, kCcDefaults[n],
              kLin, None, 0, "SG");
    for (int n = 0; n < 4; ++n)
        t.add(param::macro(n), numbered("Macro", n + 1), "Macros", 0, 100, 0, kLin, Percent, 0,
              "A");
}

} // namespace

std::vector<ParameterDescriptor> buildParameterDescriptors() {
    TableBuilder t;
    addOperators(t);
    addOscillatorSection(t);
    addOutputFilterAndSettings(t);
    addEnvelopes(t);
    addFunctionGenerators(t);
    addSequencer(t);
    addLfos(t);
    addEffectBypassAndMix(t);
    addCompressorAndDelay(t);
    addReverbAndModulation(t);
    addDistortionAndPhaser(t);
    addMidiAndMacros(t);
    return t.take();
}

const std::vector<ParameterDescriptor>& parameterDescriptors() {
    static const std::vector<ParameterDescriptor> table = buildParameterDescriptors();
    return table;
}

const std::vector<double>& frequencyRatios() {
    static const std::vector<double> ratios(kFrequencyRatios.begin(), kFrequencyRatios.end());
    return ratios;
}

const std::vector<std::string>& algorithmLabels() {
    static const std::vector<std::string> labels{"1", "2", "3", "4",  "5",     "6",
                                                 "7", "8", "9", "10", "Custom"};
    return labels;
}

std::string effectName(int index) {
    return index >= 0 && index < kEffectCount ? effectGroup(index) : "";
}

std::string titleCase(const std::string& text) {
    std::string out = text;
    bool wordStart = true;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = c == ' ';
    }
    return out;
}

} // namespace zorvalinth
