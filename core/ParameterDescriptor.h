#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvalinth {

// How a 0..1 position maps to the plain value.
enum Taper : int32_t { Linear = 0, Exponential = 1, Power = 2 };

// Display unit; the suffix is appended when a value is shown.
enum ParamUnit : int32_t {
    None = 0,
    Percent = 1,
    Decibels = 2,
    Hertz = 3,
    Seconds = 4,
    Milliseconds = 5,
    Semitones = 6,
    Cents = 7,
};

// " %", " dB", ... for units 1..7; empty for None and any other number.
[[nodiscard]] const char* unitSuffix(int unit) noexcept;

// One immutable parameter of the table. Three forms of a value: the plain value (stored, in the
// descriptor's units), the 0..1 position along the taper, and the host value (the plain value for
// linear and stepped parameters, the position for tapered continuous ones). The conversions are
// pure and audio-safe; formatValue and parseText allocate and belong to the main thread.
struct ParameterDescriptor {
    int32_t id = 0;
    std::string name;
    const char* group = "";
    double minValue = 0.0;
    double maxValue = 1.0;
    double defaultValue = 0.0;
    Taper taper = Linear;
    ParamUnit unit = None;
    int32_t decimals = 2;
    bool stepped = false;
    bool modulatable = true;
    bool perNoteModulatable = false;
    bool automatable = true;
    bool hidden = false;
    bool isGlobal = false;
    double skew = 1.0;
    std::vector<std::string> choices;

    // Limits to the range; NaN passes through unchanged.
    [[nodiscard]] double clamp(double value) const noexcept {
        if (value < minValue) return minValue;
        if (value > maxValue) return maxValue;
        return value;
    }
    [[nodiscard]] double toNormalized(double value) const noexcept;
    // Rounds (halves away from zero) when stepped.
    [[nodiscard]] double fromNormalized(double position) const noexcept;
    [[nodiscard]] double toHostValue(double value) const noexcept;
    // No rounding: a stepped host value of 2.7 is stored as 2.7.
    [[nodiscard]] double fromHostValue(double hostValue) const noexcept;
    [[nodiscard]] std::string formatValue(double value) const;
    // Choice labels (case-insensitive, whole text) or a number with an optional "k" for Hertz.
    [[nodiscard]] bool parseText(const char* text, double& result) const;
    [[nodiscard]] uint32_t clapFlags() const noexcept;

private:
    [[nodiscard]] bool isTapered() const noexcept { return taper != Linear && !stepped; }
    [[nodiscard]] double positionToValue(double position) const noexcept;
};

} // namespace zorvalinth
