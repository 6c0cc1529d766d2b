// The parameter and remote-control extensions through the C ABI.

#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "support/PluginUnderTest.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

// Each test gets its own instance loaded from ZV_PLUGIN_PATH. The constructor calls init on it
// before it queries the params extension, and every helper below uses that cached extension
// pointer.
class PluginParams : public ::testing::Test {
protected:
    PluginParams() : plugin(ZV_PLUGIN_PATH) {
        plugin->init(plugin.get());
        params = plugin.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    }

    // Scans the indices from 0 to count, calling get_info at each, and returns the first entry
    // whose id matches. If no entry matches, it records a non-fatal failure and returns a zeroed
    // info, so the calling test still runs and its field checks fail visibly.
    clap_param_info_t infoOf(clap_id id) const {
        for (uint32_t i = 0; i < params->count(plugin.get()); ++i) {
            clap_param_info_t info{};
            if (params->get_info(plugin.get(), i, &info) && info.id == id) return info;
        }
        ADD_FAILURE() << "no parameter " << id;
        return {};
    }
    // The buffer is filled with 'x' first, so a result written without its terminator shows up as
    // trailing x characters in the returned string. The capacity passed to the plugin can be
    // smaller than the 256-byte buffer, which lets tests check truncation. A false return becomes
    // the marker string "<refused>".
    std::string text(clap_id id, double hostValue, uint32_t capacity = 64) const {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        if (!params->value_to_text(plugin.get(), id, hostValue, buffer, capacity))
            return "<refused>";
        return buffer;
    }
    // The result starts at -1, so a call that returns true without writing a value still shows up
    // in the checks that follow.
    double value(clap_id id) const {
        double v = -1.0;
        EXPECT_TRUE(params->get_value(plugin.get(), id, &v));
        return v;
    }
    void flush(const clap::helpers::InputEvents& in, clap::helpers::OutputEvents& out) {
        params->flush(plugin.get(), in.list(), out.list());
    }

    zvtest::PluginUnderTest plugin;
    const clap_plugin_params_t* params = nullptr;
};

// The event is stamped at frame 0. The cookie defaults to null, which makes the plugin look the
// parameter up by its id.
clap_event_param_value_t valueEvent(clap_id id, double v, void* cookie = nullptr) {
    return clap::helpers::paramValueEvent(id, v, 0, cookie);
}

TEST_F(PluginParams, ListsAllParametersInTableOrderWithDistinctIds) {
    // This is an ASSERT because the loop below hard-codes 254 indices.
    ASSERT_EQ(params->count(plugin.get()), 254u);
    std::set<clap_id> ids;
    std::vector<clap_id> order;
    for (uint32_t i = 0; i < 254; ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin.get(), i, &info));
        // Every entry carries a non-null cookie, which later tests pass back in events.
        EXPECT_NE(info.cookie, nullptr);
        ids.insert(info.id);
        order.push_back(info.id);
    }
    // The set holds the 254 ids with duplicates removed, so a size of 254 means no two entries
    // share an id.
    EXPECT_EQ(ids.size(), 254u);
    // Spot checks of the fixed order, which is not id order.
    EXPECT_EQ(order[0], 2000u);
    EXPECT_EQ(order[6], 2007u);
    EXPECT_EQ(order[28], 2128u);
    EXPECT_EQ(order[29], 2129u);
    EXPECT_EQ(order[30], 2152u);
    EXPECT_EQ(order[31], 2153u);
    EXPECT_EQ(order[44], 1000u);
    EXPECT_EQ(order[64], 1001u);
    EXPECT_EQ(order[253], 6003u);
    clap_param_info_t info{};
    // Index 254 is one past the end, and a null info pointer is refused at a valid index.
    EXPECT_FALSE(params->get_info(plugin.get(), 254, &info));
    EXPECT_FALSE(params->get_info(plugin.get(), 0, nullptr));
}

