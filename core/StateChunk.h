#pragma once

#include "core/GestureSnapshot.h"
#include "core/ModRouting.h"
#include "core/TuningMap.h"
#include "platform/clap/abi.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvalinth {

class ParameterRig;

// The host state chunk: magic "ZV2P", a u32 version (9 written, 8 and 9 read), then parameter
// values, custom names, routings, the custom FM graph, the effect order, the editor's view
// fields and, from version 9 on, the external tuning. Little-endian, no padding; bytes after
// the end of a chunk are ignored.
//
// After a version 9 chunk may follow the gesture recorder's loop, as a section that readers of
// the plain layout skip as trailing bytes:
//   4 bytes "ZVGL", u32 body length, then the body: i32 measures, four i32 target ids, and per
//   lane (0 to 3) a u32 length and the lane's points in the hex text of preset files.
inline constexpr uint32_t kStateVersion = 9;

// A chunk read whole and checked against the rig it will be applied to, before anything is
// applied: unknown ids and unroutable pairs are already dropped, values are the rig's to clamp.
struct StateChunk {
    enum class Tuning { Keep, Clear, Set };

    // By table position: the value the chunk carries for that parameter (the later of repeated
    // entries), NaN where it carries none.
    std::vector<double> values;
    std::map<uint32_t, std::string> names;
    std::vector<ModRouting> routings; // accepted rows, no repeated pair, depths within -1..1
    uint8_t customEdges = 0;          // already cut to 6 bits
    uint8_t customAudible = 0;        // already cut to 4 bits
    uint32_t effectOrder = 0;         // packed, always a permutation
    int32_t viewPanel = 0;
    int32_t modulesOpen = 0;
    int32_t effectsOpen = 0;
    int32_t visualLevel = 0;
    Tuning tuning = Tuning::Keep; // version 8 chunks keep the tuning in force
    TuningFile tuningFile;        // meaningful for Tuning::Set
    // The loop section as stored (measures and target ids unchecked), when the chunk has one.
    std::optional<GestureSnapshot> gestures;
};

// The whole chunk for the rig as it is now, followed by the loop section when `gestures` is
// given.
[[nodiscard]] std::vector<uint8_t> writeStateChunk(const ParameterRig& rig,
                                                   const GestureSnapshot* gestures);

// Reads one chunk, and the loop section after it, from the stream. Empty when the stream does
// not start with a chunk of a known version, ends early, or breaks a limit (a name over 256
// bytes, more than 4096 routings, a tuning name over 256 or path over 4096 bytes, a tuning
// table that is not 128 keys), or when its loop section is damaged (cut short, a body that is
// not exactly its fields, a lane that is not whole hex points or holds more than 1537).
[[nodiscard]] std::optional<StateChunk> readStateChunk(const clap_istream_t& stream,
                                                       const ParameterRig& rig);

// Moves all of `size` bytes, calling the stream as often as it takes; false as soon as a call
// moves nothing or fails.
[[nodiscard]] bool writeAll(const clap_ostream_t& stream, const void* data, uint64_t size);
[[nodiscard]] bool readAll(const clap_istream_t& stream, void* data, uint64_t size);

} // namespace zorvalinth
