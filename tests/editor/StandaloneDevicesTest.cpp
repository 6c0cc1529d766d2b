// The standalone device rows read from a fake standalone host's device extension, and the
// settings page's menu buttons over them.
#include "controls/PillButton.h"
#include "controls/SegmentSwitch.h"
#include "core/ParameterRig.h"
#include "editor/SettingsPanel.h"
#include "editor/StandaloneFeatureDevices.h"
#include "platform/gui/ui/application_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zorvalinth {
namespace {

// inUse and missing become the device's IN_USE and MISSING flags, and channels becomes its channel
// count, 2 unless given.
struct FakeDevice {
    std::string id;
    std::string name;
    uint32_t channels = 2;
    bool inUse = false;
    bool missing = false;
};

// A standalone host's device side as plain data, served through the extension's table.
struct FakeStandalone {
    std::vector<std::pair<std::string, std::string>> drivers{{"jack", "JACK"}};
    // One two-channel output, already in use, so the default rows select it.
    std::vector<FakeDevice> outputs{{"hw0", "Speakers", 2, true}};
    std::vector<FakeDevice> midiInputs;
    std::vector<int> rates{44100, 48000};
    std::vector<int> sizes{128, 256};
    // When false, the state getter fails, which leaves the status text empty.
    bool stateKnown = true;
    zv_sa_audio_state_t state{};
    bool midiOffered = false;
    bool channelsOffered = true;
    // What every audio request returns; false stands for the host refusing a choice.
    bool accept = true;
    // What the plug-in asked for.
    std::vector<std::string> requests;
    // Each MIDI selection is recorded as "kind all|one count ids...", for example "2 one 1 m2".
    std::vector<std::string> midiSelections;