TEST_F(PluginParams, InfoCarriesFlagsRangesAndDefaultsAsHostValues) {
    struct Case {
        clap_id id;
        const char* name;
        const char* module;
        uint32_t flags;
        double min, max, def;
    };
    // The one-letter aliases keep each row of the table on a single line.
    constexpr uint32_t A = CLAP_PARAM_IS_AUTOMATABLE, S = CLAP_PARAM_IS_STEPPED,
                       E = CLAP_PARAM_IS_ENUM, M = CLAP_PARAM_IS_MODULATABLE,
                       N = CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID, H = CLAP_PARAM_IS_HIDDEN;
    // Values are in host units. For Freq Fixed 1 the default is the position of 440 Hz on a
    // logarithmic scale from 8 Hz to 35000 Hz: log(55) / log(4375) ≈ 4.007 / 8.384 ≈ 0.478.
    const Case cases[] = {
        {2000, "Freq Ratio 1", "Oscillator", A | S | E | M, 0, 18, 1},
        {2049, "Level 4", "Oscillator", A | M | N, 0, 100, 80},
        {2005, "Freq Fixed 1", "Oscillator", A | M | N, 0, 1,
         std::log(440.0 / 8) / std::log(35000.0 / 8)},
        {3002, "Freq", "Filter", A | M, 0, 1, 1},
        {2130, "Tune", "Oscillator", A, -100, 100, 0},
        {1005, "MPE", "Global", A | S | E, 0, 1, 0},
        {1009, "Pitch Bend Range", "Global", S, 0, 48, 24},
        {1003, "Portamento", "Global", A | M, 0, 1, 0},
        {1013, "Output Limiter", "Global", S | E, 0, 1, 1},
        {9020, "FN Mode 2", "Function 2", A | S | E, 0, 1, 1},
        {9008, "FN In 1", "Function 1", M | H, 0, 1, 0},
        {10002, "SQ Division", "Sequencer", A | S | E, 0, 18, 11},
        {7002, "LFO Division 1", "LFO 1", A | S | E, 0, 18, 8},
        {5000, "Evil Pressa Bypass", "Evil Pressa", A | S | E, 0, 1, 1},
        {5130, "Grel Algorithm", "Grindel", A | S | E, 0, ovsp_grindel::kAlgorithmCount - 1, 0},
        {8000, "CC Number 1", "MIDI", S, 0, 127, 74},
        {6000, "Macro 1", "Macros", A, 0, 100, 0},
    };
    for (const Case& c : cases) {
        const clap_param_info_t info = infoOf(c.id);
        // Streaming the id into each check tags a failing row with its parameter.
        EXPECT_STREQ(info.name, c.name) << c.id;
        EXPECT_STREQ(info.module, c.module) << c.id;
        EXPECT_EQ(info.flags, c.flags) << c.id;
        EXPECT_DOUBLE_EQ(info.min_value, c.min) << c.id;
        EXPECT_DOUBLE_EQ(info.max_value, c.max) << c.id;
        // The default is checked with a tolerance because the expected value in the table is
        // computed with floating-point logarithms.
        EXPECT_NEAR(info.default_value, c.def, 1e-9) << c.id;
    }
}

TEST_F(PluginParams, ValueAndTextConversions) {
    EXPECT_DOUBLE_EQ(value(3002), 1.0) << "20000 Hz is the top of the taper";
    EXPECT_EQ(text(3002, 1.0), "20.00 kHz");
    EXPECT_EQ(text(2000, 2.7), "3") << "stepped host values show the nearest label";
    EXPECT_EQ(text(4000, 0.0), "0.1 ms");
    // With a capacity of 4, three characters of "20.00 kHz" fit, plus the terminator.
    EXPECT_EQ(text(3002, 1.0, 4), "20.") << "cut to the buffer, terminator kept";
    EXPECT_EQ(text(3002, 1.0, 1), "");
    // Id 2006 is refused by value_to_text here, and below by text_to_value and get_value as well.
    EXPECT_EQ(text(2006, 0.0), "<refused>");
    char buffer[8];
    // A zero capacity and a null buffer are both refused, even for an id that converts normally.
    EXPECT_FALSE(params->value_to_text(plugin.get(), 3002, 1.0, buffer, 0));
    EXPECT_FALSE(params->value_to_text(plugin.get(), 3002, 1.0, nullptr, 8));

    double v = -1;
    ASSERT_TRUE(params->text_to_value(plugin.get(), 1013, "off", &v));
    EXPECT_EQ(v, 0.0);
    // 632.456 Hz is the geometric mean of 20 Hz and 20 kHz, sqrt(20 × 20000). Its answer of 0.5,
    // together with 1.0 for 20 kHz, fits a logarithmic taper between those two frequencies.
    ASSERT_TRUE(params->text_to_value(plugin.get(), 3002, "632.456 Hz", &v));
    EXPECT_NEAR(v, 0.5, 1e-6) << "tapered parameters answer a position";
    EXPECT_FALSE(params->text_to_value(plugin.get(), 3002, "loud", &v));
    EXPECT_FALSE(params->text_to_value(plugin.get(), 2006, "1", &v));
    EXPECT_FALSE(params->text_to_value(plugin.get(), 3002, nullptr, &v));
    EXPECT_FALSE(params->text_to_value(plugin.get(), 3002, "1", nullptr));
    EXPECT_FALSE(params->get_value(plugin.get(), 2006, &v));
    EXPECT_FALSE(params->get_value(plugin.get(), 3002, nullptr));
}

