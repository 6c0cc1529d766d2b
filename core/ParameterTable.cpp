#include "core/ParameterTable.h"

#include "core/TempoDivisions.h"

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
const Labels kLowMedHigh{"Low", "Med", "High"};
const Labels kSquareSine{"Square", "Sine"};

// The distortion processor's mode names; the table shows them in title case.
constexpr std::array<const char*, 14> kGrindelModes{
    "THRU",    "FUZZ",    "SATURATE", "DISTORT", "CLIP",    "WARP",      "DEGRADE",
    "RINGMOD", "X NOISE", "OCTAVER",  "WAVY",    "RECTIFY", "TUBE CLIP", "NERD RAGE"};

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
    static constexpr double kLevelDefaults[4] = {100, 0, 0, 80};
    const char* g = "Oscillator";
    for (int k = 0; k < 4; ++k) {
        const int base = 2000 + 16 * k;
        const int n = k + 1;
        t.add(base + 0, numbered("Freq Ratio", n), g, 0, 18, 1, kLin, None, 0, "SMA",
              frequencyRatioLabels());
        t.add(base + 1, numbered("Level", n), g, 0, 100, kLevelDefaults[k], kLin, Percent, 0,
              "MNA");
        t.add(base + 2, numbered("Warp", n), g, -100, 100, 0, kLin, Percent, 0, "MNA");
        t.addChoice(base + 3, numbered("Freq Mode", n), g, 0, "SA", {"Ratio", "Free", "Fixed"});
        t.add(base + 4, numbered("Freq Free", n), g, 0.5, 18, 1, kExp, None, 3, "MNA");
        t.add(base + 5, numbered("Freq Fixed", n), g, 8, 35000, 440, kExp, Hertz, 0, "MNA");
        t.add(base + 7, numbered("Pitch", n), g, -24, 24, 0, kLin, Semitones, 2, "MNA");
    }
}

