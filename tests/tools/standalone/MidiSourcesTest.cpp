// Which MIDI sources the standalone listens to as they come and go.
#include "tools/standalone/MidiSources.h"

#include <gtest/gtest.h>

namespace zvstandalone {
namespace {

using Names = std::vector<std::string>;

// A source matches a choice when the names agree apart from the numbers at the end: "24:0" and
// "28:0" differ, yet a choice without them still matches. The rest must match whole, so "MIDI 11"
// is not "MIDI 1". Names without such numbers, as JACK's, and names whose numbers are not at the
// end must match exactly.
TEST(MidiSources, AChosenInputIsFoundByItsNameWhateverItsNumbers) {
    struct Case {
        const char* source;
        const char* chosen;
        bool same;
    };
    const Case cases[] = {
        {"Keys:Keys MIDI 1 24:0", "Keys:Keys MIDI 1 24:0", true},
        {"Keys:Keys MIDI 1 28:0", "Keys:Keys MIDI 1 24:0", true}, // plugged in again
        {"Keys:Keys MIDI 1 24:0", "Keys:Keys MIDI 1", true},
        {"Keys:Keys MIDI 2 24:1", "Keys:Keys MIDI 1 24:0", false},
        {"Keys:Keys MIDI 1 24:0", "Keys:Keys MIDI 11 24:0", false},
        {"zv-keys:a", "zv-keys:a", true}, // JACK's names carry no numbers
        {"zv-keys:a", "zv-keys:b", false},
        {"Synth 1:out 130:0", "Synth 2:out 130:0", false},
        {"Pad 24:x", "Pad 28:x", false}, // not numbers at the end: the name itself
        {"Pad 24:", "Pad 28:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameMidiSource(c.source, c.chosen), c.same) << c.source << " / " << c.chosen;
}

// An empty choice stands for every source. open lists the sources present and not yet listened to;
// close lists those listened to that are gone or no longer chosen. A chosen name that is present
// exactly wins over the same name with other numbers, and chosenMissing is set when no present
// source matches the choice.
TEST(MidiSources, ThePlanFollowsSourcesAsTheyComeAndGo) {
    struct Case {
        const char* what;
        Names present;
        Names listening;
        std::string chosen;
        Names open;
        Names close;
        bool missing;
    };
    const Case cases[] = {
        {"all, one more comes", {"a 20:0", "b 24:0"}, {"a 20:0"}, "", {"b 24:0"}, {}, false},
        {"all, one goes", {"b 24:0"}, {"a 20:0", "b 24:0"}, "", {}, {"a 20:0"}, false},
        {"all, none there", {}, {}, "", {}, {}, false},
        {"the chosen one is there", {"a 20:0", "b 24:0"}, {}, "b 24:0", {"b 24:0"}, {}, false},
        {"the chosen one goes", {"a 20:0"}, {"b 24:0"}, "b 24:0", {}, {"b 24:0"}, true},
        {"the chosen one returns under other numbers",
         {"a 20:0", "b 28:0"},
         {},
         "b 24:0",
         {"b 28:0"},
         {},
         false},
        {"its exact name wins over the same name with other numbers",
         {"b 28:0", "b 24:0"},
         {},
         "b 24:0",
         {"b 24:0"},
         {},
         false},
        {"from all to one",
         {"a 20:0", "b 24:0"},
         {"a 20:0", "b 24:0"},
         "a 20:0",
         {},
         {"b 24:0"},
         false},
        {"from one to all", {"a 20:0", "b 24:0"}, {"a 20:0"}, "", {"b 24:0"}, {}, false},
        {"a chosen one never seen", {"a 20:0"}, {}, "USB Keys", {}, {}, true},
    };
    // Each expectation prints the case's description, so a failure names its case.
    for (const Case& c : cases) {
        const MidiPlan plan = planMidiSources(c.present, c.listening, c.chosen);
        EXPECT_EQ(plan.open, c.open) << c.what;
        EXPECT_EQ(plan.close, c.close) << c.what;
        EXPECT_EQ(plan.chosenMissing, c.missing) << c.what;
    }
}

} // namespace
} // namespace zvstandalone
