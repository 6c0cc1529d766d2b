// Preset files: the written layout byte for byte, the reader's handling of each element kind,
// round trips and safe saving.

#include "presets/PresetFile.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "presets/PresetMeta.h"
#include "presets/PresetText.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

namespace {

using namespace zorvalinth;
using ovclap::PresetMeta;

// Marks a lane point with no recorded value; the writer encodes it as ffff and the reader gives it
// back as NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kFreq = 3002;         // 20..20000 Hz, default 20000, modulatable
constexpr uint32_t kMacro1Id = 6000;     // 0..100, default 0
constexpr uint32_t kOversampling = 1001; // global: never in presets

// A preset text around some body lines.
std::string preset(const std::string& body) {
    // Puts the body lines after the start tag and an empty Parameters group before the end tag, so
    // every text built here carries both markers the reader requires and is accepted as a preset.
    return "<UnitSettings PresetName=\"T\">\n" + body + "  <Parameters>\n  </Parameters>\n" +
           "</UnitSettings>\n";
}

// The PARAM lines the writer gives for a rig, built from the table with C's formatting.
std::string expectedParameterLines(const ParameterRig& rig) {
    // Lists one PARAM line per parameter in descriptor-table order and skips globals, so any
    // change to the writer's ordering or filtering fails every layout test that uses this.
    std::string lines = "  <Parameters>\n";
    for (const ParameterDescriptor& d : parameterDescriptors()) {
        if (d.isGlobal) continue;
        char value[64];
        // %.17g prints enough significant digits for any double to read back to the same bits,
        // which the write-read-write test relies on.
        std::snprintf(value, sizeof value, "%.17g", rig.find(d.id)->plain());
        // The name is escaped like any other attribute value, while the id is plain decimal.
        lines += "    <PARAM id=\"" + std::to_string(d.id) + "\" name=\"" +
                 ovclap::escapeXml(d.name) + "\" value=\"" + value + "\"/>\n";
    }
    return lines + "  </Parameters>\n";
}

// Fixture sharing one rig and one gesture snapshot across a test; load() reads a text into both
// and reports whether it was taken as a preset.
class PresetFile : public ::testing::Test {
protected:
    double value(uint32_t id) const { return rig.find(id)->plain(); }
    void set(uint32_t id, double v) { rig.find(id)->setPlain(v); }
    // Passes the fixture's snapshot so the gesture part of each text is read as well.
    bool load(const std::string& text) { return applyPresetText(rig, text, &gesture); }