    // The record starts zeroed by state{}, then gets the first driver running at 48000 Hz and 256
    // samples, both of which are in the offered lists.
    FakeStandalone() {
        std::strcpy(state.driver_id, "jack");
        state.running = 1;
        state.sample_rate = 48000;
        state.buffer_size = 256;
    }
    // Any kind other than ZV_SA_AUDIO_OUTPUT reads the MIDI inputs.
    const std::vector<FakeDevice>& devices(uint32_t kind) const {
        return kind == ZV_SA_AUDIO_OUTPUT ? outputs : midiInputs;
    }
};

// Every table function goes through this, so the host_data of any host handed in must point at a
// FakeStandalone.
FakeStandalone& fake(const clap_host_t* h) {
    return *static_cast<FakeStandalone*>(h->host_data);
}

// Copies at most N bytes and writes no terminator. A shorter string relies on the record already
// holding zeros, and one of N bytes or more fills the field completely.
template <std::size_t N> void put(char (&to)[N], const std::string& from) {
    std::memcpy(to, from.data(), std::min(from.size(), N));
}

// Functions sit in the extension struct's field order, and a null entry is one the fake does not
// offer.
const clap_host_standalone_features_t kTable{
    nullptr,
    nullptr,
    [](const clap_host_t* h) { return int32_t(fake(h).drivers.size()); },
    [](const clap_host_t* h, uint32_t i, zv_sa_driver_info_t* out) {
        // Asking past the last driver fails.
        if (i >= fake(h).drivers.size()) return false;
        put(out->id, fake(h).drivers[i].first);
        put(out->name, fake(h).drivers[i].second);
        return true;
    },
    [](const clap_host_t* h, uint32_t kind) { return !fake(h).devices(kind).empty(); },
    [](const clap_host_t* h, uint32_t kind) { return uint32_t(fake(h).devices(kind).size()); },
    [](const clap_host_t* h, uint32_t kind, uint32_t i, zv_sa_device_info_t* out) {
        // at(i) throws for an index outside the list.
        const auto& d = fake(h).devices(kind).at(i);
        put(out->id, d.id);
        put(out->name, d.name);
        out->channel_count = d.channels;
        out->flags = (d.inUse ? ZV_SA_DEVICE_IN_USE : 0) | (d.missing ? ZV_SA_DEVICE_MISSING : 0);
        return true;
    },
    [](const clap_host_t* h, const char*, uint32_t) { return int32_t(fake(h).rates.size()); },
    [](const clap_host_t* h, uint32_t i) { return fake(h).rates.at(i); },
    [](const clap_host_t* h, const char*, uint32_t) { return int32_t(fake(h).sizes.size()); },
    [](const clap_host_t* h, uint32_t i) { return fake(h).sizes.at(i); },
    [](const clap_host_t* h, zv_sa_audio_state_t* out) {
        // Checks that the caller zero-filled the record before the call, then fails when the state
        // is unknown.
        for (std::size_t i = 0; i < sizeof *out; ++i)
            EXPECT_EQ(reinterpret_cast<const char*>(out)[i], 0) << "record not zero-filled";
        if (!fake(h).stateKnown) return false;
        *out = fake(h).state;
        return true;
    },
    nullptr,
    nullptr,
    [](const clap_host_t* h, uint32_t kind) { return kind == 2 && fake(h).midiOffered; },
    [](const clap_host_t* h, const zv_sa_audio_request_t* r) {
        // Reserved fields must come in zeroed. A request is recorded as
        // "driver|output|rate|size|first channel".
        EXPECT_EQ(r->reserved0, nullptr);
        EXPECT_EQ(r->reserved1, 0);
        fake(h).requests.push_back(std::string(r->driver_id) + "|" + r->output_device_id + "|" +
                                   std::to_string(r->sample_rate) + "|" +
                                   std::to_string(r->buffer_size) + "|" +
                                   std::to_string(r->first_output_channel));
        return fake(h).accept;
    },
    [](const clap_host_t* h, uint32_t kind, const char* const* ids, uint32_t count, bool all) {
        // kind, whether all inputs were chosen, the count, then each id.
        std::string s =
            std::to_string(kind) + (all ? " all" : " one") + " " + std::to_string(count);
        for (uint32_t i = 0; i < count; ++i)
            s += std::string(" ") + ids[i];
        fake(h).midiSelections.push_back(s);
    },
    nullptr,
    nullptr,
    [](const clap_host_t* h) { return fake(h).channelsOffered; }};

class StandaloneDevices : public ::testing::Test {
protected:
    FakeStandalone host;
    // get_extension hands out kTable only for the standalone features id, so the device object
    // finds the fake through it. host_data points at the fixture's host.
    clap_host_t clapHost{CLAP_VERSION_INIT,
                         &host,
                         "CLAP-Wrapper-As-Standalone",
                         "",
                         "",
                         "1",
                         [](const clap_host_t*, const char* id) -> const void* {
                             return std::strcmp(id, CLAP_EXT_STANDALONE_FEATURES) == 0 ? &kTable
                                                                                       : nullptr;
                         },
                         nullptr,
                         nullptr,
                         nullptr};

