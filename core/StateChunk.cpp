#include "core/StateChunk.h"

#include "core/GestureLoop.h"
#include "core/LaneHex.h"
#include "core/ParameterRig.h"
#include "platform/clap/ByteStreams.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace zorvalinth {
namespace {

constexpr std::array<uint8_t, 4> kMagic{'Z', 'V', '2', 'P'};
constexpr uint32_t kOldestVersion = 8;
constexpr uint32_t kMaxNameBytes = 256;
constexpr uint32_t kTuningKeys = 128;
constexpr int32_t kSixthEffectOpen = 0x20;

constexpr std::array<uint8_t, 4> kGestureTag{'Z', 'V', 'G', 'L'};
constexpr uint32_t kHexDigitsPerPoint = 4;
constexpr uint32_t kMaxLaneHexBytes = GestureLoop::kLanePoints * kHexDigitsPerPoint;
// Measures, four target ids, and four lanes at their longest.
constexpr uint32_t kMaxGestureBody = 4 + 4 * 4 + GestureLoop::kLanes * (4 + kMaxLaneHexBytes);

// Little-endian field writer.
class ChunkWriter {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f64(double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }

    std::vector<uint8_t> bytes;
};

// Little-endian field reader over a host stream. After the first failed read every later one
// fails too, so a caller may read a run of fields and check once.
class ChunkReader {
public:
    explicit ChunkReader(const clap_istream_t& stream) : stream_(stream) {}

    [[nodiscard]] bool ok() const noexcept { return ok_; }
    // A field broke a limit: the chunk is damaged.
    void fail() noexcept { ok_ = false; }
    bool bytes(void* out, uint64_t size) {
        ok_ = ok_ && readAll(stream_, out, size);
        return ok_;
    }
    // Up to `size` bytes, as many as the stream still has; the end of the stream is no fault.
    uint64_t some(uint8_t* out, uint64_t size) {
        uint64_t got = 0;
        while (ok_ && got < size) {
            const int64_t n = stream_.read(&stream_, out + got, size - got);
            if (n < 1 || static_cast<uint64_t>(n) > size - got) break;
            got += static_cast<uint64_t>(n);
        }
        return got;
    }
    uint32_t u32() {
        std::array<uint8_t, 4> b{};
        if (!bytes(b.data(), b.size())) return 0;
        return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    double f64() {
        const uint64_t low = u32();
        const uint64_t high = u32();
        return std::bit_cast<double>(low | high << 32);
    }
    // A length-prefixed text of at most `limit` bytes; a longer one fails the read.
    std::string text(uint32_t limit) {
        const uint32_t size = u32();
        if (size > limit) fail();
        if (!ok_) return {};
        std::string s(size, '\0');
        bytes(s.data(), size);
        return s;
    }

private:
    const clap_istream_t& stream_;
    bool ok_ = true;
};

// A name or path as the writer stores it: a name cut to 256 bytes on a UTF-8 boundary, a path
// dropped when over-long (normalizeTuning's rules).
TuningFile storableTuning(const ParameterRig& rig) {
    TuningFile copy{rig.externalTuning().name, rig.externalTuning().path, {}};
    normalizeTuning(copy);
    return copy;
}

void writeTuning(ChunkWriter& w, const ParameterRig& rig) {
    w.u32(rig.tuningActive() ? 1 : 0);
    if (!rig.tuningActive()) return;
    const TuningFile shown = storableTuning(rig);
    w.text(shown.name);
    w.text(shown.path);
    w.u32(kTuningKeys);
    const TuningMap& map = rig.externalTuning().map;
    for (const double semitones : map.semitones)
        w.f64(semitones);
    for (const uint8_t valid : map.valid)
        w.u8(valid);
}

// Six effect numbers as stored: a permutation of 0..5 is kept; a permutation of 0..4 from a
// chunk made before the sixth effect existed gets it appended (and its block shown open);
// anything else becomes the default order.
uint32_t effectOrderFrom(const std::array<uint8_t, 8>& b, int32_t& effectsOpen) {
    const auto isPermutation = [&b](int n) {
        uint32_t seen = 0;
        for (int p = 0; p < n; ++p)
            seen |= b[p] < n ? 1u << b[p] : 0u;
        return seen == (1u << n) - 1;
    };
    const auto pack = [&b](int n) {
        uint32_t packed = 0;
        for (int p = 0; p < n; ++p)
            packed |= uint32_t{b[p]} << (4 * p);
        return packed;
    };
    if (isPermutation(6)) return pack(6);
    if (isPermutation(5)) {
        effectsOpen |= kSixthEffectOpen;
        return pack(5) | 5u << 20;
    }
    return ParameterRig::kDefaultEffectOrder;
}

void readValues(ChunkReader& r, const ParameterRig& rig, StateChunk& chunk, uint32_t count) {
    chunk.values.assign(rig.size(), std::numeric_limits<double>::quiet_NaN());
    const ParameterState* first = rig.at(0);
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const uint32_t id = r.u32();
        const double value = r.f64();
        // NaN is no value: the parameter keeps its default rather than carrying NaN into the
        // engine.
        if (const ParameterState* s = rig.find(id); s && r.ok() && !std::isnan(value))
            chunk.values[static_cast<size_t>(s - first)] = value;
    }
}

void readNames(ChunkReader& r, const ParameterRig& rig, StateChunk& chunk) {
    const uint32_t count = r.u32();
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const uint32_t id = r.u32();
        std::string text = r.text(kMaxNameBytes);
        if (r.ok() && rig.find(id) && !text.empty()) chunk.names[id] = std::move(text);
    }
}