    ParameterRig rig;
    GestureSnapshot gesture;
};

// ---- writing ----

TEST_F(PresetFile, WritesTheCompleteLayout) {
    // The name mixes quotes, an ampersand, angle brackets and an apostrophe: the expected text
    // escapes the first four and keeps the apostrophe, and the notes keep their newline raw while
    // escaping the ampersand.
    const PresetMeta meta{"A \"b\" & <c>'s", "Me", "one\ntwo & three", {"Bass", "<Dark>"}};
    rig.setEffectOrder({4, 0, 3, 1, 2, 5});
    rig.customEdges = 5;
    rig.customAudible = 9;
    // The routing has to exist before its depth can be set; depth 0.3 then appears as
    // 0.29999999999999999, its %.17g form.
    ASSERT_TRUE(rig.addRouting(1, kFreq));
    rig.setRoutingDepth(1, kFreq, 0.3);
    // Names are set with 6000 first, yet the expected Names group lists 3002 before 6000, so names
    // come out sorted by id; the global's name is left out.
    rig.setDisplayName(kMacro1Id, "Bright");
    rig.setDisplayName(kFreq, "Cut \"off\"");
    rig.setDisplayName(kOversampling, "not a sound's name");
    set(kFreq, 632.4555320336759);
    // The targets hold two zeros that are still written, while lanes 1 and 2 stay empty and
    // produce no Lane element.
    GestureSnapshot g;
    g.measures = 4;
    g.targetIds = {static_cast<int32_t>(kFreq), 0, 0, 6001};
    // Each point becomes four hex digits: 0.0 gives 0000, 1.0 gives fffe, NaN gives ffff, and 0.5
    // gives 7fff, since 0.5 × 65534 = 32767.
    g.lanes[0] = {0.0f, 1.0f, kNaN};
    g.lanes[3] = {0.5f};

    // The element order is fixed: metadata, effect order, graph masks, open modules, routings,
    // names, perform targets, gesture, and the parameters last.
    EXPECT_EQ(presetFileText(meta, rig, &g),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "\n"
              "<UnitSettings PresetName=\"A &quot;b&quot; &amp; &lt;c&gt;'s\" Version=\"65536\" "
              "Author=\"Me\">\n"
              "  <Notes>one\ntwo &amp; three</Notes>\n"
              "  <Tags>\n"
              "    <Tag name=\"Bass\"/>\n"
              "    <Tag name=\"&lt;Dark&gt;\"/>\n"
              "  </Tags>\n"
              "  <Effects order=\"4 0 3 1 2 5\"/>\n"
              "  <Graph edges=\"5\" audible=\"9\"/>\n"
              "  <Modules open=\"4294967295\"/>\n"
              "  <Modulation>\n"
              "    <Mod source=\"1\" target=\"3002\" depth=\"0.29999999999999999\"/>\n"
              "  </Modulation>\n"
              "  <Names>\n"
              "    <Name id=\"3002\" text=\"Cut &quot;off&quot;\"/>\n"
              "    <Name id=\"6000\" text=\"Bright\"/>\n"
              "  </Names>\n"
              "  <Perform targets=\"3002 0 0 6001\"/>\n"
              "  <Gesture measures=\"4\">\n"
              "    <Lane macro=\"0\" data=\"0000fffeffff\"/>\n"
              "    <Lane macro=\"3\" data=\"7fff\"/>\n"
              "  </Gesture>\n" +
                  expectedParameterLines(rig) + "</UnitSettings>\n");
}

TEST_F(PresetFile, LeavesOutEmptyGroupsAndTheGesturePartWithoutARecorder) {
    // A default rig writes the six effects in order, edges 0, audible 15 and the open mask as
    // 4294967295, the unsigned form of -1; an empty tag list becomes a self-closed Tags element.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                             "<UnitSettings PresetName=\"Init\" Version=\"65536\" Author=\"\">\n"
                             "  <Notes></Notes>\n"
                             "  <Tags/>\n"
                             "  <Effects order=\"0 1 2 3 4 5\"/>\n"
                             "  <Graph edges=\"0\" audible=\"15\"/>\n"
                             "  <Modules open=\"4294967295\"/>\n";
    // Both writes below share this tail, since the rig's parameter values do not change between
    // them.
    const std::string tail = expectedParameterLines(rig) + "</UnitSettings>\n";
    const PresetMeta meta{"Init", "", "", {}};
    // A snapshot with no targets and no lanes adds neither a Perform nor a Gesture element.
    const GestureSnapshot idle; // no targets, no lanes
    EXPECT_EQ(presetFileText(meta, rig, &idle), head + tail);

    // This snapshot has content but is never handed to the writer: a null snapshot leaves the
    // gesture part out, and a global's display name still adds no Names group.
    GestureSnapshot g;
    g.targetIds[2] = static_cast<int32_t>(kFreq);
    g.lanes[1] = {0.25f};
    rig.setDisplayName(kOversampling, "global names stay out");
    EXPECT_EQ(presetFileText(meta, rig, nullptr), head + tail);
}

// The body must depend neither on the order in which names were set nor on earlier writes, so two
// rigs holding the same names give equal text.
TEST_F(PresetFile, BodyIsStableForAnUnchangedRigWhateverTheNameInsertionOrder) {
    // Appended rather than "n" + to_string(id), which upsets GCC 12's -Wrestrict at -O3.
    const auto name = [](uint32_t id) { return std::string("n").append(std::to_string(id)); };
    ParameterRig other;
    for (uint32_t id : {6000u, 6001u, 6002u, 6003u, 3002u, 3000u})
        rig.setDisplayName(id, name(id));
    for (uint32_t id : {3000u, 6003u, 3002u, 6001u, 6000u, 6002u})
        other.setDisplayName(id, name(id));
    // The body ends with the Parameters group and does not include the closing UnitSettings tag.
    const std::string body = writePresetBody(rig, nullptr);
    EXPECT_EQ(writePresetBody(rig, nullptr), body);
    EXPECT_EQ(writePresetBody(other, nullptr), body);
    EXPECT_TRUE(body.ends_with("\n  </Parameters>\n"));
}

// A modules mask of -1 counts as matching any mask in presetBodiesMatch, while every other
// difference, such as a changed macro value, still makes the bodies differ.
TEST_F(PresetFile, BodiesMatchWhenOnlyAnUnsetModuleMaskDiffers) {
    // Each call changes the shared rig and writes its body at once, so a and b are taken one after
    // the other from the same rig.
    const auto body = [this](int32_t modules, double macro) {
        rig.modulesOpen = modules;
        set(kMacro1Id, macro);
        return writePresetBody(rig, nullptr);
    };
    const struct {
        int32_t a, b;
        double macroB;
        bool match;
    } cases[] = {
        {5, 5, 0, true},     // the same patch
        {-1, 5, 0, true},    // a sound that does not say which modules are open
        {5, -1, 0, true},    // either side
        {-1, -1, 0, true},   //
        {5, 7, 0, false},    // two masks that were set and differ
        {-1, 5, 40, false},  // anything else that differs still counts
        {5, 5, 40, false},   //
        {-1, -1, 40, false}, //
    };
    // Both argument orders are checked, so the match has to be symmetric.
    for (const auto& c : cases) {
        const std::string a = body(c.a, 0);
        const std::string b = body(c.b, c.macroB);
        EXPECT_EQ(presetBodiesMatch(a, b), c.match)
            << c.a << " against " << c.b << ", " << c.macroB;
        EXPECT_EQ(presetBodiesMatch(b, a), c.match);
    }
    // A text that is no body at all never matches a real body.
    EXPECT_FALSE(presetBodiesMatch("no body", body(-1, 0)));
}

// ---- reading ----

TEST_F(PresetFile, MarkersAloneMakeAPresetThatResetsTheSound) {
    set(kFreq, 100.0);
    // Every part of the sound is moved off its default first, so the checks below show which parts
    // a bare preset resets and which it keeps.
    rig.setEffectOrder({5, 4, 3, 2, 1, 0});
    ASSERT_TRUE(rig.addRouting(1, kFreq));
    rig.setDisplayName(kMacro1Id, "Bright");
    rig.setDisplayName(kOversampling, "Kept");
    rig.customEdges = 7;
    rig.customAudible = 3;
    rig.modulesOpen = 12;
    set(kOversampling, 2.0);
    gesture.lanes[0] = {1.0f};
    gesture.measures = 7;
    gesture.targetIds[0] = 5;

    // Only the two markers are needed, in either order and without being well formed, for the text
    // to count as a preset.
    ASSERT_TRUE(load("<Parameters<UnitSettings"));
    // Sound parameters, the effect order, routings and the names of sound parameters return to
    // their defaults, and the gesture returns to 2 measures with no lanes or targets.
    EXPECT_EQ(value(kFreq), 20000.0);
    EXPECT_EQ(rig.effectOrder(), ParameterRig::kDefaultEffectOrder);
    EXPECT_TRUE(rig.routings().empty());
    EXPECT_EQ(rig.displayName(kMacro1Id), "Macro 1");
    EXPECT_EQ(rig.displayName(kOversampling), "Kept") << "names of globals stay";
    EXPECT_EQ(value(kOversampling), 2.0) << "globals are no part of a sound";
    // The graph masks and the open-modules mask keep their values when the text has no element for
    // them.
    EXPECT_EQ(rig.customEdges.load(), 7) << "kept without a Graph element";
    EXPECT_EQ(rig.customAudible.load(), 3);
    EXPECT_EQ(rig.modulesOpen, 12);
    EXPECT_EQ(gesture.measures, 2);
    EXPECT_TRUE(gesture.lanes[0].empty());
    EXPECT_EQ(gesture.targetIds, (std::array<int32_t, 4>{}));
}

// A file that cannot be read as a preset gives its reason in the user's words, and the sound
// stays as it was: a FIFO is not waited on, a huge file not read whole.
TEST_F(PresetFile, RefusesTextsAndFilesThatAreNoPresetsAndChangesNothing) {
    set(kFreq, 100.0);
    // The measures are moved off the default so that any change made by a refused load would show.
    gesture.measures = 7;
    // Each marker must appear in full and with exactly this case, and an empty text is refused.
    for (const std::string text : {"", "<UnitSettings>", "<Parameters>",
                                   "<unitsettings><parameters>", "<UnitSetting <Parameter"})
        EXPECT_FALSE(load(text)) << text;

    zvtest::TempDir dir;
    const auto at = [&](const char* name) { return dir.path() / name; };
    // The file starts as a valid preset but runs past kMaxPresetFileBytes, so it is refused on
    // size alone.
    zvtest::writeFile(at("big.ovpreset"),
                      preset("") + std::string(ovclap::kMaxPresetFileBytes, ' '));
    zvtest::writeFile(at("empty.ovpreset"), "");
    // The first 40 bytes end partway through the Parameters marker.
    zvtest::writeFile(at("damaged.ovpreset"), preset("").substr(0, 40));
    zvtest::writeFile(at("locked.ovpreset"), preset(""));
    // With every permission bit cleared, a plain user cannot open the file.
    std::filesystem::permissions(at("locked.ovpreset"), std::filesystem::perms::none);
    std::filesystem::create_directory(at("folder.ovpreset"));
    ASSERT_EQ(::mkfifo(at("fifo.ovpreset").c_str(), 0644), 0);
    // Adding execute for others lets a user other than the directory's owner reach the files
    // inside by path.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.ovpreset", "No such file or directory"},
        {"empty.ovpreset", "Not a Zorvalinth preset"},
        {"damaged.ovpreset", "Not a Zorvalinth preset"},
        {"big.ovpreset", "Too large to be a preset"},
        {"folder.ovpreset", "Is a folder"},
        {"fifo.ovpreset", "Not a regular file"},
        {"locked.ovpreset", "Permission denied"}, // read by a plain user
    };
    // Each load runs in a child process after becomePlainUser; the child returns the error's
    // message and adds a note if the frequency or the measures changed, so a refused file that
    // still altered the sound fails the comparison.
    for (const auto& c : cases) {
        const std::string said = zvtest::inChild(zvtest::becomePlainUser, [&] {
            const std::error_code error = applyPresetFile(rig, at(c.name), &gesture);
            const bool kept = value(kFreq) == 100.0 && gesture.measures == 7;
            return error.message() + (kept ? "" : " (the sound changed)");
        });
        EXPECT_EQ(said, c.reason) << c.name;
    }

