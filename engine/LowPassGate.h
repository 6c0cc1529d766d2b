#pragma once

namespace zorvalinth::dsp {

// Settings of a simulated vactrol low-pass gate. Times in seconds, resistance in ohms.
struct LpgConfig {
    static constexpr int kBoth = 0; // level and brightness close together (5 megohm)
    static constexpr int kGate = 2; // mostly a level gate (5 kilohm)

    int type = kBoth;
    double makeupDb = 4.5;
    double attack = 0.012;
    double decayFast = 0.03;
    double decaySlow = 0.15;
    double mix = 0.5;    // weight of the fast state
    double memory = 0.5; // how much a lit cell slows its own decay
    double darkResistance = 1e7;
    int updateInterval = 16; // samples between vactrol updates
    double response = 1.0;   // time scale
};

// The light-dependent resistor: conductances in siemens, updated once per interval and ramped
// linearly in between.
struct VactrolModel {
    double attack = 0.012;
    double decayFast = 0.03;
    double decaySlow = 0.15;
    double mix = 0.5;
    double memory = 0.5;
    double darkResistance = 1e7;
    int updateInterval = 16;
    double response = 1.0;
    double sampleRate = 48000.0;
    double logScale = 1.2055;
    double gMin = 1e-7;
    double gMax = 0.001;
    double gRangeInv = 1000.0;
    double blockTime = 16.0 / 48000.0;
    double invInterval = 1.0 / 16.0;
    double cvCoef = 1.0;
    double attackCoef = 0.0;
    double gainCoef = 0.0; // per-update lag of the makeup gain (10 ms)
    double gFast = 1e-7;
    double gSlow = 1e-7;
    double gOut = 1e-7;
    double slope = 0.0;
    double cvState = 0.0;
};

// An RC circuit driven through the vactrol's conductance, solved by trapezoidal integration.
struct LpgCircuit {
    double gR = 1.0 / 5e6;
    double rOff = 999999999.9999999;
    double invC = 1.0 / 220e-12;
    double R = 5e6;
    double C = 220e-12;
    bool isGate = false;
    double gain = 1.0;
    double s1 = 0.0;
    double s2 = 0.0;

    void setType(int type) noexcept;
};

// One channel of the low-pass gate. Audio thread, per oversampled sample.
class LowPassGate {
public:
    void prepare(double rate) noexcept;
    void reset() noexcept;
    // New settings (clamped and written back); a change of type crossfades the circuits in 5 ms.
    void configure(const LpgConfig& config) noexcept;
    void updateVactrol(double cv) noexcept;
    double processCircuit(LpgCircuit& circuit, double input, double conductance) noexcept;
    // n samples of this gate with its own vactrol.
    void processBlock(const float* input, const float* cv, float* output, int n) noexcept;

    // The per-sample control part: vactrol update when due, conductance ramp, gain smoothing.
    // Returns the conductance for this sample; updateDue() tells whether an update ran.
    double vactrolStep(double cv) noexcept;
    // Follows the makeup gain by one update (the right gate follows the left one's updates).
    void smoothGain() noexcept;
    // The circuit (and any crossfade) for one sample at the given conductance.
    double filterSample(double input, double conductance) noexcept;

    [[nodiscard]] bool updateDue() const noexcept { return updateDue_; }
    [[nodiscard]] double conductance() const noexcept { return vactrol_.gOut; }
    [[nodiscard]] const LpgConfig& config() const noexcept { return config_; }

private:
    void deriveVactrol() noexcept;

    LpgConfig config_;
    VactrolModel vactrol_;
    int updateCounter_ = 0;
    bool updateDue_ = false;
    LpgCircuit circuit_;
    LpgCircuit previousCircuit_;
    double sampleRate_ = 48000.0;
    double halfPeriod_ = 0.5 / 48000.0;
    double gainSmoothed_ = 1.6788040181225603;
    double makeupGain_ = 1.6788040181225603; // 10^(4.5/20)
    bool crossfading_ = false;
    double crossfadePosition_ = 0.0;
    double crossfadeStep_ = 1.0 / 240.0;
    int crossfadeLength_ = 240;
};

// Steady-state gain of the gate divider for a constant control voltage 0..10.
[[nodiscard]] double lpgStaticGain(double cv, double darkResistance) noexcept;

} // namespace zorvalinth::dsp
