#pragma once

#include "platform/os/SharedFile.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zvstandalone {

// The device choices the standalone remembers between runs, kept as "key=value" lines in
// Standalone.txt in the product's data folder. Unknown or malformed lines are skipped.
struct StandaloneSettings {
    std::string driver;    // audio driver id ("jack", "alsa", "pulse"); empty = first usable
    std::string output;    // output device name; empty = the driver's default
    int sampleRate = 0;    // 0 = the device's preferred rate
    int bufferSize = 0;    // 0 = 256 frames
    int firstChannel = 0;  // 0-based first output channel
    std::string midiInput; // one MIDI input's name; empty = all inputs

    [[nodiscard]] static std::filesystem::path file();
    // The choices a file's lines hold; a missing or unreadable file gives the defaults.
    [[nodiscard]] static StandaloneSettings load(const std::filesystem::path& path);
};

// The file as one run holds it. Two runs may share it, so a save writes only the choices that
// changed, each onto the file as it is then (a SharedFile): a choice another run saved meanwhile
// stays, one both changed keeps the later. Lines the standalone does not know stay as they are.
class StandaloneSettingsFile {
public:
    explicit StandaloneSettingsFile(std::filesystem::path path);

    // What the file held when last read or written.
    [[nodiscard]] const StandaloneSettings& settings() const noexcept { return held_; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return file_.path(); }
    // Writes each choice that `wanted` changes from settings(); the reason when it could not
    // (also when there is no data folder), settings() then as they were.
    [[nodiscard]] std::error_code save(const StandaloneSettings& wanted);

private:
    ovos::SharedFile file_;
    StandaloneSettings held_;
};

extern const ovos::SharedFileKind standaloneSettingsKind;

} // namespace zvstandalone