void readRoutings(ChunkReader& r, const ParameterRig& rig, StateChunk& chunk) {
    const uint32_t count = r.u32();
    if (count > kMaxRoutings) {
        r.fail();
        return;
    }
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const auto source = static_cast<uint8_t>(r.u32() & 0xFF);
        const auto target = static_cast<uint32_t>(r.i32());
        double depth = r.f64();
        if (!r.ok() || !rig.canRoute(source, target)) continue;
        if (std::isnan(depth) || depth < -1.0 || depth > 1.0) depth = 0.0;
        const bool repeated =
            std::any_of(chunk.routings.begin(), chunk.routings.end(), [&](const ModRouting& m) {
                return m.source == source && m.targetId == target;
            });
        if (!repeated) chunk.routings.push_back({source, target, depth});
    }
}

void readTuning(ChunkReader& r, StateChunk& chunk) {
    if (!(r.u32() & 1)) {
        chunk.tuning = StateChunk::Tuning::Clear;
        return;
    }
    TuningFile& t = chunk.tuningFile;
    t.name = r.text(kMaxNameBytes);
    t.path = r.text(kMaxTuningPathBytes);
    if (r.u32() != kTuningKeys) {
        r.fail();
        return;
    }
    for (double& semitones : t.map.semitones)
        semitones = r.f64();
    r.bytes(t.map.valid.data(), t.map.valid.size());
    chunk.tuning = StateChunk::Tuning::Set;
}

void writeGestures(ChunkWriter& w, const GestureSnapshot& loop) {
    ChunkWriter body;
    body.i32(loop.measures);
    for (const int32_t id : loop.targetIds)
        body.i32(id);
    for (const std::vector<float>& lane : loop.lanes)
        body.text(encodeLaneHex(lane));
    w.bytes.insert(w.bytes.end(), kGestureTag.begin(), kGestureTag.end());
    w.u32(static_cast<uint32_t>(body.bytes.size()));
    w.bytes.insert(w.bytes.end(), body.bytes.begin(), body.bytes.end());
}

// The section body, which must be exactly its fields.
std::optional<GestureSnapshot> parseGestures(const std::vector<uint8_t>& body) {
    const clap::helpers::ByteSource source(body);
    ChunkReader r(*source.stream());
    GestureSnapshot loop;
    loop.measures = r.i32();
    for (int32_t& id : loop.targetIds)
        id = r.i32();
    for (std::vector<float>& lane : loop.lanes) {
        const std::string hex = r.text(kMaxLaneHexBytes);
        lane = decodeLaneHex(hex);
        // A lane is whole points of hex digits, every one of them (the decoder drops a part
        // point and gives no points for a bad digit).
        if (lane.size() * kHexDigitsPerPoint != hex.size()) r.fail();
    }
    uint8_t beyond = 0;
    if (!r.ok() || r.some(&beyond, 1) != 0) return std::nullopt;
    return loop;
}