    // isValidPreset checks the same two markers and stores the unescaped PresetName; with no
    // PresetName present, the name is set to empty rather than left as "x".
    std::string name = "x";
    EXPECT_TRUE(isValidPreset("<UnitSettings PresetName=\"a &amp; b\"><Parameters>", &name));
    EXPECT_EQ(name, "a & b");
    EXPECT_TRUE(isValidPreset("<Parameters><UnitSettings>", &name));
    EXPECT_EQ(name, "");
}

// Unread positions keep the default order's number at that position, so "4 0 3 1 2" becomes 4 0 3
// 1 2 5; leading whitespace and a plus sign are accepted, and a result that is no permutation of 0
// to 5, or holds a negative or overflowing number, gives the default order.
TEST_F(PresetFile, ReadsTheEffectOrderUpToSixNumbers) {
    struct Case {
        const char* order;
        std::array<int, 6> expected;
    };
    const Case cases[] = {
        {"4 0 3 1 2", {4, 0, 3, 1, 2, 5}},
        {"5 4 3 2 1 0 9", {5, 4, 3, 2, 1, 0}}, // a seventh number is not read
        {"  +1\t0 2 3 4 5", {1, 0, 2, 3, 4, 5}},
        {"0 0 1 2 3 4", {0, 1, 2, 3, 4, 5}}, // no permutation
        {"4,0,3", {0, 1, 2, 3, 4, 5}},       // reads 4 1 2 3 4 5: no permutation
        {"1 0 2 3 4 99999999999999999999", {0, 1, 2, 3, 4, 5}},
        {"1 0 -2 3 4 5", {0, 1, 2, 3, 4, 5}},
        {"", {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // The order is reversed before each load, so a default result shows the load replaced the
        // order rather than kept it.
        rig.setEffectOrder({5, 4, 3, 2, 1, 0});
        ASSERT_TRUE(load(preset(std::string("  <Effects order=\"") + c.order + "\"/>\n")));
        EXPECT_EQ(rig.effectOrderArray(), c.expected) << c.order;
    }
}

// The edges and audible masks are read only when both appear in the same Graph element, written
// with double quotes and no spaces around '='; 300 wraps to 44 and a value that is not a number
// reads as 0. The open mask reads as unsigned 32-bit, so 4294967295 gives -1, 4294967296 also
// gives -1, and an empty value keeps the old mask.
TEST_F(PresetFile, ReadsGraphMasksOnlyInPairsAndTheOpenModulesMask) {
    struct Case {
        const char* element;
        uint8_t edges;
        uint8_t audible;
        int32_t open;
    };
    const Case cases[] = {
        {"<Graph edges=\"5\" audible=\"9\"/><Modules open=\"4294967295\"/>", 5, 9, -1},
        {"<Graph audible=\"9\" edges=\"300\"/><Modules open=\"12\"/>", 44, 9, 12},
        {"<Graph edges=\"x\" audible=\"1\"/><Modules open=\"4294967296\"/>", 0, 1, -1},
        {"<Graph edges=\"5\"/><Modules open=\"\"/>", 1, 2, 3}, // one mask: neither is read
        {"<Graph edges=\"5\"/> audible=\"9\"", 1, 2, 3},       // outside the element
        {"<Graph  edges = \"5\" audible='9'/>", 1, 2, 3},
    };
    for (const Case& c : cases) {
        // The masks are set to 1, 2 and 3 before each load, so values that were kept can be told
        // apart from values that were read.
        rig.customEdges = 1;
        rig.customAudible = 2;
        rig.modulesOpen = 3;
        ASSERT_TRUE(load(preset(c.element)));
        EXPECT_EQ(rig.customEdges.load(), c.edges) << c.element;
        EXPECT_EQ(rig.customAudible.load(), c.audible) << c.element;
        EXPECT_EQ(rig.modulesOpen, c.open) << c.element;
    }
}

// The first Mod for a source and target pair wins, and attributes may come in any order. Depth
// clamps, so 2 gives 1.0; a missing depth or nan gives 1.0, "0.5x" reads as 0.5 and "x" as 0. A
// source or target that is empty, has trailing characters, is negative or out of range, or names a
// global drops its row; 264, which would wrap to 8 in a byte, is dropped.
TEST_F(PresetFile, ReadsRoutingsFirstOneWinsAndBadOnesAreSkipped) {
    const std::string mods = "  <Modulation>\n"
                             "    <Mod source=\"1\" target=\"3002\" depth=\"-0.5\"/>\n"
                             "    <Mod source=\"1\" target=\"3002\" depth=\"0.25\"/>\n"
                             "    <Mod depth=\"nan\" target=\"3003\" source=\"1\"/>\n"
                             "    <Mod source=\"2\" target=\"3002\" depth=\"2\"/>\n"
                             "    <Mod source=\"3\" target=\"3002\" low=\"0\" high=\"1\"/>\n"
                             "    <Mod source=\"4\" target=\"3002\" depth=\"0.5x\"/>\n"
                             "    <Mod source=\"5\" target=\"3002\" depth=\"x\"/>\n"
                             "    <Mod source=\"8x\" target=\"3003\"/>\n"
                             "    <Mod source=\"264\" target=\"3003\"/>\n"
                             "    <Mod source=\"6\" target=\"4294970298\"/>\n"
                             "    <Mod source=\"6\" target=\"-3002\"/>\n"
                             "    <Mod source=\"\" target=\"3003\"/>\n"
                             "    <Mod source=\"7\" target=\"1001\"/>\n"
                             "  </Modulation>\n";
    // The routing set before the load has to be gone afterwards, since no expected row has source
    // 9.
    ASSERT_TRUE(rig.addRouting(9, kFreq));
    ASSERT_TRUE(load(preset(mods)));
    struct Row {
        uint8_t source;
        uint32_t target;
        double depth;
    };
    // Rows follow file order: the 3003 row comes second because the duplicate 3002 row before it
    // was dropped.
    const Row expected[] = {{1, 3002, -0.5}, {1, 3003, 1.0}, {2, 3002, 1.0},
                            {3, 3002, 1.0},  {4, 3002, 0.5}, {5, 3002, 0.0}};
    ASSERT_EQ(rig.routings().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(rig.routings()[i].source, expected[i].source) << i;
        EXPECT_EQ(rig.routings()[i].targetId, expected[i].target) << i;
        EXPECT_EQ(rig.routings()[i].depth, expected[i].depth) << i;
    }
}

// Names missing from the file return to their defaults. Entities are unescaped only once, global
// ids and ids past 32 bits are skipped, and a text longer than 256 characters is cut to its first
// 256.
TEST_F(PresetFile, ReadsNamesOfSoundParametersOnly) {
    rig.setDisplayName(6001, "gone after the load");
    ASSERT_TRUE(load(preset("  <Names>\n"
                            "    <Name id=\"6000\" text=\"a &amp;lt; b\"/>\n"
                            "    <Name id=\"1001\" text=\"global\"/>\n"
                            "    <Name id=\"4294973296\" text=\"wrapped 6000\"/>\n"
                            "    <Name id=\"6002\" text=\"" +
                            std::string(300, 'n') + "\"/>\n" + "  </Names>\n")));
    EXPECT_EQ(rig.displayName(6000), "a &lt; b");
    EXPECT_EQ(rig.displayName(6001), "Macro 2");
    EXPECT_EQ(rig.displayName(1001), "Oversampling");
    EXPECT_EQ(rig.displayName(6002), std::string(256, 'n'));
}

// The frequency is set to 1000 before each load, so 20000 means the load reset it to its default
// and then applied nothing. A value must be a complete number with nothing after it, though a
// leading space and a plus sign are allowed; nan is skipped, -inf, -1e999 and 5 all clamp to the
// minimum of 20, and the last PARAM for an id wins.
TEST_F(PresetFile, ReadsParameterValuesClampedAndSkipsWhatIsNoNumber) {
    struct Case {
        const char* line;
        double freq; // value of 3002 afterwards (default 20000)
    };
    const Case cases[] = {
        {"<PARAM id=\"3002\" value=\"440\"/>", 440.0},
        {"<PARAM value=\" +0.5e3\" name=\"Freq\" id=\"3002\"/>", 500.0},
        {"<PARAM id=\"3002\" value=\"1.5x\"/>", 20000.0},
        {"<PARAM id=\"3002\" value=\"\"/>", 20000.0},
        {"<PARAM id=\"3002\" value=\"nan\"/>", 20000.0},
        {"<PARAM id=\"3002\" value=\"inf\"/>", 20000.0},
        {"<PARAM id=\"3002\" value=\"-inf\"/>", 20.0},
        {"<PARAM id=\"3002\" value=\"-1e999\"/>", 20.0},
        {"<PARAM id=\"3002\" value=\"5\"/>", 20.0},
        {"<PARAM id=\"3002\" value=\"30\"/><PARAM id=\"3002\" value=\"40\"/>", 40.0},
        {"<PARAM id=\"4294970298\" value=\"30\"/>", 20000.0}, // 2^32 + 3002
        {"<PARAM id=\"3002x\" value=\"30\"/>", 20000.0},
        {"<PARAM id = \"3002\" value=\"30\"/>", 20000.0},
        {"<PARAM id='3002' value='30'/>", 20000.0},
        {"<PARAM\tid=\"3002\" value=\"30\"/>", 20000.0},
        {"<PARAM id=\"3002\" value=\"30\">", 20000.0}, // no "/>": the loop ends
    };
    for (const Case& c : cases) {
        set(kFreq, 1000.0);
        ASSERT_TRUE(load(preset(c.line)));
        EXPECT_EQ(value(kFreq), c.freq) << c.line;
    }
    set(kOversampling, 1.0);
    ASSERT_TRUE(load(preset("<PARAM id=\"1001\" value=\"3\"/><PARAM id=\"2006\" value=\"3\"/>")));
    // Values in the file for globals are not applied, so the oversampling value stays at 1
    // although the file gives 3.
    EXPECT_EQ(value(kOversampling), 1.0) << "global parameters are skipped";
}

TEST_F(PresetFile, ReadsTheGesturePartIntoTheSnapshot) {
    // With only three targets in Perform, the fourth target is 0. Lanes for macro -1 or 4 are
    // skipped, a data group that is not hex empties its lane, a later lane replaces an earlier one
    // for the same macro, and a Lane after the Gesture end tag is not read.
    ASSERT_TRUE(load(preset("  <Perform targets=\"3002 0 6001\"/>\n"
                            "  <Gesture measures=\"5\">\n"
                            "    <Lane macro=\"2\" data=\"0000\"/>\n"
                            "    <Lane macro=\"-1\" data=\"0000\"/>\n"
                            "    <Lane macro=\"4\" data=\"0000\"/>\n"
                            "    <Lane macro=\"0\" data=\"fffe0000ffff\"/>\n"
                            "    <Lane macro=\"2\" data=\"7fff\"/>\n"
                            "    <Lane macro=\"1\" data=\"zz00\"/>\n"
                            "  </Gesture>\n"
                            "    <Lane macro=\"3\" data=\"0000\"/>\n")));
    EXPECT_EQ(gesture.measures, 5);
    EXPECT_EQ(gesture.targetIds, (std::array<int32_t, 4>{3002, 0, 6001, 0}));
    ASSERT_EQ(gesture.lanes[0].size(), 3u);
    EXPECT_EQ(gesture.lanes[0][0], 1.0f);
    EXPECT_TRUE(std::isnan(gesture.lanes[0][2]));
    EXPECT_TRUE(gesture.lanes[1].empty()) << "one bad group discards the lane";
    // 7fff is 32767, which reads back as 32767/65534, half of full scale.
    EXPECT_EQ(gesture.lanes[2], std::vector<float>{32767.0f / 65534.0f}) << "the later lane wins";
    EXPECT_TRUE(gesture.lanes[3].empty()) << "outside the Gesture element";

    // A self-closed Gesture element, zero measures and a measure count that is not a number each
    // leave the measures at the default of 2.
    for (const char* g : {"<Gesture measures=\"3\"/>", "<Gesture measures=\"0\"></Gesture>",
                          "<Gesture measures=\"x\"></Gesture>"}) {
        ASSERT_TRUE(load(preset(g)));
        EXPECT_EQ(gesture.measures, 2) << g;
    }

    GestureSnapshot untouched;
    untouched.measures = 7;
    // With a null snapshot the load still succeeds; untouched is never handed to the reader.
    ASSERT_TRUE(applyPresetText(rig, preset("<Gesture measures=\"3\"></Gesture>"), nullptr));
    EXPECT_EQ(untouched.measures, 7);
}

// ---- round trips ----

// A sound with every part set: random values, routings, names, graph, order and a loop.
void randomSound(ParameterRig& rig, GestureSnapshot& g, uint32_t seed) {
    std::mt19937 rng(seed);
    // Takes 24 random bits and scales them to the range 0 to 1, both ends included.
    const auto unit = [&] { return (rng() & 0xFFFFFF) / double(0xFFFFFF); };
    for (size_t i = 0; i < rig.size(); ++i) {
        ParameterState* s = rig.at(i);
        const ParameterDescriptor& d = *s->descriptor;
        // Picks a value spread evenly over each parameter's range, rounded for stepped parameters
        // so the parameter can hold it exactly.
        const double v = d.minValue + unit() * (d.maxValue - d.minValue);
        s->setPlain(d.stepped ? std::round(v) : v);
    }
    std::array<int, 6> order{0, 1, 2, 3, 4, 5};
    // Shuffles the six effects into a random permutation, which the reader accepts as an effect
    // order.
    std::shuffle(order.begin(), order.end(), rng);
    rig.setEffectOrder(order);
    // The edges and audible masks are kept within 6 and 4 bits, while the open mask takes all 32
    // bits and so can be -1 or any other value.
    rig.customEdges = static_cast<uint8_t>(rng() & 0x3F);
    rig.customAudible = static_cast<uint8_t>(rng() & 0x0F);
    rig.modulesOpen = static_cast<int32_t>(rng());
    // Makes 40 attempts with sources 1 to 29 and random targets; addRouting can refuse a pair, and
    // only accepted pairs get a depth between -1 and 1.
    for (int n = 0; n < 40; ++n) {
        const auto source = static_cast<uint8_t>(1 + rng() % 29);
        const uint32_t target = rig.at(rng() % rig.size())->descriptor->id;
        if (rig.addRouting(source, target)) rig.setRoutingDepth(source, target, unit() * 2.0 - 1.0);
    }
    // The names mix quotes, ampersands and angle brackets so that escaping is exercised in both
    // directions.
    for (int n = 0; n < 8; ++n)
        rig.setDisplayName(rig.at(rng() % rig.size())->descriptor->id,
                           "name \"" + std::to_string(rng()) + "\" & <" + std::to_string(n) + ">");
    g.measures = 1 + static_cast<int32_t>(rng() % 8);
    // Lanes get 0 to 299 points, one in five of them NaN and the rest k/65534 for k from 0 to
    // 65534, which is the grid the lane encoding stores.
    g.targetIds = {3002, 0, 6001, 3000};
    for (auto& lane : g.lanes) {
        lane.resize(rng() % 300);
        for (float& p : lane)
            p = rng() % 5 == 0 ? kNaN : static_cast<float>(rng() % 65535) / 65534.0f;
    }
}

// For eight seeds, a random sound is written, read into a fresh rig and snapshot, and written
// again; both texts must match, and every sound parameter must come back with the same bits.
TEST_F(PresetFile, WriteReadWriteGivesTheSameBytes) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        ParameterRig source;
        GestureSnapshot g;
        randomSound(source, g, seed);
        // The tag list includes an empty tag, so an empty Tag name also has to survive the round
        // trip.
        const PresetMeta meta{"Name " + std::to_string(seed), "A & B", "x\n<y>", {"t", ""}};
        const std::string text = presetFileText(meta, source, &g);

        ParameterRig copy;
        GestureSnapshot back;
        ASSERT_TRUE(applyPresetText(copy, text, &back));
        EXPECT_EQ(presetFileText(meta, copy, &back), text) << "seed " << seed;
        for (size_t i = 0; i < source.size(); ++i)
            if (!source.at(i)->descriptor->isGlobal) {
                ASSERT_EQ(copy.at(i)->plain(), source.at(i)->plain()) << "bit-exact values";
            }
    }
}

