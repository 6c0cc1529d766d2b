// The host state chunk: its layout byte for byte, round trips, and a reader that applies a
// chunk only once it has read and checked all of it.

#include "core/StateChunk.h"
#include "core/GestureLoop.h"
#include "core/LaneHex.h"
#include "core/ParameterRig.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace zorvalinth;
using Bytes = std::vector<uint8_t>;

// Little-endian chunk fields for hand-made chunks.
struct ChunkBuilder {
    Bytes bytes;
    ChunkBuilder& raw(std::initializer_list<uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    ChunkBuilder& u32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    ChunkBuilder& f64(double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        return u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
    }
    ChunkBuilder& text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Magic, version and parameter count.
    static ChunkBuilder start(uint32_t version, uint32_t count) {
        ChunkBuilder b;
        b.raw({'Z', 'V', '2', 'P'}).u32(version).u32(count);
        return b;
    }
    // Graph bytes, effect order, view fields 1..4.
    ChunkBuilder& middle(std::initializer_list<uint8_t> order = {0, 1, 2, 3, 4, 5}) {
        raw({0x3F, 0x0F, 0, 0}).raw(order);
        bytes.resize(bytes.size() + 8 - order.size());
        return u32(1).u32(2).u32(3).u32(4);
    }
};

uint32_t u32At(const Bytes& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

double f64At(const Bytes& b, size_t at) {
    double v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

TuningFile quarterToneUp() {
    TuningFile t{"Quarter up", "/tunings/quarter.tun", {}};
    for (int k = 0; k < 128; ++k)
        t.map.semitones[k] = k - 69 + 0.5;
    t.map.valid[0] = 0;
    return t;
}

// A rig that differs from a fresh one in every part the chunk carries.
void shape(ParameterRig& rig) {
    rig.find(1000)->setPlain(61.0);
    rig.find(1001)->setPlain(2.0); // an instance setting
    rig.find(3002)->setPlain(1234.5);
    rig.setDisplayName(6000, "Brightness");
    rig.setDisplayName(6001, "Wob\xC3\xA9");
    ASSERT_TRUE(rig.addRouting(3, 3002));
    ASSERT_TRUE(rig.addRouting(11, 2001));
    rig.setRoutingDepth(3, 3002, -0.25);
    rig.customEdges = 0x2A;
    rig.customAudible = 0x05;
    rig.setEffectOrder({4, 0, 3, 1, 2, 5});
    rig.viewPanel = 2;
    rig.modulesOpen = 7;
    rig.effectsOpen = 9;
    rig.visualLevel = -1;
    rig.setExternalTuning(quarterToneUp());
}

TEST(StateChunk, LaysOutVersion9FieldByField) {
    ParameterRig rig;
    shape(rig);
    const Bytes b = rig.saveStateToBytes();
    const size_t n = rig.size();
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "ZV2P");
    EXPECT_EQ(u32At(b, 4), 9u);
    EXPECT_EQ(u32At(b, 8), n);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(int32_t(u32At(b, 12 + 12 * i)), rig.at(i)->descriptor->id) << "table order";
        ASSERT_EQ(f64At(b, 16 + 12 * i), rig.at(i)->plain());
    }
    size_t at = 12 + 12 * n;
    EXPECT_EQ(u32At(b, at), 2u) << "names";
    EXPECT_EQ(u32At(b, at + 4), 6000u);
    EXPECT_EQ(u32At(b, at + 8), 10u);
    EXPECT_EQ(std::string(b.begin() + at + 12, b.begin() + at + 22), "Brightness");
    at += 22;
    EXPECT_EQ(u32At(b, at), 6001u);
    EXPECT_EQ(u32At(b, at + 4), 5u);
    at += 13;
    EXPECT_EQ(u32At(b, at), 2u) << "routings";
    EXPECT_EQ(u32At(b, at + 4), 3u);
    EXPECT_EQ(u32At(b, at + 8), 3002u);
    EXPECT_EQ(f64At(b, at + 12), -0.25);
    EXPECT_EQ(u32At(b, at + 20), 11u);
    at += 4 + 2 * 16;
    EXPECT_EQ(Bytes(b.begin() + at, b.begin() + at + 12),
              (Bytes{0x2A, 0x05, 0, 0, 4, 0, 3, 1, 2, 5, 0, 0}));
    at += 12;
    EXPECT_EQ(u32At(b, at), 2u);
    EXPECT_EQ(u32At(b, at + 4), 7u);
    EXPECT_EQ(u32At(b, at + 8), 9u);
    EXPECT_EQ(u32At(b, at + 12), 0xFFFFFFFFu);
    at += 16;
    EXPECT_EQ(u32At(b, at), 1u) << "tuning flag";
    EXPECT_EQ(u32At(b, at + 4), 10u);
    EXPECT_EQ(std::string(b.begin() + at + 8, b.begin() + at + 18), "Quarter up");
    at += 18;
    EXPECT_EQ(u32At(b, at), 20u);
    at += 24;
    EXPECT_EQ(u32At(b, at), 128u);
    EXPECT_EQ(f64At(b, at + 4), -68.5);
    EXPECT_EQ(f64At(b, at + 4 + 8 * 127), 58.5);
    EXPECT_EQ(b[at + 4 + 1024], 0) << "key 0 unmapped";
    EXPECT_EQ(b[at + 4 + 1024 + 127], 1);
    EXPECT_EQ(b.size(), at + 4 + 1024 + 128);

    rig.clearExternalTuning();
    const Bytes plain = rig.saveStateToBytes();
    EXPECT_EQ(plain.size(), at - 38) << "without a tuning the chunk ends at its flag";
    EXPECT_EQ(u32At(plain, plain.size() - 4), 0u);
}

TEST(StateChunk, RoundTripRestoresEverythingAndSavesIdentically) {
    ParameterRig source;
    shape(source);
    const Bytes saved = source.saveStateToBytes();
    EXPECT_EQ(source.saveStateToBytes(), saved) << "saved twice, byte-identical";

    ParameterRig target;
    ASSERT_TRUE(target.loadStateFromBytes(saved));
    EXPECT_EQ(target.saveStateToBytes(), saved);
    for (size_t i = 0; i < target.size(); ++i)
        ASSERT_EQ(target.at(i)->plain(), source.at(i)->plain()) << target.at(i)->descriptor->id;
    EXPECT_EQ(target.find(1001)->plain(), 2.0) << "instance settings travel with the state";
    EXPECT_EQ(target.displayName(6001), "Wob\xC3\xA9");
    ASSERT_EQ(target.routings().size(), 2u);
    EXPECT_EQ(target.routings()[0].depth, -0.25);
    EXPECT_EQ(target.effectOrderArray(), (std::array<int, 6>{4, 0, 3, 1, 2, 5}));
    EXPECT_EQ(target.customEdges.load(), 0x2A);
    EXPECT_EQ(target.visualLevel, -1);
    ASSERT_TRUE(target.tuningActive());
    EXPECT_EQ(target.externalTuning().path, "/tunings/quarter.tun");
    const ParameterRig::TuningSlot* slot = target.takeTuning();
    ASSERT_NE(slot, nullptr) << "the tuning was published to the audio thread";
    EXPECT_EQ(slot->map.semitones[69], 0.5);
    EXPECT_GT(target.routingSequence(), 0u);
    for (size_t i = 0; i < target.size(); ++i)
        ASSERT_EQ(target.at(i)->changeCount.load(), 1);

    ASSERT_TRUE(target.loadStateFromBytes(target.saveStateToBytes()));
    EXPECT_EQ(target.saveStateToBytes(), saved) << "reloading itself changes nothing";
    EXPECT_EQ(target.at(0)->changeCount.load(), 2);
}

TEST(StateChunk, RefusedAndDamagedChunksLeaveTheRigUntouched) {
    ParameterRig good;
    shape(good);
    const Bytes chunk = good.saveStateToBytes();
    const auto withVersion = [&](uint32_t v) {
        Bytes b = chunk;
        std::memcpy(b.data() + 4, &v, 4);
        return b;
    };
    Bytes foreign = chunk;
    foreign[3] = 'Q';
    const size_t names = 12 + 12 * good.size();
    Bytes longName = chunk;
    longName[names + 9] = 0x01; // first name length 10 -> 266
    const size_t routings = names + 22 + 13;
    Bytes manyRoutings = chunk;
    manyRoutings[routings] = 0x01; // 2 -> 4097
    manyRoutings[routings + 1] = 0x10;
    const size_t tuning = routings + 4 + 32 + 12 + 16;
    Bytes longTuningName = chunk;
    longTuningName[tuning + 5] = 0x01; // 10 -> 266
    Bytes longPath = chunk;
    longPath[tuning + 18] = 0x01; // 20 -> 4097
    longPath[tuning + 19] = 0x10;
    Bytes table127 = chunk;
    table127[tuning + 42] = 127;

    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than a header", Bytes(chunk.begin(), chunk.begin() + 11)},
        {"another magic", foreign},
        {"version 7", withVersion(7)},
        {"version 10", withVersion(10)},
        {"a name over 256 bytes", longName},
        {"more than 4096 routings", manyRoutings},
        {"a tuning name over 256 bytes", longTuningName},
        {"a tuning path over 4096 bytes", longPath},
        {"a tuning table of 127 keys", table127},
    };
    for (const auto& c : cases) {
        ParameterRig rig;
        rig.find(3002)->setPlain(500.0);
        rig.setDisplayName(6002, "kept");
        ASSERT_TRUE(rig.addRouting(3, 2001));
        const Bytes before = rig.saveStateToBytes();
        EXPECT_FALSE(rig.loadStateFromBytes(c.bytes)) << c.what;
        EXPECT_EQ(rig.saveStateToBytes(), before) << c.what;
        EXPECT_EQ(rig.at(0)->changeCount.load(), 0) << c.what;
    }

