/*
 * Loads the tuning master's library from kLibraryPath (or the test override), resolves its entry
 * points and answers note queries through them. Construction resolves the six required symbols
 * before registering and keeps the three multi-channel ones only as a complete set. While no
 * master is connected, answers come from tuning messages parsed into sysex_, or else from equal
 * temperament.
 */
#include "platform/mts/MtsClient.h"

#include <dlfcn.h>

#include <cmath>

namespace mts {
namespace {

// A function-local static, so it exists before its first use; empty means kLibraryPath.
std::string& libraryPathOverride() {
    static std::string path;
    return path;
}

bool isMidiChannel(int channel) {
    return channel >= 0 && channel < 16;
}

bool isMidiKey(int key) {
    return key >= 0 && key < 128;
}

// dlsym gives null for a missing symbol, which leaves `target` null for resolve to check.
template <typename Fn> void lookUp(void* library, const char* symbol, Fn& target) {
    target = reinterpret_cast<Fn>(dlsym(library, symbol));
}

} // namespace

bool setLibraryPathForTesting(const std::string& absolutePath) {
    // An empty path passes, which restores the default.
    if (!absolutePath.empty() && absolutePath.front() != '/') return false;
    libraryPathOverride() = absolutePath;
    return true;
}

Client::Client() {
    const std::string& override = libraryPathOverride();
    library_ = dlopen(override.empty() ? kLibraryPath : override.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) return;
    // A library lacking a required entry point is closed, so a null library_ means every answer
    // falls back.
    if (!resolve()) {
        dlclose(library_);
        library_ = nullptr;
        return;
    }
    entry_.registerClient();
}

Client::~Client() {
    if (library_ == nullptr) return;
    entry_.deregisterClient();
    dlclose(library_);
}

bool Client::resolve() {
    // Filled locally: entry_ changes only once every required symbol is found.
    EntryPoints e;
    lookUp(library_, "MTS_RegisterClient", e.registerClient);
    lookUp(library_, "MTS_DeregisterClient", e.deregisterClient);
    lookUp(library_, "MTS_HasMaster", e.hasMaster);
    lookUp(library_, "MTS_ShouldFilterNote", e.shouldFilterNote);
    lookUp(library_, "MTS_GetTuningTable", e.tuningTable);
    lookUp(library_, "MTS_GetScaleName", e.scaleName);
    if (!e.registerClient || !e.deregisterClient || !e.hasMaster || !e.shouldFilterNote ||
        !e.tuningTable || !e.scaleName)
        return false;
    EntryPoints multi;
    lookUp(library_, "MTS_ShouldFilterNoteMultiChannel", multi.shouldFilterNoteMultiChannel);
    lookUp(library_, "MTS_UseMultiChannelTuning", multi.useMultiChannelTuning);
    lookUp(library_, "MTS_GetMultiChannelTuningTable", multi.multiChannelTuningTable);
    // The multi-channel calls only make sense together.
    if (multi.shouldFilterNoteMultiChannel && multi.useMultiChannelTuning &&
        multi.multiChannelTuningTable) {
        e.shouldFilterNoteMultiChannel = multi.shouldFilterNoteMultiChannel;
        e.useMultiChannelTuning = multi.useMultiChannelTuning;
        e.multiChannelTuningTable = multi.multiChannelTuningTable;
    }
    entry_ = e;
    return true;
}

bool Client::hasMaster() const noexcept {
    return library_ != nullptr && entry_.hasMaster();
}

bool Client::usesChannelTable(int channel) const noexcept {
    return entry_.useMultiChannelTuning != nullptr && isMidiChannel(channel) &&
           entry_.useMultiChannelTuning(static_cast<char>(channel));
}

bool Client::shouldFilterNote(int key, int channel) const noexcept {
    if (!isMidiKey(key) || !hasMaster()) return false;
    // A channel outside 0..15 goes to the master as -1, meaning any channel.
    const char c = static_cast<char>(isMidiChannel(channel) ? channel : -1);
    // usesChannelTable is false for -1, so any-channel queries use the single-table filter.
    if (usesChannelTable(channel))
        return entry_.shouldFilterNoteMultiChannel(static_cast<char>(key), c);
    return entry_.shouldFilterNote(static_cast<char>(key), c);
}

const double* Client::masterTable(int channel) const noexcept {
    if (usesChannelTable(channel))
        return entry_.multiChannelTuningTable(static_cast<char>(channel));
    return entry_.tuningTable();
}

double Client::retuningInSemitones(int key, int channel) const noexcept {
    if (!isMidiKey(key)) return 0.0;
    // System-exclusive tuning applies only after one well-formed message; before that every key
    // reads 0.
    if (!hasMaster()) return receivedSysex_ ? sysex_.retuning(key, channel) : 0.0;
    // The table is the master's memory: a missing table, or a frequency that is not a positive
    // finite number, leaves the key in equal temperament rather than sending NaN to the voices.
    const double* table = masterTable(channel);
    const double hz = table ? table[key] : 0.0;
    if (!(hz > 0.0) || !std::isfinite(hz)) return 0.0;
    // Cents from the key's equal-tempered pitch: key 70 at 440 Hz gives 0 - (70 - 69) = -1
    // semitone.
    return 12.0 * std::log2(hz / 440.0) - (key - 69);
}

void Client::parseMidiData(const std::uint8_t* data, std::size_t size) noexcept {
    // A malformed or unknown message leaves receivedSysex_ as it was.
    if (sysex_.apply(data, size)) receivedSysex_ = true;
}

std::string Client::scaleName() const {
    if (!hasMaster()) return "12-TET";
    const char* name = entry_.scaleName();
    // A null name from the master becomes an empty string.
    return name ? name : "";
}

} // namespace mts