    // "Label: a, [b], c" per row, the selected option in brackets.
    std::vector<std::string> table() {
        // Builds a new device object each call, so it reads the host's fields as they are at that
        // moment.
        StandaloneFeatureDevices devices(&clapHost);
        return describe(devices.buildRows());
    }
    // For example "Sample Rate: 44100 Hz, [48000 Hz]", or "Output (wide): [Speakers]" for a wide
    // row. No brackets appear when selected matches no option.
    static std::vector<std::string> describe(const std::vector<DeviceRow>& rows) {
        std::vector<std::string> lines;
        for (const DeviceRow& r : rows) {
            std::string line = r.label + (r.wide ? " (wide):" : ":");
            for (std::size_t i = 0; i < r.options.size(); ++i) {
                const bool sel = int(i) == r.selected;
                line += std::string(i ? ", " : " ") + (sel ? "[" : "") + r.options[i] +
                        (sel ? "]" : "");
            }
            lines.push_back(line);
        }
        return lines;
    }
};

using Rows = std::vector<std::string>;

TEST_F(StandaloneDevices, RowsFollowTheHostsDevicesAndState) {
    EXPECT_EQ(table(), (Rows{"Output (wide): [Speakers]", "Channels: [1/2]",
                             "Sample Rate: 44100 Hz, [48000 Hz]", "Buffer Size: 128, [256]"}))
        << "one driver: no Driver row";

    host.drivers = {{"jack", "JACK"}, {"alsa", "ALSA"}};
    std::strcpy(host.state.driver_id, "alsa");
    host.outputs = {{"hw0", "Speakers", 5, false}, {"hw1", "Interface", 5, true}};
    host.state.first_output_channel = 2;
    host.rates = {0, 96000};
    host.sizes = {64, 0};
    host.state.sample_rate = 96000;
    // Five channels pair as 1/2 and 3/4, the fifth left over, and first channel 2 selects 3/4.
    // Zero rates and sizes are dropped. The running 256 is not among the remaining sizes, so
    // nothing is bracketed there.
    EXPECT_EQ(table(), (Rows{"Driver: JACK, [ALSA]", "Output (wide): Speakers, [Interface]",
                             "Channels: 1/2, [3/4]", "Sample Rate: [96000 Hz]", "Buffer Size: 64"}))
        << "rates and sizes of 0 left out; 5 channels make two pairs";

    host.outputs = {{"hw0", "Mono", 1, true}};
    // The two drivers still show a Driver row, so index 2 is now Sample Rate.
    EXPECT_EQ(table().at(2), "Sample Rate: [96000 Hz]") << "one channel: no Channels row";
    host.outputs = {{"hw0", "Speakers", 2, true}};
    host.channelsOffered = false;
    EXPECT_EQ(table().at(2), "Sample Rate: [96000 Hz]") << "host offers no channel choice";

    host.outputs.clear();
    host.rates.clear();
    host.sizes.clear();
    host.drivers.resize(1);
    // Down to one driver with no outputs, rates or sizes, every row has lost its options.
    EXPECT_TRUE(table().empty()) << "rows without options disappear";
}

TEST_F(StandaloneDevices, MidiInputRowPreselectsTheOneInputInUse) {
    host.midiOffered = true;
    struct Case {
        std::vector<FakeDevice> inputs;
        std::string row;
    };
    // An input is preselected only when it alone is in use and another input is not. When all or
    // none are in use, All is chosen. A missing input is chosen and marked, even when it is the
    // only one.
    const Case cases[] = {
        {{{"a", "Keys", 0, false}, {"b", "Pads", 0, true}}, "MIDI Input: All, Keys, [Pads]"},
        {{{"a", "Keys", 0, true}, {"b", "Pads", 0, true}}, "MIDI Input: [All], Keys, Pads"},
        {{{"a", "Keys", 0, false}, {"b", "Pads", 0, false}}, "MIDI Input: [All], Keys, Pads"},
        {{{"a", "Keys", 0, true}}, "MIDI Input: [All], Keys"},
        {{}, "MIDI Input: [All]"},
        // The remembered input, missing: chosen, and marked, whether other inputs are there or
        // not.
        {{{"g", "Gone Keyboard", 0, true, true}}, "MIDI Input: All, [Gone Keyboard (missing)]"},
        {{{"a", "Keys", 0, false}, {"g", "Gone Keyboard", 0, true, true}},
         "MIDI Input: All, Keys, [Gone Keyboard (missing)]"},
    };
    for (const Case& c : cases) {
        host.midiInputs = c.inputs;
        EXPECT_EQ(table().back(), c.row);
    }
}

TEST_F(StandaloneDevices, ChoicesReachTheHostAsRequests) {
    host.drivers = {{"jack", "JACK"}, {"alsa", "ALSA"}};
    host.outputs = {{"hw0", "Speakers", 4, true}, {"hw1", "Interface", 8, false}};
    host.midiOffered = true;
    host.midiInputs = {{"m1", "Keys"}, {"m2", "Pads"}};
    StandaloneFeatureDevices devices(&clapHost);
    // Rows are indexed 0 Driver, 1 Output, 2 Channels, 3 Sample Rate, 4 Buffer Size, 5 MIDI Input.
    devices.buildRows(); // Driver, Output, Channels, Sample Rate, Buffer Size, MIDI Input
    devices.selectChoice(0, 1);
    devices.selectChoice(1, 1);
    devices.selectChoice(2, 1);
    devices.selectChoice(3, 0);
    devices.selectChoice(4, 0);
    // The host's state still names the first driver, 48000 Hz and 256, so each request starts from
    // it and changes one thing. The output's second pair gives first channel 2, rate choice 0
    // gives 44100, and size choice 0 gives 128.
    EXPECT_EQ(host.requests, (std::vector<std::string>{
                                 "alsa||0|256|0", "jack|hw1|48000|256|0", "jack|hw0|48000|256|2",
                                 "jack|hw0|44100|256|0", "jack|hw0|48000|128|0"}))
        << "a driver choice clears the output, rate and channel and keeps the buffer size";
    // Choice 0 is All and goes out as "2 all 0". Choice 2 is the second input, so only m2 is sent.
    devices.selectChoice(5, 0);
    devices.selectChoice(5, 2);
    EXPECT_EQ(host.midiSelections, (std::vector<std::string>{"2 all 0", "2 one 1 m2"}));

    host.requests.clear();
    // Row -1, row 6 past the last, choice -1, choice 2 in the two-option Driver row, and choice 5
    // in a two-option row.
    for (auto [row, choice] : {std::pair{-1, 0}, {6, 0}, {0, -1}, {0, 2}, {3, 5}})
        devices.selectChoice(row, choice);
    EXPECT_TRUE(host.requests.empty()) << "indexes outside the last rows are ignored";
}

TEST_F(StandaloneDevices, RowsKeepTheAcceptedChoiceWhileTheHostReopens) {
    StandaloneFeatureDevices devices(&clapHost);
    devices.buildRows();
    devices.selectChoice(2, 0); // 44100 Hz, accepted
    host.state.opening = 1;
    // While the host reports opening, the rows show the accepted 44100 instead of the host's
    // 48000.
    EXPECT_EQ(describe(devices.buildRows()).at(2), "Sample Rate: [44100 Hz], 48000 Hz");
    EXPECT_EQ(devices.statusText(), "Opening...");
    host.state.opening = 0;
    EXPECT_EQ(describe(devices.buildRows()).at(2), "Sample Rate: 44100 Hz, [48000 Hz]")
        << "once open, the host's own state shows";

    host.accept = false;
    host.state.opening = 1;
    // The host is refusing and the accepted choice has not changed, so the buffer row still shows
    // 256.
    devices.selectChoice(3, 0); // refused: the last accepted choice still shows
    EXPECT_EQ(describe(devices.buildRows()).at(3), "Buffer Size: 128, [256]");
}

TEST_F(StandaloneDevices, StatusLine) {
    StandaloneFeatureDevices devices(&clapHost);
    // A running state reads "rate Hz / size samples". When stopped with no message it says so, a
    // message takes precedence, and an unknown state gives an empty text.
    EXPECT_EQ(devices.statusText(), "48000 Hz / 256 samples");
    host.state.running = 0;
    EXPECT_EQ(devices.statusText(), "No audio device");
    std::strcpy(host.state.message, "Device lost");
    EXPECT_EQ(devices.statusText(), "Device lost");
    host.stateKnown = false;
    EXPECT_EQ(devices.statusText(), "");
}

TEST_F(StandaloneDevices, NamesWithoutTerminatorStayInsideTheirRecords) {
    // Values that fill or overrun their fields leave no terminator. The expected strings show that
    // reading stops at each field's end: a 256-character name and a 1024-character message.
    host.outputs = {{std::string(1024, 'i'), std::string(256, 'n'), 2, true}};
    std::memset(host.state.driver_id, 'd', sizeof host.state.driver_id);
    std::memset(host.state.message, 'm', sizeof host.state.message);
    StandaloneFeatureDevices devices(&clapHost);
    const auto rows = devices.buildRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].options.at(0), std::string(256, 'n'));
    EXPECT_EQ(rows[0].selected, 0) << "the 1024-byte id still matches";
    EXPECT_EQ(devices.statusText(), std::string(1024, 'm'));
}