// The loop section after a version 9 chunk. No section when the stream ends there or other
// bytes follow (they are ignored, as by readers that know no section); a damaged one fails the
// whole chunk, a tag cut short included.
void readGestures(ChunkReader& r, StateChunk& chunk) {
    std::array<uint8_t, 4> tag{};
    const uint64_t got = r.some(tag.data(), tag.size());
    if (got == 0 || !std::equal(tag.begin(), tag.begin() + got, kGestureTag.begin())) return;
    const uint32_t size = r.u32(); // fails when the stream ended inside the tag
    if (size > kMaxGestureBody) {
        r.fail();
        return;
    }
    std::vector<uint8_t> body(size);
    if (!r.bytes(body.data(), size)) return;
    chunk.gestures = parseGestures(body);
    if (!chunk.gestures) r.fail();
}

// Calls `move` (a stream's read or write) until all `size` bytes have moved; a call that moves
// nothing, fails or claims more than it was offered ends it.
template <class Byte, class Move> bool moveAll(Byte* at, uint64_t size, Move move) {
    while (size > 0) {
        const int64_t moved = move(at, size);
        if (moved < 1 || static_cast<uint64_t>(moved) > size) return false;
        at += moved;
        size -= static_cast<uint64_t>(moved);
    }
    return true;
}

} // namespace

bool writeAll(const clap_ostream_t& stream, const void* data, uint64_t size) {
    return moveAll(
        static_cast<const uint8_t*>(data), size,
        [&stream](const uint8_t* at, uint64_t n) { return stream.write(&stream, at, n); });
}

bool readAll(const clap_istream_t& stream, void* data, uint64_t size) {
    return moveAll(static_cast<uint8_t*>(data), size,
                   [&stream](uint8_t* at, uint64_t n) { return stream.read(&stream, at, n); });
}

std::vector<uint8_t> writeStateChunk(const ParameterRig& rig, const GestureSnapshot* gestures) {
    ChunkWriter w;
    w.bytes.assign(kMagic.begin(), kMagic.end());
    w.u32(kStateVersion);
    w.u32(static_cast<uint32_t>(rig.size()));
    for (size_t i = 0; i < rig.size(); ++i) {
        w.i32(rig.at(i)->descriptor->id);
        w.f64(rig.at(i)->plain());
    }
    // By id, so that equal name stores give equal chunks.
    const std::map<uint32_t, std::string> names(rig.customNames().begin(), rig.customNames().end());
    w.u32(static_cast<uint32_t>(names.size()));
    for (const auto& [id, text] : names) {
        w.u32(id);
        w.text(text);
    }
    w.u32(static_cast<uint32_t>(rig.routings().size()));
    for (const ModRouting& m : rig.routings()) {
        w.u32(m.source);
        w.u32(m.targetId);
        w.f64(m.depth);
    }
    w.u8(rig.customEdges.load(std::memory_order_relaxed));
    w.u8(rig.customAudible.load(std::memory_order_relaxed));
    w.u8(0);
    w.u8(0);
    for (const int effect : rig.effectOrderArray())
        w.u8(static_cast<uint8_t>(effect));
    w.u8(0);
    w.u8(0);
    w.i32(rig.viewPanel);
    w.i32(rig.modulesOpen);
    w.i32(rig.effectsOpen);
    w.i32(rig.visualLevel);
    writeTuning(w, rig);
    if (gestures) writeGestures(w, *gestures);
    return std::move(w.bytes);
}

std::optional<StateChunk> readStateChunk(const clap_istream_t& stream, const ParameterRig& rig) {
    ChunkReader r(stream);
    std::array<uint8_t, 4> magic{};
    r.bytes(magic.data(), magic.size());
    const uint32_t version = r.u32();
    const uint32_t count = r.u32();
    if (!r.ok() || magic != kMagic || version < kOldestVersion || version > kStateVersion)
        return std::nullopt;

    StateChunk chunk;
    readValues(r, rig, chunk, count);
    readNames(r, rig, chunk);
    readRoutings(r, rig, chunk);
    std::array<uint8_t, 4> graph{};
    r.bytes(graph.data(), graph.size());
    chunk.customEdges = graph[0] & 0x3F;
    chunk.customAudible = graph[1] & 0x0F;
    std::array<uint8_t, 8> order{};
    r.bytes(order.data(), order.size());
    chunk.viewPanel = r.i32();
    chunk.modulesOpen = r.i32();
    chunk.effectsOpen = r.i32();
    chunk.visualLevel = r.i32();
    chunk.effectOrder = effectOrderFrom(order, chunk.effectsOpen);
    if (version >= 9) {
        readTuning(r, chunk);
        readGestures(r, chunk);
    }
    if (!r.ok()) return std::nullopt;
    return chunk;
}

} // namespace zorvalinth