TEST_F(PluginParams, FlushAppliesValuesAndModulationAndDrainsNothingWhenIdle) {
    clap::helpers::InputEvents in;
    clap::helpers::OutputEvents out;
    in.add(valueEvent(3002, 0.5));
    in.add(valueEvent(2000, 2.7));
    in.add(valueEvent(1000, 250.0)); // clamped to the range
    in.add(valueEvent(99999, 1.0));  // unknown ids are consumed silently
    // In a flush, per-note modulation still sets the global amount.
    in.add(clap::helpers::paramModEvent(3003, 0.25, 7));
    flush(in, out);
    // After the round trip through the store, the host value 0.5 must come back within 1e-12.
    EXPECT_NEAR(value(3002), 0.5, 1e-12);
    // The stepped parameter keeps the unrounded 2.7 as its value, even though its text shows the
    // nearest label.
    EXPECT_DOUBLE_EQ(value(2000), 2.7);
    // The value 250 is clamped to the top of the 0 to 100 range.
    EXPECT_DOUBLE_EQ(value(1000), 100.0);
    // A flush with only incoming events produces no output events.
    EXPECT_EQ(out.size(), 0u);
}

TEST_F(PluginParams, NonFiniteHostValuesNeverReachTheStore) {
    clap::helpers::InputEvents in;
    clap::helpers::OutputEvents out;
    in.add(valueEvent(1000, std::nan("")));
    in.add(valueEvent(3003, INFINITY));
    flush(in, out);
    // Both parameters keep their defaults (80 and 0), so NaN and infinity were discarded rather
    // than clamped.
    EXPECT_DOUBLE_EQ(value(1000), 80.0);
    EXPECT_DOUBLE_EQ(value(3003), 0.0);
}

TEST_F(PluginParams, CookieOfAnotherParameterOrInstanceFallsBackToTheId) {
    zvtest::PluginUnderTest other(ZV_PLUGIN_PATH);
    const auto* otherParams = other.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    clap_param_info_t foreign{};
    ASSERT_TRUE(otherParams->get_info(other.get(), 0, &foreign));
    const clap_param_info_t own = infoOf(2001);

    clap::helpers::InputEvents in;
    clap::helpers::OutputEvents out;
    // The cookie belongs to 2001 but the id is 1000. The value lands on 1000, and 2001 stays at
    // 100.
    in.add(valueEvent(1000, 10.0, own.cookie));    // cookie of 2001, id 1000
    // The other instance's 2000 stays at its default of 1, so a cookie from another instance never
    // writes into that instance's state.
    in.add(valueEvent(2000, 5.0, foreign.cookie)); // another instance's state
    // A cookie that points at no parameter at all still lets the id route the value; 1002 ends at
    // 1.0.
    in.add(valueEvent(1002, 1.0, reinterpret_cast<void*>(uintptr_t{0x10}))); // garbage
    flush(in, out);
    EXPECT_DOUBLE_EQ(value(1000), 10.0);
    EXPECT_DOUBLE_EQ(value(2001), 100.0);
    EXPECT_DOUBLE_EQ(value(2000), 5.0);
    double untouched = -1;
    ASSERT_TRUE(otherParams->get_value(other.get(), 2000, &untouched));
    EXPECT_DOUBLE_EQ(untouched, 1.0);
    EXPECT_DOUBLE_EQ(value(1002), 1.0);
}

TEST_F(PluginParams, RemoteControlPages) {
    const auto* rc = plugin.extension<clap_plugin_remote_controls_t>(CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_NE(rc, nullptr);
    // There are eight pages: index 8 is out of range, and a null page pointer is refused.
    EXPECT_EQ(rc->count(plugin.get()), 8u);
    clap_remote_controls_page_t page{};
    EXPECT_FALSE(rc->get(plugin.get(), 8, &page));
    EXPECT_FALSE(rc->get(plugin.get(), 0, nullptr));

    struct Case {
        uint32_t index;
        const char* section;
        const char* name;
        clap_id first, last;
    };
    // Each row gives the first and last of a page's eight slots. CLAP_INVALID_ID marks an unused
    // last slot on page 5.
    const Case cases[] = {
        {0, "Main", "Main", 6000, 1000},
        {3, "Oscillators", "Sub, Noise, Output", 2145, 3005},
        {5, "Envelopes", "Envelope 2", 4016, CLAP_INVALID_ID},
        {7, "Effects", "FX Mix", 5001, 5068},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rc->get(plugin.get(), c.index, &page));
        EXPECT_STREQ(page.section_name, c.section);
        EXPECT_STREQ(page.page_name, c.name);
        // Each page's id equals its index, and no page is tied to a preset.
        EXPECT_EQ(page.page_id, c.index);
        EXPECT_FALSE(page.is_for_preset);
        EXPECT_EQ(page.param_ids[0], c.first);
        EXPECT_EQ(page.param_ids[7], c.last);
    }
    ASSERT_TRUE(rc->get(plugin.get(), 7, &page));
    // On the FX Mix page, all eight slots are checked in order.
    const clap_id mixes[] = {5001, 5033, 5065, 5097, 5129, 5161, 5040, 5068};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(page.param_ids[i], mixes[i]);
}

} // namespace