TEST_F(StandaloneDevices, PublishedOnlyWithTheExtensionAndClearedByItsOwner) {
    // Without the extension nothing is published. With it, the newest object is published,
    // destroying an older one leaves it in place, and destroying the published one clears it.
    clap_host_t bare = clapHost;
    bare.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
    {
        StandaloneFeatureDevices inert(&bare);
        EXPECT_EQ(inert.extension(), nullptr);
        EXPECT_EQ(standaloneDevices(), nullptr);
    }
    auto first = std::make_unique<StandaloneFeatureDevices>(&clapHost);
    ASSERT_NE(standaloneDevices(), nullptr);
    EXPECT_EQ(standaloneDevices()->status(), "48000 Hz / 256 samples");
    auto second = std::make_unique<StandaloneFeatureDevices>(&clapHost);
    const auto* published = standaloneDevices();
    first.reset();
    EXPECT_EQ(standaloneDevices(), published) << "replaced object leaves the newer one alone";
    second.reset();
    EXPECT_EQ(standaloneDevices(), nullptr);
}

// The settings page over the fake host: one menu button per row, the MIDI channel row last.
class StandaloneDevicesPage : public StandaloneDevices {
protected:
    ParameterRig rig;
    int channel = 0;
    kit::ApplicationEditor window;
    std::unique_ptr<StandaloneFeatureDevices> devices;
    std::unique_ptr<SettingsPanel> page;
    // Records the last choice list the page asked to show. selected stays -2 until a list is
    // shown.
    struct Shown {
        std::vector<std::string> items;
        int selected = -2;
        kit::Point at;
        std::function<void(int)> pick;
        float width = 0;
    } shown;

