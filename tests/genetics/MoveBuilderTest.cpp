// The Move record and its builder: which moves are kept, and how a value move and writeValue
// book what they change.

#include "genetics/MoveBuilder.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Roles.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;

// Member order matters: members are initialised in declaration order, and `builder` refers to
// genome, roles, context, scales and out, so it must stay last. The genome comes from a default
// rig, and its roles are analysed from it.
struct BuilderFixture : testing::Test {
    zorvalinth::ParameterRig rig;
    Genome genome = captureGenome(rig);
    Roles roles = analyseRoles(genome);
    Context context{&rig, {true, true, true, true, true, true, true, true}};
    // Scales for generation 1 are used by every test here.
    Scales scales = scalesFor(1);
    std::vector<Move> out;
    Builder builder{genome, roles, context, scales, out};
};

// The test shows that weights of zero, minus one and NaN are all dropped: nothing reaches `out`
// for any of them.
TEST_F(BuilderFixture, KeepsOnlyMovesWithAPositiveWeight) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double w : {0.0, -1.0, nan})
        builder.param(Filter, w, 3003, "Resonance", stepConst(1), true, kGroupNone);
    EXPECT_TRUE(out.empty());
    // A compound move with a positive weight is kept with its category, weight, flag, group, ids
    // and label exactly as given.
    builder.compound(
        Voice, 0.25, {1002, 1003}, "Mono", [](Genome&, Rng&) {}, false, kGroupVoiceMode);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].category, Voice);
    EXPECT_EQ(out[0].weight, 0.25);
    EXPECT_FALSE(out[0].flag);
    EXPECT_EQ(out[0].group, kGroupVoiceMode);
    EXPECT_EQ(out[0].ids, (std::vector<uint32_t>{1002, 1003}));
    EXPECT_EQ(out[0].label, "Mono");

    // A default-built Move has no apply function and zero weight; the builder never emits such a
    // move, as the first check shows.
    const Move blank;
    EXPECT_EQ(blank.category, Operators);
    EXPECT_EQ(blank.weight, 0.0);
    EXPECT_TRUE(blank.flag);
    EXPECT_EQ(blank.group, kGroupNone);
    EXPECT_FALSE(blank.apply);
}

// Three value moves check three edge cases. A constant step of 250 from 0 is clamped to 100, a
// step of 0 on an erased id is still booked and inserts the id, and an id without a descriptor
// keeps an unclamped 7.
TEST_F(BuilderFixture, AValueMoveClampsStoresAndBooksEvenWithoutChange) {
    builder.param(Filter, 1, 3003, "Resonance", stepConst(250), true, kGroupNone);
    builder.param(Filter, 1, 3004, "Drive", stepConst(0), true, kGroupNone);
    builder.param(Filter, 1, 3999, "Unknown", stepConst(7), true, kGroupNone);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].ids, (std::vector<uint32_t>{3003}));

    Genome child = genome;
    // Erasing the id makes its move start from 0 and insert it, which changes[1] then checks.
    child.values.erase(3004);
    // The steps are constant, so the draws from this generator do not affect the values checked
    // below.
    Rng rng(1);
    for (const Move& m : out)
        m.apply(child, rng);
    ASSERT_EQ(child.changes.size(), 3u);
    const Change& q = child.changes[0];
    EXPECT_EQ(q.kind, Change::Value);
    EXPECT_EQ(q.id, 3003u);
    EXPECT_EQ(q.source, 0);
    EXPECT_EQ(q.before, 0.0);
    EXPECT_EQ(q.after, 100.0) << "clamped to the range";
    EXPECT_EQ(q.byMove, 1);
    EXPECT_TRUE(q.note.empty());
    EXPECT_EQ(child.get(3003, -1), 100.0);
    EXPECT_EQ(child.changes[1].before, 0.0) << "a missing id starts from 0";
    EXPECT_EQ(child.changes[1].after, 0.0) << "booked although nothing changed";
    EXPECT_EQ(child.get(3004, -1), 0.0) << "and inserted";
    EXPECT_EQ(child.changes[2].after, 7.0) << "no descriptor: unclamped";
    EXPECT_TRUE(child.touched.empty()) << "touched ids are mutation's bookkeeping";
}

// Each write reads the value left by the previous one. 2001 goes from its default 100 to 50, then
// a write of -5 is booked as 50 to 0 after clamping. Every write is marked as made by a move.
TEST_F(BuilderFixture, WriteValueBooksEveryWriteInOrder) {
    Genome child = genome;
    writeValue(child, &rig, 2001, 50);
    writeValue(child, &rig, 2001, -5);
    writeValue(child, &rig, 2129, 30);
    ASSERT_EQ(child.changes.size(), 3u);
    EXPECT_EQ(child.changes[0].before, 100.0);
    EXPECT_EQ(child.changes[0].after, 50.0);
    EXPECT_EQ(child.changes[1].before, 50.0);
    EXPECT_EQ(child.changes[1].after, 0.0);
    EXPECT_EQ(child.changes[2].id, 2129u);
    for (const Change& c : child.changes)
        EXPECT_EQ(c.byMove, 1);
}

// Both adders read the genome when called. Moves offered before the delay is switched in are not
// kept, and moves offered afterwards are.
TEST_F(BuilderFixture, EffectAddersSkipIdleParameters) {
    // Every effect starts bypassed, so its parameters are idle.
    builder.addEffectStep(2, 5033, "Delay mix", 10, 20, 0, 100);
    builder.addEffectRatioStep(2, 5034, "Delay time", 1.2, 1.5, 4, 1000);
    EXPECT_TRUE(out.empty());

    genome.set(5032, 0); // delay in
    // The upper bound of 60 is what the apply below clamps to.
    builder.addEffectStep(2, 5033, "Delay mix", 10, 20, 0, 60);
    builder.addEffectRatioStep(2, 5034, "Delay time", 1.2, 1.5, 4, 1000);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].category, Effects);
    EXPECT_TRUE(out[0].flag);
    // The group here is the first argument passed to the adders, not kGroupNone.
    EXPECT_EQ(out[0].group, 0);

    Genome child = genome;
    Rng rng(1); // U = 0.134.., 0.136..: +U[10, 20) x 1.5
    out[0].apply(child, rng);
    EXPECT_EQ(child.get(5033, 0), 60.0) << "100 + a step, clamped to the adder's upper bound";
}

} // namespace
