#pragma once

#include "core/ModRouting.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::genetics {

// The eight families of parameters breeding works on; the overlay shows one toggle per family.
enum Category : int32_t {
    Operators = 0,
    Oscillator = 1,
    SubNoise = 2,
    Filter = 3,
    Envelopes = 4,
    Modulation = 5,
    Effects = 6,
    Voice = 7,
};
inline constexpr int kCategoryCount = 8;

// "Operators", "Oscillator", "Sub & Noise", ...; empty outside 0..7.
[[nodiscard]] const char* categoryName(int category) noexcept;

// One booked edit of a Genome.
struct Change {
    enum Kind : int32_t {
        Value = 0,
        RoutingAdded = 1,
        RoutingDepth = 2,
        RoutingRemoved = 3,
        Graph = 4,
        Repair = 5,
    };
    int32_t kind = Value;
    uint32_t id = 0; // the parameter, or the routing's target
    uint8_t source = 0;
    double before = 0.0;
    double after = 0.0;
    uint8_t byMove = 0; // 1 when a move's apply booked it
    std::string note;
};

// Genetics' own copy of a sound: the breedable parameter values, the routings, the FM graph and
// the effect order, plus what breeding records about it. A plain value; copies are deep and
// nothing in it refers back to the rig.
struct Genome {
    std::map<uint32_t, double> values; // ascending id order is relied on
    std::vector<ModRouting> routings;  // in the rig's order
    uint8_t graphEdges = 0;
    uint8_t graphAudible = 0;
    std::array<int32_t, 6> effectOrder{};
    std::string name;
    std::string description;
    std::vector<Change> changes;
    std::set<uint32_t> touched;
    std::map<int32_t, int32_t> groupUses;
    int32_t generation = 0;
    uint64_t seed = 0;

    [[nodiscard]] double get(uint32_t id, double fallback) const;
    void set(uint32_t id, double value);

    // Depth limited to -1..1 (NaN becomes 0, as in the rig); overwrites the first matching row
    // or appends one.
    void setRouting(uint8_t source, uint32_t target, double depth);
    [[nodiscard]] const ModRouting* findRouting(uint8_t source, uint32_t target) const;
    [[nodiscard]] bool hasRouting(uint8_t source, uint32_t target) const;
    // Removes every matching row, duplicates too; the others keep their order.
    void removeRouting(uint8_t source, uint32_t target);
    [[nodiscard]] int countFrom(uint8_t source) const;
    [[nodiscard]] int countTo(uint32_t target) const;
    [[nodiscard]] bool usesSource(uint8_t source) const;
};

// One node of the tree of descendants.
struct GenomeNode {
    Genome genome;
    int32_t parent = -1;
    int32_t depth = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// What breeding may read and touch: the rig for descriptors only, and the overlay's toggles.
struct Context {
    const ParameterRig* rig = nullptr;
    std::array<bool, kCategoryCount> categoryEnabled{true, true, true, true,
                                                     true, true, true, true};
};

} // namespace zorvalinth::genetics