    // Cut anywhere, a chunk is refused whole.
    ParameterRig rig;
    const Bytes before = rig.saveStateToBytes();
    for (size_t size = 1; size < chunk.size(); ++size)
        ASSERT_FALSE(rig.loadStateFromBytes(Bytes(chunk.begin(), chunk.begin() + size))) << size;
    EXPECT_EQ(rig.saveStateToBytes(), before);
    Bytes longer = chunk;
    longer.insert(longer.end(), {1, 2, 3});
    EXPECT_TRUE(rig.loadStateFromBytes(longer)) << "bytes after the chunk are ignored";
}

TEST(StateChunk, ContentRulesOfTheReader) {
    ChunkBuilder b = ChunkBuilder::start(9, 6);
    b.u32(1000).f64(12.0);
    b.u32(1000).f64(33.0);         // a repeated id: the later value
    b.u32(99999).f64(1.0);         // no such parameter
    b.u32(3002).f64(std::nan("")); // NaN: the default stays
    b.u32(2001).f64(INFINITY);     // clamped to the maximum
    b.u32(3003).f64(-1e300);       // clamped to the minimum
    b.u32(3).u32(6000).text("Hi").u32(77).text("lost").u32(6001).text("");
    b.u32(5);
    b.u32(3).u32(3002).f64(1.5);   // out of range: depth 0
    b.u32(257).u32(2001).f64(0.5); // low byte only: source 1
    b.u32(3).u32(3002).f64(0.9);   // the same pair again: dropped
    b.u32(40).u32(3002).f64(0.5);  // no such source
    b.u32(3).u32(1001).f64(0.5);   // not modulatable
    b.raw({0xFF, 0xFF, 9, 9}).raw({4, 3, 2, 1, 0, 9, 7, 7});
    b.u32(1).u32(2).u32(0x10).u32(4).u32(2); // tuning flag 2: bit 0 clear

    ParameterRig rig;
    rig.find(1001)->setPlain(3.0);
    rig.find(2002)->setPlain(0.75);
    rig.setExternalTuning(quarterToneUp());
    ASSERT_TRUE(rig.loadStateFromBytes(b.bytes));
    EXPECT_EQ(rig.find(1000)->plain(), 33.0);
    EXPECT_EQ(rig.find(3002)->plain(), rig.find(3002)->descriptor->defaultValue);
    EXPECT_EQ(rig.find(2001)->plain(), rig.find(2001)->descriptor->maxValue);
    EXPECT_EQ(rig.find(3003)->plain(), rig.find(3003)->descriptor->minValue);
    EXPECT_EQ(rig.find(2002)->plain(), rig.find(2002)->descriptor->defaultValue) << "reset";
    EXPECT_EQ(rig.find(1001)->plain(), 3.0) << "an instance setting the chunk lacks is kept";
    EXPECT_EQ(rig.customNames().size(), 1u);
    EXPECT_EQ(rig.displayName(6000), "Hi");
    ASSERT_EQ(rig.routings().size(), 2u);
    EXPECT_EQ(rig.routings()[0].depth, 0.0);
    EXPECT_EQ(rig.routings()[1].source, 1);
    EXPECT_EQ(rig.customEdges.load(), 0x3F);
    EXPECT_EQ(rig.customAudible.load(), 0x0F);
    EXPECT_EQ(rig.effectOrderArray(), (std::array<int, 6>{4, 3, 2, 1, 0, 5}));
    EXPECT_EQ(rig.effectsOpen, 0x30) << "the newly added sixth effect shows open";
    EXPECT_FALSE(rig.tuningActive());

    rig.setExternalTuning(quarterToneUp());
    ChunkBuilder v8 = ChunkBuilder::start(8, 0);
    v8.u32(0).u32(0).middle({0, 0, 1, 2, 3, 4});
    ASSERT_TRUE(rig.loadStateFromBytes(v8.bytes));
    EXPECT_TRUE(rig.tuningActive()) << "version 8 keeps the tuning";
    EXPECT_EQ(rig.find(1000)->plain(), rig.find(1000)->descriptor->defaultValue);
    EXPECT_EQ(rig.effectOrder(), ParameterRig::kDefaultEffectOrder);
    EXPECT_EQ(rig.effectsOpen, 3);
    EXPECT_TRUE(rig.routings().empty());
}

