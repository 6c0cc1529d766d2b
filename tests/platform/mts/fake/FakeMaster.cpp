// A stand-in for an MTS-ESP master's library: the entry points a client resolves, plus
// fake_mts_* controls through which a test plays the master. Built in three flavours:
// FAKE_MTS_MULTI_CHANNEL adds the per-channel entry points, FAKE_MTS_INCOMPLETE leaves out
// the scale name so that the library is unusable.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Shared state of the fake master: the MTS_* entry points read it and the fake_mts_* controls
// write it, so a test changes what a client sees between its calls.
struct Master {
    bool connected = false;
    int clients = 0;
    // Defaults to equal temperament with key 69 at 440 Hz, e.g. key 60 gives 440 * 2^(-9/12) ≈
    // 261.63 Hz.
    std::array<double, 128> table{};
    std::array<std::array<double, 128>, 16> channelTables{};
    std::array<bool, 16> channelInUse{};
    // Indexed [key][channel].
    std::array<std::array<bool, 16>, 128> filtered{};
    std::string scaleName;

    Master() { reset(); }
    // Leaves the client count as it is, so registrations made before a reset are still counted
    // after it.
    void reset() {
        connected = false;
        for (int key = 0; key < 128; ++key)
            table[key] = 440.0 * std::exp2((key - 69) / 12.0);
        // Each channel starts as a copy of the default table, so setting one key of a channel
        // leaves its other keys at the default frequencies.
        for (auto& channel : channelTables)
            channel = table;
        channelInUse.fill(false);
        for (auto& key : filtered)
            key.fill(false);
        scaleName.clear();
    }
};

// Built on first use, so each loaded copy of the library holds one Master of its own.
Master& master() {
    static Master m;
    return m;
}

// A key outside 0..127 is never filtered, and a channel outside 0..15 asks about all channels:
// filtered only when all 16 of them are.
bool isFiltered(char key, char channel) {
    const int k = key, c = channel;
    if (k < 0 || k > 127) return false;
    const auto& channels = master().filtered[k];
    // Any channel: filtered when filtered everywhere.
    if (c < 0 || c > 15)
        return std::all_of(channels.begin(), channels.end(), [](bool f) { return f; });
    return channels[c];
}

} // namespace

FAKE_EXPORT void MTS_RegisterClient() {
    ++master().clients;
}
FAKE_EXPORT void MTS_DeregisterClient() {
    --master().clients;
}
FAKE_EXPORT bool MTS_HasMaster() {
    return master().connected;
}
FAKE_EXPORT bool MTS_ShouldFilterNote(char key, char channel) {
    return isFiltered(key, channel);
}
FAKE_EXPORT const double* MTS_GetTuningTable() {
    return master().table.data();
}
#ifndef FAKE_MTS_INCOMPLETE
FAKE_EXPORT const char* MTS_GetScaleName() {
    return master().scaleName.c_str();
}
#endif
#ifdef FAKE_MTS_MULTI_CHANNEL
FAKE_EXPORT bool MTS_ShouldFilterNoteMultiChannel(char key, char channel) {
    return isFiltered(key, channel);
}
FAKE_EXPORT bool MTS_UseMultiChannelTuning(char channel) {
    return channel >= 0 && channel < 16 && master().channelInUse[channel];
}
FAKE_EXPORT const double* MTS_GetMultiChannelTuningTable(char channel) {
    // Masks rather than checks the channel, so 17 reads channel 1 and -1 reads channel 15.
    return master().channelTables[channel & 15].data();
}
#endif

FAKE_EXPORT void fake_mts_reset() {
    master().reset();
}
FAKE_EXPORT int fake_mts_client_count() {
    return master().clients;
}
FAKE_EXPORT void fake_mts_set_master(bool connected) {
    master().connected = connected;
}
// Nothing is range-checked here: key must be 0..127.
FAKE_EXPORT void fake_mts_set_frequency(int key, double hz) {
    master().table[key] = hz;
}
FAKE_EXPORT void fake_mts_set_channel_frequency(int channel, int key, double hz) {
    // Setting any key marks the channel as tuned, which MTS_UseMultiChannelTuning then reports;
    // channel must be 0..15.
    master().channelInUse[channel] = true;
    master().channelTables[channel][key] = hz;
}
// Indexed [key][channel] like filtered, so key must be 0..127 and channel 0..15.
FAKE_EXPORT void fake_mts_set_filtered(int key, int channel, bool filtered) {
    master().filtered[key][channel] = filtered;
}
// name must not be null, since it is copied into a std::string.
FAKE_EXPORT void fake_mts_set_scale_name(const char* name) {
    master().scaleName = name;
}
