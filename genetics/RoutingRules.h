#pragma once

#include "genetics/Genome.h"
#include "genetics/Random.h"

#include <cstdint>

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::genetics {
struct Roles;
}

namespace zorvalinth::genetics::detail {

// Routing source numbers breeding names (the rig's modulation source numbering).
namespace source {
inline constexpr uint8_t kEnv1 = 1;
inline constexpr uint8_t kEnv2 = 2;
inline constexpr uint8_t kLfo1 = 3;
inline constexpr uint8_t kLfo2 = 4;
inline constexpr uint8_t kVelocity = 5;
inline constexpr uint8_t kNote = 6;
inline constexpr uint8_t kWheel = 7;
inline constexpr uint8_t kMacro1 = 8;
inline constexpr uint8_t kMacro4 = 11;
inline constexpr uint8_t kPressure = 16;
inline constexpr uint8_t kBend = 17;
inline constexpr uint8_t kCc1 = 18;
inline constexpr uint8_t kCc5 = 22;
inline constexpr uint8_t kFunc1 = 23;
inline constexpr uint8_t kFunc2 = 24;
inline constexpr uint8_t kFunc1Eor = 25;
inline constexpr uint8_t kFunc2Eor = 26;
inline constexpr uint8_t kSeq = 27;
inline constexpr uint8_t kSeqGate = 28;
inline constexpr uint8_t kSlide = 29;
} // namespace source

enum class SourceClass : int32_t {
    Envelope = 0,
    Velocity = 1,
    Note = 2,
    Controller = 3,
    Lfo = 4,
    Function = 5,
    Sequencer = 6,
    Trigger = 7,
    None = 8,
};

[[nodiscard]] SourceClass sourceClass(int source) noexcept;
// LFOs, note, bend and the sequencer swing both ways; every other source is unipolar.
[[nodiscard]] bool isBipolarSource(int source) noexcept;

// Depth interval of an added routing. sign 0: drawn when the move is applied.
struct DepthRange {
    double lo = 0.0;
    double hi = 0.0;
    int32_t sign = 1;
    bool valid = false;
};

// How deep breeding may route `source` into `target`; invalid when it may not.
[[nodiscard]] DepthRange depthRange(const Genome& g, const Roles& roles, const Context& ctx,
                                    uint8_t source, uint32_t target);
// The largest depth magnitude a move may write for the pair.
[[nodiscard]] double maxRoutingDepth(const Genome& g, const Roles& roles, uint8_t source,
                                     uint32_t target);
// How much breeding favours the pairing: 1, 1.5 or 2.
[[nodiscard]] double routingAffinity(uint8_t source, uint32_t target, const Roles& roles);

// Makes a source about to be routed heard: raises a level left near zero, shapes an untouched
// envelope, frees a stuck function generator, fills an empty sequence. Books every write.
void wakeSource(Genome& g, const Context& ctx, uint8_t source, Rng& rng);

// Stores the rig's clamp of value and books a value Change, also when nothing changed.
void bookValue(Genome& g, const ParameterRig* rig, uint32_t id, double value, bool byMove);
// Entries of g's changes of this kind.
[[nodiscard]] int countChanges(const Genome& g, int32_t kind);

} // namespace zorvalinth::genetics::detail