// A host stream that moves one byte per call, or fails after `limit` bytes.
struct TrickleStream {
    Bytes bytes;
    size_t at = 0;
    size_t limit = SIZE_MAX;
    clap_istream_t in{this, [](const clap_istream_t* s, void* out, uint64_t) -> int64_t {
                          auto& t = *static_cast<TrickleStream*>(s->ctx);
                          if (t.at >= t.bytes.size()) return 0;
                          *static_cast<uint8_t*>(out) = t.bytes[t.at++];
                          return 1;
                      }};
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* data, uint64_t) -> int64_t {
                           auto& t = *static_cast<TrickleStream*>(s->ctx);
                           if (t.bytes.size() >= t.limit) return -1;
                           t.bytes.push_back(*static_cast<const uint8_t*>(data));
                           return 1;
                       }};
};

TEST(StateChunk, HostStreamsMovingAByteAtATime) {
    ParameterRig source;
    shape(source);
    TrickleStream stream;
    ASSERT_TRUE(source.saveState(stream.out));
    EXPECT_EQ(stream.bytes, source.saveStateToBytes());
    ParameterRig target;
    ASSERT_TRUE(target.loadState(stream.in));
    EXPECT_EQ(target.saveStateToBytes(), stream.bytes);

    TrickleStream full;
    full.limit = 100;
    EXPECT_FALSE(source.saveState(full.out)) << "a failed write is reported";
}