void addOscillatorSection(TableBuilder& t) {
    const char* g = "Oscillator";
    t.addChoice(2128, "Algorithm", g, 0, "SA", algorithmLabels());
    t.add(2129, "Xmod", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(2152, "Regen", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(2153, "Spread", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(2130, "Tune", g, -100, 100, 0, kLin, Cents, 0, "A");
    t.add(2131, "Detune", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.addChoice(2132, "Range", g, 2, "SA", {"32'", "16'", "8'", "4'", "2'"});
    t.addChoice(2133, "Fold Mode", g, 0, "SA", {"Symmetric", "Asymmetric", "Soft Clip"});
    t.add(2134, "Fold", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(2145, "Sub Level", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(2150, "Sub Warp", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.addChoice(2146, "Sub Type", g, 0, "SA", {"-1 Octave", "-2 Octave", "-2 Oct Pulse"});
    t.add(2147, "Noise Level", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(2151, "Noise Width", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(2148, "Noise Color", g, 0, 100, 50, kLin, Percent, 0, "MA");
    t.addChoice(2149, "Noise Type", g, 0, "SA",
                {"White", "Pink", "Velvet", "Digital", "Crackle", "Metal"});
}

void addOutputFilterAndSettings(TableBuilder& t) {
    const char* g = "Global";
    const char* f = "Filter";
    t.add(1000, "Master", g, 0, 100, 80, kLin, Percent, 0, "A");
    t.addChoice(3000, "Output Stage", g, 0, "SA", {"VCA", "LPG Gate", "LPG Both"});
    t.add(3005, "Velocity", g, 0, 100, 100, kLin, Percent, 0, "A");
    t.add(3006, "LPG Response", g, -100, 100, 0, kLin, Percent, 0, "MA");
    t.add(3007, "Pre-FX Level", g, 0, 100, 100, kLin, Percent, 0, "MA");
    t.addChoice(3001, "Filter Type", f, 0, "SA",
                {"Off", "SVF LP", "SVF HP", "SVF BP", "Ladder LP", "Ladder BP", "Ladder HP",
                 "Diode LP", "SK LP", "SK HP", "K35 LP", "K35 HP"});
    t.add(3002, "Freq", f, 20, 20000, 20000, kExp, Hertz, 0, "MA");
    t.add(3003, "Q", f, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(3004, "Drive", f, 0, 100, 0, kLin, Percent, 0, "MA");
    t.addChoice(1002, "Voice Mode", g, 0, "SA", {"Poly", "Mono", "Retrig"});
    t.add(1003, "Portamento", g, 0, 2000, 0, power(2), Milliseconds, 0, "MA");
    t.addChoice(1005, "MPE", g, 0, "SAG", kOffOn);
    t.addChoice(1006, "MTS-ESP", g, 1, "SG", kOffOn);
    t.addChoice(1007, "Retune", g, 1, "SG", {"Note-on", "Continuous"});
    t.addChoice(1008, "Pitch Bend Override", g, 0, "SG", kOffOn);
    t.add(1009, "Pitch Bend Range", g, 0, 48, 24, kLin, Semitones, 0, "SG");
    t.addChoice(1010, "Aftertouch Smoothing", g, 0, "SG", kOffOn);
    t.add(1011, "Aftertouch Attack", g, 0, 1000, 0, power(2), Milliseconds, 0, "G");
    t.add(1012, "Aftertouch Decay", g, 0, 1000, 0, power(2), Milliseconds, 0, "G");
    t.addChoice(1013, "Output Limiter", g, 1, "SG", kOffOn);
    t.addChoice(1001, "Oversampling", g, 0, "SG", {"1x", "2x", "4x", "8x"});
}

void addEnvelopes(TableBuilder& t) {
    static const char* kGroups[2] = {"Envelope 1", "Envelope 2"};
    for (int k = 0; k < 2; ++k) {
        const int base = 4000 + 16 * k;
        const int n = k + 1;
        const char* g = kGroups[k];
        t.add(base + 0, numbered("EG Attack", n), g, 0.1, 10000, 5, kExp, Milliseconds, 1, "MA");
        t.add(base + 1, numbered("EG Decay", n), g, 1, 20000, 200, kExp, Milliseconds, 1, "MA");
        t.add(base + 3, numbered("EG Release", n), g, 1, 20000, 200, kExp, Milliseconds, 1, "MA");
        t.add(base + 2, numbered("EG Sustain", n), g, 0, 100, 80, kLin, Percent, 0, "MA");
        t.add(base + 4, numbered("EG Level", n), g, 0, 100, 100, kLin, Percent, 0, "MA");
        t.add(base + 5, numbered("EG Fall Curve", n), g, -100, 100, 0, kLin, Percent, 0, "MA");
        t.add(base + 6, numbered("EG Atk Curve", n), g, -100, 100, 0, kLin, Percent, 0, "MA");
    }
}

void addFunctionGenerators(TableBuilder& t) {
    // The single-precision 0.5 the generator's range was first stored as.
    constexpr double kMinTime = 0.5000000237487257;
    static const char* kGroups[2] = {"Function 1", "Function 2"};
    for (int k = 0; k < 2; ++k) {
        const int base = 9000 + 16 * k;
        const int n = k + 1;
        const char* g = kGroups[k];
        t.add(base + 0, numbered("FN Rise", n), g, kMinTime, 30000, 100, kExp, Milliseconds, 1,
              "MA");
        t.add(base + 1, numbered("FN Fall", n), g, kMinTime, 30000, 400, kExp, Milliseconds, 1,
              "MA");
        t.add(base + 2, numbered("FN Response", n), g, -100, 100, 0, kLin, Percent, 0, "MA");
        t.addChoice(base + 3, numbered("FN Cycle", n), g, 0, "SMA", kOffOn, 2);
        t.addChoice(base + 4, numbered("FN Mode", n), g, k, "SA", kTrigFree, 2);
        t.add(base + 5, numbered("FN Level", n), g, 0, 100, 100, kLin, Percent, 0, "MA");
        t.add(base + 8, numbered("FN In", n), g, 0, 1, 0, kLin, None, 2, "MH");
        t.add(base + 9, numbered("FN Both", n), g, 0, 1, 0, kLin, None, 2, "MH");
        t.add(base + 10, numbered("FN Trig", n), g, 0, 1, 0, kLin, None, 2, "MH");
    }
}

void addSequencer(TableBuilder& t) {
    const char* g = "Sequencer";
    t.add(10000, "SQ Rate", g, 0.05000000074505806, 50, 4, kExp, Hertz, 0, "MA");
    t.addChoice(10001, "SQ Sync", g, 0, "SA", kOffOn, 2);
    t.addChoice(10002, "SQ Division", g, eighthDivisionIndex(), "SA", tempoDivisionLabels(), 2);
    t.add(10003, "SQ Length", g, 1, 16, 16, kLin, None, 2, "SA");
    t.addChoice(10004, "SQ Direction", g, 0, "SA", {"Fwd", "Rev", "Pend", "Rand"}, 2);
    t.add(10005, "SQ Gate", g, 1.9999999552965164, 100, 50, kLin, Percent, 0, "MA");
    t.add(10006, "SQ Slew", g, 0, 1000, 2.0000000949949026, power(3), Milliseconds, 1, "MA");
    t.add(10007, "SQ Level", g, 0, 100, 100, kLin, Percent, 0, "MA");
    t.addChoice(10008, "SQ Mode", g, 0, "SA", kTrigFree, 2);
    t.add(10014, "SQ Clock", g, 0, 1, 0, kLin, None, 2, "MH");
    t.add(10015, "SQ Reset", g, 0, 1, 0, kLin, None, 2, "MH");
    for (int n = 0; n < 16; ++n)
        t.add(10032 + n, numbered("SQ Step", n + 1), g, -100, 100, 0, kLin, Percent, 0, "MA");
    for (int n = 0; n < 16; ++n)
        t.addChoice(10064 + n, numbered("SQ Gate", n + 1), g, 1, "SA", kOffOn, 2);
}

void addLfos(TableBuilder& t) {
    static const char* kGroups[2] = {"LFO 1", "LFO 2"};
    for (int k = 0; k < 2; ++k) {
        const int base = 7000 + 16 * k;
        const int n = k + 1;
        const char* g = kGroups[k];
        t.add(base + 0, numbered("LFO Rate", n), g, 0.01, 50, 2, kExp, Hertz, 2, "MA");
        t.addChoice(base + 1, numbered("LFO Sync", n), g, 0, "SA", kFreeSync, 2);
        t.addChoice(base + 2, numbered("LFO Division", n), g, quarterDivisionIndex(), "SA",
                    tempoDivisionLabels(), 2);
        t.add(base + 3, numbered("LFO Shape", n), g, 0, 100, 25, kLin, Percent, 0, "MA");
        t.add(base + 4, numbered("LFO Skew", n), g, 0, 100, 50, kLin, Percent, 0, "MA");
        t.add(base + 5, numbered("LFO Warp", n), g, 0, 100, 50, kLin, Percent, 0, "MA");
        t.add(base + 6, numbered("LFO Phase", n), g, 0, 100, 0, kLin, Percent, 0, "MA");
        t.add(base + 8, numbered("LFO Level", n), g, 0, 100, 100, kLin, Percent, 0, "MA");
        t.add(base + 9, numbered("LFO Delay", n), g, 0, 5000, 0, kLin, Milliseconds, 0, "MA");
        t.addChoice(base + 7, numbered("LFO Retrigger", n), g, 0, "SA", {"Free", "Note"}, 2);
    }
}

// Effect names are static texts so that they can serve as group pointers.
const char* effectGroup(int e) {
    static constexpr const char* kNames[kEffectCount] = {"Evil Pressa", "Murkline", "Halvane",
                                                         "Meshtide",    "Grindel",  "Vortane"};
    return kNames[e];
}

void addEffectBypassAndMix(TableBuilder& t) {
    for (int e = 0; e < kEffectCount; ++e) {
        const char* g = effectGroup(e);
        t.addChoice(5000 + 32 * e, std::string(g) + " Bypass", g, 1, "SA", kOffOn);
        t.add(5001 + 32 * e, std::string(g) + " Mix", g, 0, 100, 100, kLin, Percent, 0, "MA");
    }
}

void addCompressorAndDelay(TableBuilder& t) {
    const char* p = effectGroup(0);
    t.add(5002, "Pressa In", p, -12, 12, 0, kLin, Decibels, 1, "MA");
    t.add(5003, "Pressa Depth", p, 0, 100, 50, kLin, Percent, 0, "MA");
    t.add(5004, "Pressa Time", p, 0, 100, 50, kLin, Percent, 0, "MA");
    t.add(5005, "Pressa Down", p, 0, 100, 100, kLin, Percent, 0, "MA");
    t.add(5006, "Pressa Up", p, 0, 100, 100, kLin, Percent, 0, "MA");
    t.add(5007, "Pressa Low", p, -12, 12, 0, kLin, Decibels, 1, "MA");
    t.add(5008, "Pressa Mid", p, -12, 12, 0, kLin, Decibels, 1, "MA");
    t.add(5009, "Pressa High", p, -12, 12, 0, kLin, Decibels, 1, "MA");
    t.add(5010, "Pressa Out", p, -12, 12, 0, kLin, Decibels, 1, "MA");

    const char* m = effectGroup(1);
    const int quarter = quarterDivisionIndex();
    t.add(5034, "Murl Time L", m, 4, 1000, 500, kExp, Milliseconds, 1, "MA");
    t.add(5035, "Murl Time R", m, 4, 1000, 500, kExp, Milliseconds, 1, "MA");
    t.addChoice(5036, "Murl Sync", m, 0, "SA", kFreeSync);
    t.addChoice(5037, "Murl Division L", m, quarter, "SA", tempoDivisionLabels());
    t.addChoice(5038, "Murl Division R", m, quarter, "SA", tempoDivisionLabels());
    t.add(5040, "Murl Regen", m, -30, 0, -6, kLin, Decibels, 1, "MA");
    t.add(5041, "Murl Lo Cut", m, 100, 1500, 100, kExp, Hertz, 0, "MA");
    t.add(5042, "Murl Hi Cut", m, 4000, 8000, 8000, kExp, Hertz, 0, "MA");
    t.add(5043, "Murl Saturation", m, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(5044, "Murl Rate", m, 0.01, 5, 0.5, kExp, Hertz, 2, "MA");
    t.add(5045, "Murl Depth", m, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(5047, "Murl Width", m, 0, 100, 100, kLin, Percent, 0, "MA");
    t.addChoice(5048, "Murl Loop", m, 0, "SA", kOffOn);
}

void addReverbAndModulation(TableBuilder& t) {
    const char* h = effectGroup(2);
    t.addChoice(5066, "Verb Algorithm", h, 0, "SA", {"Plate", "Ambience", "Hall"});
    t.add(5067, "Verb Pre-Delay", h, 0, 200, 0, kLin, Milliseconds, 1, "MA");
    t.add(5068, "Verb Time", h, 0.1, 9.9, 5, kLin, Seconds, 1, "MA");
    t.add(5069, "Verb Size", h, 1, 99, 50, kLin, None, 1, "MA");
    t.addChoice(5070, "Verb Diffusion", h, 0, "SA", kLowMedHigh);
    t.addChoice(5071, "Verb Rolloff", h, 0, "SA", kLowMedHigh);
    t.addChoice(5072, "Verb Low Contour", h, 1, "SA", {"X.5", "X1", "X1.5"});
    t.addChoice(5073, "Verb High Contour", h, 2, "SA", {"X.25", "X.5", "X1"});

    const char* m = effectGroup(3);
    t.addChoice(5098, "Mesq Mode", m, 0, "SA", {"Flanger", "Chorus", "Diffusor", "Freq Shift"});
    t.add(5099, "Flange Depth", m, 0, 100, 50, kLin, Percent, 0, "MA");
    t.add(5100, "Flange Rate", m, 0.02, 10, 0.067, kExp, Hertz, 2, "MA");
    t.add(5101, "Flange Manual", m, -5, 5, 0, kLin, Milliseconds, 1, "MA");
    t.add(5102, "Flange Offset", m, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(5103, "Flange Regen", m, -60, -6.1, -28, kLin, Decibels, 1, "MA");
    t.addChoice(5104, "Flange Invert", m, 0, "SA", kOffOn);
    t.add(5105, "Chorus Depth", m, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(5106, "Chorus Rate", m, 0.05, 0.5, 0.25, kExp, Hertz, 2, "MA");
    t.add(5107, "Chorus Time", m, 10, 40, 20, kLin, Milliseconds, 1, "MA");
    t.add(5108, "Chorus Regen", m, -60, -3, -60, kLin, Decibels, 1, "MA");
    t.addChoice(5109, "Chorus Mode", m, 0, "SA", {"Fluid", "Ensemble"});
    t.add(5110, "Vapor Depth", m, 0, 100, 10, kLin, Percent, 0, "MA");
    t.add(5111, "Vapor Rate", m, 0.01, 5, 0.079, kExp, Hertz, 2, "MA");
    t.add(5112, "Vapor Time", m, 0, 100, 50, kLin, Percent, 0, "MA");
    t.add(5113, "Vapor Diffusion", m, 0, 100, 50, kLin, Percent, 0, "MA");
    t.addChoice(5114, "Vapor Lo Cut", m, 0, "SA", kOffOn);
    t.add(5115, "Shift Depth", m, 0, 100, 10, kLin, Percent, 0, "MA");
    t.add(5116, "Shift Rate", m, 0.01, 1, 0.1, kExp, Hertz, 2, "MA");
    t.add(5117, "Shift Amount", m, -100, 100, 0, kLin, Percent, 0, "MA");
    t.add(5118, "Shift Regen", m, 0, 100, 50, kLin, Percent, 0, "MA");
    t.addChoice(5119, "Shift Stereo", m, 0, "SA", {"Up", "Bi-Dir"});
}

void addDistortionAndPhaser(TableBuilder& t) {
    const char* g = effectGroup(4);
    Labels modes;
    for (const char* mode : kGrindelModes)
        modes.push_back(titleCase(mode));
    t.addChoice(5130, "Grel Algorithm", g, 0, "SA", std::move(modes));
    t.add(5131, "Grel Knob 1", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(5132, "Grel Knob 2", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(5133, "Grel Knob 3", g, 0, 100, 0, kLin, Percent, 0, "MA");
    t.add(5134, "Grel In", g, -24, 24, 0, kLin, Decibels, 1, "MA");
    t.add(5135, "Grel Out", g, -24, 24, 0, kLin, Decibels, 1, "MA");

    const char* v = effectGroup(5);
    t.add(5162, "VR Gen 1 Rate", v, 1, 10, 1.63, kLin, None, 2, "MA");
    t.addChoice(5164, "VR Gen 1 Shape", v, 1, "SA", kSquareSine);
    t.add(5165, "VR Gen 2 Rate", v, 1, 10, 2.65, kLin, None, 2, "MA");
    t.addChoice(5166, "VR Gen 2 Shape", v, 1, "SA", kSquareSine);
    t.addChoice(5167, "VR A Active", v, 1, "SA", kOffOn);
    t.addChoice(5168, "VR A Stages", v, 1, "SA", {"6", "12"});
    t.add(5169, "VR A Depth", v, 1, 10, 10, kLin, None, 2, "MA");
    t.add(5170, "VR A Regen", v, 0, 10, 7.08, kLin, None, 2, "MA");
    t.addChoice(5172, "VR B Active", v, 1, "SA", kOffOn);
    t.addChoice(5173, "VR B Stages", v, 0, "SA", {"6", "12"});
    t.addChoice(5174, "VR B Input", v, 2, "SA", {"In A", "Out A", "In B"});
    t.add(5175, "VR B Depth", v, 1, 10, 8.34, kLin, None, 2, "MA");
    t.add(5176, "VR B Regen", v, 0, 10, 7.64, kLin, None, 2, "MA");
    t.addChoice(5177, "VR B Sweep", v, 1, "SA", {"Gen 1", "Gen 2"});
    t.addChoice(5178, "VR B Direction", v, 1, "SA", {"Reverse", "Normal"});
}

void addMidiAndMacros(TableBuilder& t) {
    static constexpr int kCcDefaults[5] = {74, 16, 17, 18, 19};
    for (int n = 0; n < 5; ++n)
        t.add(8000 + n, numbered("CC Number", n + 1), "MIDI", 0, 127, kCcDefaults[n], kLin, None, 0,
              "SG");
    for (int n = 0; n < 4; ++n)
        t.add(6000 + n, numbered("Macro", n + 1), "Macros", 0, 100, 0, kLin, Percent, 0, "A");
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
    static const std::vector<double> ratios = [] {
        std::vector<double> r{0.5};
        for (int i = 1; i <= 18; ++i)
            r.push_back(i);
        return r;
    }();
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