    // Pads is in use, so the MIDI row selects it. The device object is made before the page, and
    // the page is handed only the rig.
    void open(bool withChannel = true) {
        host.midiOffered = true;
        host.midiInputs = {{"m1", "Keys"}, {"m2", "Pads", 0, true}};
        devices = std::make_unique<StandaloneFeatureDevices>(&clapHost);
        page = std::make_unique<SettingsPanel>(rig);
        window.setBounds(0, 0, 1080, 588);
        page->setBounds(0, 0, 1080, 588);
        window.addChild(page.get());
        page->onShowChoiceList = [this](const std::vector<std::string>& items, int selected,
                                        kit::Point at, std::function<void(int)> pick, float w) {
            shown = {items, selected, at, std::move(pick), w};
        };
        // Leaving getMidiChannel unset is what drops the channel row.
        if (withChannel) page->getMidiChannel = [this] { return channel; };
        page->onMidiChannelChanged = [this](int c) { channel = c; };
        page->refreshDeviceRows();
    }
    void TearDown() override {
        // Destroys in reverse order of creation: the page first, then the devices.
        page.reset();
        devices.reset();
    }
    // "label|width" of each shown button; hidden ones are left out.
    std::vector<std::string> buttons() const {
        // Checks each button slot up to kDeviceButtons and reports only the visible ones.
        std::vector<std::string> out;
        for (int i = 0; i < SettingsPanel::kDeviceButtons; ++i) {
            const PillButton& b = page->deviceButton(i);
            if (b.isVisible())
                out.push_back(b.label() + "|" + std::to_string(int(b.bounds().width)));
        }
        return out;
    }
    void pressButton(int i) {
        const kit::Bounds b = page->deviceButton(i).boundsInWindow();
        window.handleMouseDown({b.x + 10, b.y + 10});
        window.handleMouseUp({b.x + 10, b.y + 10});
    }
};

TEST_F(StandaloneDevicesPage, ShowsEachRowAsAMenuButtonAndTheChannelRowLast) {
    open();
    // Output is 300 wide, and every other button is 90.
    EXPECT_EQ(buttons(),
              (Rows{"Speakers|300", "1/2|90", "48000 Hz|90", "256|90", "Pads|90", "Omni|90"}));
    EXPECT_FLOAT_EQ(page->deviceButton(3).bounds().y, 168 + 26 * 3);
    // Rows start at 168, 26 apart. After six rows and an 18 gap, the lower column starts at 342
    // and the limiter sits 28 below it, at 370.
    EXPECT_FLOAT_EQ(page->lowerColumnTop(), 168 + 26 * 6 + 18);
    EXPECT_FLOAT_EQ(page->parameterSwitch(SettingsPanel::OutputLimiter).bounds().y,
                    168 + 26 * 6 + 18 + 28);
    page->refresh();
    EXPECT_EQ(page->deviceStatus(), "48000 Hz / 256 samples");

    // 16 shows as 16, 17 is limited to 16, -1 shows Omni, and 3 shows 3.
    for (auto [given, label] : {std::pair{16, "16"}, {17, "16"}, {-1, "Omni"}, {3, "3"}}) {
        channel = given;
        page->refreshDeviceRows();
        EXPECT_EQ(buttons().back(), std::string(label) + "|90") << given;
    }
}