// ---- the gesture recorder's loop after the chunk ---------------------------------------------

// A loop unlike the empty one in every part the section carries; lane 3 at its longest.
GestureSnapshot recordedLoop() {
    GestureSnapshot loop;
    loop.measures = 3;
    loop.targetIds = {6000, 3002, 0, 6003};
    loop.lanes[0] = {0.0f, 0.25f, NAN, 1.0f};
    loop.lanes[3].assign(GestureLoop::kLanePoints, 0.5f);
    return loop;
}

void expectSameLoop(const GestureSnapshot& got, const GestureSnapshot& expected) {
    EXPECT_EQ(got.measures, expected.measures);
    EXPECT_EQ(got.targetIds, expected.targetIds);
    for (size_t k = 0; k < got.lanes.size(); ++k)
        EXPECT_EQ(encodeLaneHex(got.lanes[k]), encodeLaneHex(expected.lanes[k])) << "lane " << k;
}

// A loop section around the given lane texts (measures 3, targets 6000 and 3002), with `extra`
// bytes at the end of its body.
Bytes loopSection(const std::array<std::string, 4>& lanes, const Bytes& extra = {}) {
    ChunkBuilder body;
    body.u32(3).u32(6000).u32(3002).u32(0).u32(0);
    for (const std::string& lane : lanes)
        body.text(lane);
    body.bytes.insert(body.bytes.end(), extra.begin(), extra.end());
    ChunkBuilder section;
    section.raw({'Z', 'V', 'G', 'L'}).u32(static_cast<uint32_t>(body.bytes.size()));
    section.bytes.insert(section.bytes.end(), body.bytes.begin(), body.bytes.end());
    return section.bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StateChunkLoop, FollowsTheChunkAsATaggedSectionInPresetLaneText) {
    ParameterRig rig;
    shape(rig);
    const GestureSnapshot loop = recordedLoop();
    const Bytes plain = rig.saveStateToBytes();
    const Bytes withLoop = rig.saveStateToBytes(&loop);
    ASSERT_GT(withLoop.size(), plain.size());
    EXPECT_EQ(Bytes(withLoop.begin(), withLoop.begin() + long(plain.size())), plain)
        << "the chunk itself is unchanged";

    ChunkBuilder body;
    body.u32(3).u32(6000).u32(3002).u32(0).u32(6003);
    body.text("00004000fffffffe").text("").text("");
    std::string lane3;
    for (int i = 0; i < GestureLoop::kLanePoints; ++i)
        lane3 += "7fff";
    body.text(lane3);
    ChunkBuilder section;
    section.raw({'Z', 'V', 'G', 'L'}).u32(static_cast<uint32_t>(body.bytes.size()));
    EXPECT_EQ(withLoop, plain + section.bytes + body.bytes);
    EXPECT_EQ(rig.saveStateToBytes(&loop), withLoop) << "saved twice, byte-identical";
}

