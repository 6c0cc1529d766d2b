#pragma once

#include "FakeHost.h"
#include "platform/clap/EventBuffers.h"
#include "plugin/ZorvalinthPlugin.h"

#include <cstdint>
#include <vector>

namespace zvtest {

// One plug-in object made in this process (so that its members and allocations can be looked
// at), initialised, activated and processing, with output buffers of its own. Destroyed through
// its record.
class PluginHarness {
public:
    using Events = clap::helpers::InputEvents;

    explicit PluginHarness(uint32_t maxFrames = 256, double rate = 48000.0, HostOffer offer = {},
                           const char* hostName = "zv-test-host");
    ~PluginHarness();
    PluginHarness(const PluginHarness&) = delete;
    PluginHarness& operator=(const PluginHarness&) = delete;

    [[nodiscard]] zorvalinth::ZorvalinthPlugin& object() { return *object_; }

    // Stops processing, deactivates, and activates and starts again, as a host does when it
    // changes the sample rate or the block size.
    void reactivate(double rate, uint32_t maxFrames);

    // Processes one block into 32-bit buffers of `channels` channels (none when 0), with an
    // optional host transport; `wide` is emptied.
    clap_process_status run(uint32_t frames, const Events& in, uint32_t channels = 2,
                            const clap_event_transport_t* transport = nullptr);
    clap_process_status run(uint32_t frames) { return run(frames, Events{}); }
    // The same into 64-bit buffers; `buffers` is emptied.
    clap_process_status run64(uint32_t frames, const Events& in, uint32_t channels);

    // The state and preset-load extensions, as a host calls them.
    [[nodiscard]] std::vector<uint8_t> saveState();
    bool loadState(const std::vector<uint8_t>& bytes);
    bool loadPreset(uint32_t kind, const char* location);

    [[nodiscard]] std::vector<const clap_event_note_t*> noteEnds() const;
    [[nodiscard]] int32_t noteOns() { return object().midiActivity().noteOnCount.load(); }
    [[nodiscard]] uint16_t held(int key) {
        return object().midiActivity().heldKeyChannels[key].load();
    }

    FakeHost host;
    const clap_plugin_t* plugin;
    clap::helpers::OutputEvents out;
    std::vector<std::vector<float>> buffers;
    std::vector<std::vector<double>> wide;

private:
    clap_process_status runPort(uint32_t frames, const Events& in, clap_audio_buffer_t& port,
                                const clap_event_transport_t* transport);

    zorvalinth::ZorvalinthPlugin* object_;
    std::vector<float*> pointers_;
    std::vector<double*> widePointers_;
};

} // namespace zvtest
