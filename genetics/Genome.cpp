#include "genetics/Genome.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::genetics {

const char* categoryName(int category) noexcept {
    static constexpr const char* kNames[kCategoryCount] = {"Operators", "Oscillator", "Sub & Noise",
                                                           "Filter",    "Envelopes",  "Modulation",
                                                           "Effects",   "Voice"};
    return category >= 0 && category < kCategoryCount ? kNames[category] : "";
}

double Genome::get(uint32_t id, double fallback) const {
    const auto it = values.find(id);
    return it != values.end() ? it->second : fallback;
}

void Genome::set(uint32_t id, double value) {
    values[id] = value;
}

void Genome::setRouting(uint8_t source, uint32_t target, double depth) {
    const double d = std::isnan(depth) ? 0.0 : std::clamp(depth, -1.0, 1.0);
    for (ModRouting& r : routings)
        if (r.source == source && r.targetId == target) {
            r.depth = d;
            return;
        }
    routings.push_back({source, target, d});
}

const ModRouting* Genome::findRouting(uint8_t source, uint32_t target) const {
    for (const ModRouting& r : routings)
        if (r.source == source && r.targetId == target) return &r;
    return nullptr;
}

bool Genome::hasRouting(uint8_t source, uint32_t target) const {
    return findRouting(source, target) != nullptr;
}

void Genome::removeRouting(uint8_t source, uint32_t target) {
    std::erase_if(routings,
                  [&](const ModRouting& r) { return r.source == source && r.targetId == target; });
}

int Genome::countFrom(uint8_t source) const {
    return static_cast<int>(std::count_if(routings.begin(), routings.end(),
                                          [&](const ModRouting& r) { return r.source == source; }));
}

int Genome::countTo(uint32_t target) const {
    return static_cast<int>(
        std::count_if(routings.begin(), routings.end(),
                      [&](const ModRouting& r) { return r.targetId == target; }));
}

bool Genome::usesSource(uint8_t source) const {
    return countFrom(source) > 0;
}

} // namespace zorvalinth::genetics