// The rows follow what the host plays without the page being opened again: a changed status line
// (a new period size, a stall that ends) brings the rows up to date at the next tick, and a
// status line that stays leaves the rows alone.
TEST_F(StandaloneDevicesPage, RowsFollowTheStatusLine) {
    host.sizes = {64, 256, 1024};
    open();
    ASSERT_EQ(buttons().at(3), "256|90");
    host.state.buffer_size = 1024;
    // The buffer size changes, and so does the status line, so this refresh rebuilds the rows.
    page->refresh();
    EXPECT_EQ(page->deviceStatus(), "48000 Hz / 1024 samples");
    EXPECT_EQ(buttons().at(3), "1024|90");

    // The device stalls: nothing plays, and the rows show so; then it plays again.
    host.state.running = 0;
    std::strcpy(host.state.message, "\"Speakers\" stopped; trying again");
    host.outputs[0].inUse = false;
    page->refresh();
    // With no output in use, the output button reads None.
    EXPECT_EQ(buttons().at(0), "None|300");
    host.state.running = 1;
    host.state.message[0] = '\0';
    host.outputs[0].inUse = true;
    page->refresh();
    EXPECT_EQ(buttons(),
              (Rows{"Speakers|300", "1/2|90", "48000 Hz|90", "1024|90", "Pads|90", "Omni|90"}));

    host.midiInputs.clear();
    // The MIDI inputs are gone, but the status line is the same, so the rows are not rebuilt and
    // Pads stays.
    page->refresh();
    EXPECT_EQ(buttons().at(4), "Pads|90") << "an unchanged status line leaves the rows be";
}

TEST_F(StandaloneDevicesPage, WithoutTheEditorsChannelThereIsNoChannelRow) {
    open(false);
    // Five rows, with the MIDI input last.
    EXPECT_EQ(buttons().size(), 5u);
    EXPECT_EQ(buttons().back(), "Pads|90");
}

TEST_F(StandaloneDevicesPage, APickReachesTheHostAndTheRowsFollowAtOnce) {
    open();
    pressButton(2);
    EXPECT_EQ(shown.items, (Rows{"44100 Hz", "48000 Hz"}));
    EXPECT_EQ(shown.selected, 1);
    // The list drops below the button: y is 168 + 52 + 20 = 240, x is 640, and the list is 150
    // wide.
    EXPECT_EQ(shown.width, 150.0f);
    EXPECT_FLOAT_EQ(shown.at.x, 640);
    EXPECT_FLOAT_EQ(shown.at.y, 168 + 26 * 2 + 20) << "below the button";
    host.state.opening = 1; // the host reopens with the accepted choice
    // Since the host reports opening, the row shows the accepted 44100 straight away.
    shown.pick(0);
    EXPECT_EQ(host.requests, (Rows{"jack|hw0|44100|256|0"}));
    EXPECT_EQ(buttons().at(2), "44100 Hz|90");

    pressButton(5);
    // Seventeen entries: index 0 is channel 0, shown as Omni, and index 16 is channel 16.
    EXPECT_EQ(shown.items.size(), 17u);
    EXPECT_EQ(shown.items[16], "16");
    EXPECT_EQ(shown.selected, 0);
    shown.pick(16);
    EXPECT_EQ(channel, 16);
    EXPECT_EQ(buttons().back(), "16|90");

    // The host stops offering the MIDI choice: one row fewer, the lower column moves up.
    host.midiOffered = false;
    // A pick rebuilds the rows, and the rebuild finds MIDI no longer offered.
    pressButton(4);
    shown.pick(0);
    EXPECT_EQ(buttons().size(), 5u);
    // Five rows now, so the limiter sits at 168 + 130 + 18 + 28 = 344.
    EXPECT_FLOAT_EQ(page->parameterSwitch(SettingsPanel::OutputLimiter).bounds().y,
                    168 + 26 * 5 + 18 + 28);
}

} // namespace
} // namespace zorvalinth
