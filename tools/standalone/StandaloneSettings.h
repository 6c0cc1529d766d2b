#pragma once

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
    [[nodiscard]] static StandaloneSettings load(const std::filesystem::path& path);
    // False when the file could not be written, with the reason in `error`.
    bool save(const std::filesystem::path& path, std::error_code& error) const;
    bool save(const std::filesystem::path& path) const;
};

} // namespace zvstandalone
