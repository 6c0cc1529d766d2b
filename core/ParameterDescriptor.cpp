#include "core/ParameterDescriptor.h"

#include "platform/clap/ext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zorvalinth {
namespace {

constexpr double kMinExponentialBound = 1e-6;

// Rounds halves away from zero; 0 for values an int64 cannot hold (and NaN).
long long roundToInt64(double v) noexcept {
    if (!(std::fabs(v) < 9.2e18)) return 0;
    return std::llround(v);
}

// Choice index of a value; 0 for NaN, infinities and values outside the int32 range.
int32_t choiceIndex(double v) noexcept {
    const double r = std::round(v);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(r);
}

bool equalsIgnoringCase(const std::string& label, const char* text) noexcept {
    if (label.size() != std::strlen(text)) return false;
    for (size_t i = 0; i < label.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(label[i])) !=
            std::tolower(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

} // namespace

const char* unitSuffix(int unit) noexcept {
    static constexpr const char* kSuffixes[] = {"", " %", " dB", " Hz", " s", " ms", " st", " ct"};
    return unit >= 1 && unit <= 7 ? kSuffixes[unit] : "";
}

double ParameterDescriptor::toNormalized(double value) const noexcept {
    const double c = clamp(value);
    if (minValue >= maxValue) return 0.0;
    if (taper == Exponential && minValue > kMinExponentialBound)
        return std::log(c / minValue) / std::log(maxValue / minValue);
    if (taper == Power && skew > 0.0)
        return std::pow((c - minValue) / (maxValue - minValue), 1.0 / skew);
    return (c - minValue) / (maxValue - minValue);
}

double ParameterDescriptor::positionToValue(double position) const noexcept {
    const double t = position < 0.0 ? 0.0 : std::min(position, 1.0);
    if (taper == Exponential && minValue > kMinExponentialBound && maxValue > minValue)
        return minValue * std::pow(maxValue / minValue, t);
    if (taper == Power && skew > 0.0) return minValue + std::pow(t, skew) * (maxValue - minValue);
    return minValue + t * (maxValue - minValue);
}

double ParameterDescriptor::fromNormalized(double position) const noexcept {
    const double v = positionToValue(position);
    return clamp(stepped ? std::round(v) : v);
}

double ParameterDescriptor::toHostValue(double value) const noexcept {
    return isTapered() ? toNormalized(value) : clamp(value);
}

double ParameterDescriptor::fromHostValue(double hostValue) const noexcept {
    return clamp(isTapered() ? positionToValue(hostValue) : hostValue);
}

std::string ParameterDescriptor::formatValue(double value) const {
    const double c = clamp(value);
    if (stepped && !choices.empty()) {
        const int32_t i = choiceIndex(c);
        if (i >= 0 && static_cast<size_t>(i) < choices.size())
            return choices[static_cast<size_t>(i)];
    }
    char text[64];
    if (stepped)
        std::snprintf(text, sizeof text, "%lld%s", roundToInt64(c), unitSuffix(unit));
    else if (unit == Hertz && c >= 1000.0)
        std::snprintf(text, sizeof text, "%.2f kHz", c / 1000.0);
    else if (unit == Hertz && decimals > 0)
        std::snprintf(text, sizeof text, "%.*f Hz", decimals, c);
    else if (unit == Hertz)
        std::snprintf(text, sizeof text, "%lld Hz", roundToInt64(c));
    else
        std::snprintf(text, sizeof text, "%.*f%s", decimals, c, unitSuffix(unit));
    return text;
}

bool ParameterDescriptor::parseText(const char* text, double& result) const {
    if (!text) return false;
    if (stepped && !choices.empty()) {
        for (size_t i = 0; i < choices.size(); ++i)
            if (equalsIgnoringCase(choices[i], text)) {
                result = static_cast<double>(i);
                return true;
            }
    }
    char* end = nullptr;
    double number = std::strtod(text, &end);
    // "nan" parses as a number but is no value a parameter can take.
    if (end == text || std::isnan(number)) return false;
    while (*end == ' ')
        ++end;
    if (unit == Hertz && (*end == 'k' || *end == 'K')) number *= 1000.0;
    result = clamp(number);
    return true;
}

uint32_t ParameterDescriptor::clapFlags() const noexcept {
    uint32_t flags = 0;
    if (automatable) flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (hidden) flags |= CLAP_PARAM_IS_HIDDEN;
    if (stepped)
        flags |= CLAP_PARAM_IS_STEPPED | (choices.empty() ? 0u : uint32_t{CLAP_PARAM_IS_ENUM});
    if (modulatable)
        flags |= CLAP_PARAM_IS_MODULATABLE |
                 (perNoteModulatable ? uint32_t{CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID} : 0u);
    return flags;
}

} // namespace zorvalinth
