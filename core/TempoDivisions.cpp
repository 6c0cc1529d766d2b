#include "core/TempoDivisions.h"

#include <array>

namespace zorvalinth {
namespace {

struct Division {
    const char* label;
    double beats;
};

constexpr std::array<Division, kTempoDivisionCount> kDivisions{{
    {"8 bars", 32.0},     {"4 bars", 16.0},    {"2 bars", 8.0},       {"1 bar", 4.0},
    {"1/2.", 3.0},        {"1/2", 2.0},        {"1/4.", 1.5},         {"1/2T", 4.0 / 3.0},
    {"1/4", 1.0},         {"1/8.", 0.75},      {"1/4T", 2.0 / 3.0},   {"1/8", 0.5},
    {"1/16.", 0.375},     {"1/8T", 1.0 / 3.0}, {"1/16", 0.25},        {"1/32.", 0.1875},
    {"1/16T", 1.0 / 6.0}, {"1/32", 0.125},     {"1/32T", 1.0 / 12.0},
}};

constexpr int firstIndexOf(double beats) noexcept {
    for (int i = 0; i < kTempoDivisionCount; ++i)
        if (kDivisions[i].beats == beats) return i;
    return -1;
}

} // namespace

double tempoDivisionBeats(int index) noexcept {
    if (index < 0 || index >= kTempoDivisionCount) return 1.0;
    return kDivisions[index].beats;
}

const std::vector<std::string>& tempoDivisionLabels() {
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> out;
        for (const Division& d : kDivisions)
            out.emplace_back(d.label);
        return out;
    }();
    return labels;
}

int quarterDivisionIndex() noexcept {
    const int quarter = firstIndexOf(1.0);
    return quarter < 0 ? 0 : quarter;
}

int eighthDivisionIndex() noexcept {
    const int eighth = firstIndexOf(0.5);
    return eighth >= 0 ? eighth : quarterDivisionIndex();
}

} // namespace zorvalinth
