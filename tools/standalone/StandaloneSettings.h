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
    // The choices a file's lines hold; a missing or unreadable file gives the defaults, and
    // `unread`, when given, why it could not be read.
    [[nodiscard]] static StandaloneSettings load(const std::filesystem::path& path,
                                                 std::error_code* unread = nullptr);
};

// The file as one run holds it. Two runs may share it, so a choice is the user's own: each key
// the user changed, put into the file as it is then (a SharedFile); a choice another run saved
// meanwhile stays, one both changed keeps the later. Lines the standalone does not know stay.
class StandaloneSettingsFile {
public:
    explicit StandaloneSettingsFile(std::filesystem::path path);

    // What the file held when last read or written.
    [[nodiscard]] const StandaloneSettings& settings() const noexcept { return held_; }
    // Why the file could not be read when the run started (its defaults were taken), else empty.
    [[nodiscard]] const std::error_code& unread() const noexcept { return unread_; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return file_.path(); }
    // The user, shown `shown`, chose `chosen`: each choice that differs goes into the file. What
    // SharedFile::apply says became of them (Waiting while another program holds the file:
    // `listener` hears later); also no_such_file_or_directory when there is no data folder.
    [[nodiscard]] std::error_code choose(const StandaloneSettings& shown,
                                         const StandaloneSettings& chosen,
                                         ovos::SharedChangeListener* listener = nullptr);

private:
    ovos::SharedFile file_;
    std::error_code unread_;
    StandaloneSettings held_;
};

// Standalone.txt: a device chosen is the run's latest choice, so the later of two is kept.
extern const ovos::SharedFileKind standaloneSettingsKind;

} // namespace zvstandalone