TEST(StateChunkLoop, RoundTripRestoresTheLoopAndSavesIdentically) {
    ParameterRig source;
    shape(source);
    const GestureSnapshot recorded = recordedLoop();
    const Bytes saved = source.saveStateToBytes(&recorded);

    ParameterRig target;
    GestureSnapshot loop;
    ASSERT_TRUE(target.loadStateFromBytes(saved, &loop));
    expectSameLoop(loop, recorded);
    EXPECT_EQ(target.saveStateToBytes(&loop), saved);
    EXPECT_EQ(target.find(3002)->plain(), 1234.5) << "and the chunk as before";

    ParameterRig plainReader;
    ASSERT_TRUE(plainReader.loadStateFromBytes(saved)) << "a reader that wants no loop";
    EXPECT_EQ(plainReader.saveStateToBytes(), source.saveStateToBytes());
}

TEST(StateChunkLoop, AChunkWithoutALoopGivesTheEmptyLoop) {
    ParameterRig source;
    shape(source);
    const Bytes plain = source.saveStateToBytes();
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"the chunk alone", plain},
        {"other bytes after it", plain + Bytes{1, 2, 3}},
        {"another tag after it", plain + Bytes{'Z', 'V', 'G', 'X', 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ParameterRig rig;
        GestureSnapshot loop = recordedLoop();
        ASSERT_TRUE(rig.loadStateFromBytes(c.bytes, &loop)) << c.what;
        expectSameLoop(loop, GestureSnapshot{});
        EXPECT_EQ(rig.saveStateToBytes(), plain) << c.what;
    }
}

TEST(StateChunkLoop, ADamagedLoopRefusesTheWholeChunk) {
    ParameterRig source;
    shape(source);
    const Bytes plain = source.saveStateToBytes();
    const GestureSnapshot recorded = recordedLoop();
    const Bytes whole = source.saveStateToBytes(&recorded);
    const long lengthAt = long(plain.size()) + 4;
    Bytes tooLong = whole;
    std::fill_n(tooLong.begin() + lengthAt, 4, 0xFF);
    Bytes endsInsideALane = plain + loopSection({"0000", "", "", "fffe"});
    endsInsideALane[size_t(lengthAt)] -= 1; // the body claims one byte less than its lanes
    endsInsideALane.pop_back();
    std::string overLong;
    for (int i = 0; i <= GestureLoop::kLanePoints; ++i)
        overLong += "0000";

    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a tag cut short", plain + Bytes{'Z', 'V', 'G'}},
        {"a body longer than any loop", tooLong},
        {"a body that ends inside a lane", endsInsideALane},
        {"a byte to spare in the body", plain + loopSection({"0000", "", "", ""}, {0})},
        {"a lane of part of a point", plain + loopSection({"00004000fff", "", "", ""})},
        {"a lane that is not hex", plain + loopSection({"0000zz00", "", "", ""})},
        {"a lane over 1537 points", plain + loopSection({"", overLong, "", ""})},
    };
    const auto expectRefused = [](const Bytes& bytes, const std::string& what) {
        ParameterRig rig;
        rig.find(3002)->setPlain(500.0);
        GestureSnapshot loop = recordedLoop();
        const Bytes before = rig.saveStateToBytes();
        EXPECT_FALSE(rig.loadStateFromBytes(bytes, &loop)) << what;
        EXPECT_EQ(rig.saveStateToBytes(), before) << what;
        EXPECT_EQ(rig.at(0)->changeCount.load(), 0) << what;
        expectSameLoop(loop, recordedLoop());
    };
    for (const auto& c : cases)
        expectRefused(c.bytes, c.what);
    for (size_t size = plain.size() + 1; size < whole.size(); size += 97)
        expectRefused(Bytes(whole.begin(), whole.begin() + long(size)),
                      "cut after " + std::to_string(size) + " bytes");
}

} // namespace
