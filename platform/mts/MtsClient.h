#pragma once

#include "platform/mts/MidiTuningMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace mts {

// The tuning master's library is loaded from this absolute path only: never through the
// loader's search path or an environment variable, so nothing else can slip in under its name.
inline constexpr const char* kLibraryPath = "/usr/local/lib/libMTS.so";

// Test seam: clients created afterwards load the library at `absolutePath` instead; an empty
// path restores kLibraryPath. Relative paths are refused (returns false). Main thread only.
bool setLibraryPathForTesting(const std::string& absolutePath);

// One client of an MTS-ESP tuning master. Construction loads the master's library and registers
// with the master; destruction unregisters. Without the library (or with one lacking an entry
// point) every answer is that of equal temperament with no master: nothing filtered, retuning 0,
// scale name "12-TET". Tuning messages received as MIDI system exclusive are kept by the client
// itself and serve while no master is connected.
//
// Threads: construction, destruction, hasMaster and scaleName on the main thread; the note
// queries and parseMidiData on the audio thread (they neither allocate nor lock).
class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    [[nodiscard]] bool hasLibrary() const noexcept { return library_ != nullptr; }
    [[nodiscard]] bool hasMaster() const noexcept;
    // channel 0..15, or -1 for any channel.
    [[nodiscard]] bool shouldFilterNote(int key, int channel) const noexcept;
    // Semitones relative to equal temperament; always finite (0 for keys outside 0..127).
    [[nodiscard]] double retuningInSemitones(int key, int channel) const noexcept;
    void parseMidiData(const std::uint8_t* data, std::size_t size) noexcept;
    [[nodiscard]] bool hasReceivedSysex() const noexcept { return receivedSysex_; }
    [[nodiscard]] std::string scaleName() const;

private:
    // The master library's C entry points. The multi-channel ones are optional: older masters
    // have one table for all channels.
    struct EntryPoints {
        void (*registerClient)() = nullptr;
        void (*deregisterClient)() = nullptr;
        bool (*hasMaster)() = nullptr;
        bool (*shouldFilterNote)(char key, char channel) = nullptr;
        const double* (*tuningTable)() = nullptr;
        const char* (*scaleName)() = nullptr;
        bool (*shouldFilterNoteMultiChannel)(char key, char channel) = nullptr;
        bool (*useMultiChannelTuning)(char channel) = nullptr;
        const double* (*multiChannelTuningTable)(char channel) = nullptr;
    };

    bool resolve();
    [[nodiscard]] bool usesChannelTable(int channel) const noexcept;
    [[nodiscard]] const double* masterTable(int channel) const noexcept;

    void* library_ = nullptr;
    EntryPoints entry_;
    MidiTuningMessages sysex_;
    bool receivedSysex_ = false;
};

} // namespace mts
