#pragma once

#include "core/ModSource.h"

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
// Routing source numbers of the model's ModSource, as the routing rules compare them.
constexpr uint8_t number(dsp::ModSource s) {
    return static_cast<uint8_t>(s);
}
inline constexpr uint8_t kEnv1 = number(dsp::ModSource::Env1);
inline constexpr uint8_t kEnv2 = number(dsp::ModSource::Env2);
inline constexpr uint8_t kLfo1 = number(dsp::ModSource::Lfo1);
inline constexpr uint8_t kLfo2 = number(dsp::ModSource::Lfo2);
inline constexpr uint8_t kVelocity = number(dsp::ModSource::Velocity);
inline constexpr uint8_t kNote = number(dsp::ModSource::Note);
inline constexpr uint8_t kWheel = number(dsp::ModSource::Wheel);
inline constexpr uint8_t kMacro1 = number(dsp::ModSource::Macro1);
inline constexpr uint8_t kMacro4 = number(dsp::ModSource::Macro4);
inline constexpr uint8_t kPressure = number(dsp::ModSource::Pressure);
inline constexpr uint8_t kBend = number(dsp::ModSource::Bend);
inline constexpr uint8_t kCc1 = number(dsp::ModSource::Cc1);
inline constexpr uint8_t kCc5 = number(dsp::ModSource::Cc5);
inline constexpr uint8_t kFunc1 = number(dsp::ModSource::Function1);
inline constexpr uint8_t kFunc2 = number(dsp::ModSource::Function2);
inline constexpr uint8_t kFunc1Eor = number(dsp::ModSource::Function1Eor);
inline constexpr uint8_t kFunc2Eor = number(dsp::ModSource::Function2Eor);
inline constexpr uint8_t kSeq = number(dsp::ModSource::Seq);
inline constexpr uint8_t kSeqGate = number(dsp::ModSource::SeqGate);
inline constexpr uint8_t kSlide = number(dsp::ModSource::Slide);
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