// savePresetFile returns an error code that is empty on success; the first save replaces the
// file's "old" contents with the writer's text.
TEST_F(PresetFile, SavesThroughATemporaryFileAndKeepsTheOldOneOnFailure) {
    zvtest::TempDir dir;
    const auto path = dir.path() / "Lead.ovpreset";
    zvtest::writeFile(path, "old");
    set(kFreq, 440.0);
    const PresetMeta meta{"Lead", "", "", {}};
    ASSERT_FALSE(savePresetFile(path, "Lead", rig, nullptr)) << "a file of the user's, asked";
    EXPECT_EQ(zvtest::readFile(path), presetFileText(meta, rig, nullptr));

    set(kFreq, 20.0);
    // The rig's frequency changed after the save, so a loaded value of 440 shows it came from the
    // file.
    ParameterRig loaded;
    ASSERT_FALSE(applyPresetFile(loaded, path, nullptr));
    EXPECT_EQ(loaded.find(kFreq)->plain(), 440.0);

    // The parent folder does not exist, so the save fails and does not create it.
    EXPECT_TRUE(savePresetFile(dir.path() / "no such folder" / "x.ovpreset", "x", rig, nullptr))
        << "creates no folders";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no such folder"));
    // A folder at the target path makes the save fail, and the folder is left in place.
    std::filesystem::create_directory(dir.path() / "Folder.ovpreset");
    EXPECT_TRUE(savePresetFile(dir.path() / "Folder.ovpreset", "Folder", rig, nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Folder.ovpreset"));
    // A 300-character file name is longer than common file systems allow for a single name, so the
    // save fails.
    EXPECT_TRUE(savePresetFile(dir.path() / std::string(300, 'x'), "x", rig, nullptr));

    // Only Lead.ovpreset and Folder.ovpreset may remain, which shows the failed saves removed any
    // temporary files they made.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u) << "no temporary file left behind";
    // The failed saves, made while the frequency was 20, left the earlier file unchanged, so it
    // still matches what loaded holds.
    EXPECT_EQ(zvtest::readFile(path), presetFileText(meta, loaded, nullptr));
}

// A preset the user keeps in a synced folder and links into the library: saving it, and
// changing its name, go into the synced folder, and the link stays.
TEST_F(PresetFile, SavesThroughALinkIntoTheFileItLeadsTo) {
    zvtest::TempDir library;
    zvtest::TempDir synced;
    const auto kept = synced.path() / "Lead.ovpreset";
    const auto link = library.path() / "Lead.ovpreset";
    zvtest::writeFile(kept, "old");
    // The library entry is a symbolic link to the file in the synced folder.
    std::filesystem::create_symlink(kept, link);
    set(kFreq, 440.0);
    const PresetMeta meta{"Lead", "", "", {}};
    // Saving through the link writes into the file it points to, and the link stays a link rather
    // than being replaced by a regular file.
    ASSERT_FALSE(savePresetFile(link, "Lead", rig, nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(zvtest::readFile(kept), presetFileText(meta, rig, nullptr));

    // writePresetMeta follows the link in the same way, and the new name is read from the target
    // file.
    ASSERT_FALSE(ovclap::writePresetMeta(link, meta, {"Brighter Lead", "", "", {}}));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ovclap::getPresetMeta(kept).name, "Brighter Lead");
}

// The default preset is expected in the User folder under Presets, inside the product folder of
// the scoped data home.
TEST(DefaultPreset, LivesInTheUserFolderOfThePresets) {
    zvtest::ScopedDataHome home;
    EXPECT_EQ(defaultPresetPath(), home.productFolder() / "Presets" / "User" / "Default.ovpreset");
}

} // namespace
