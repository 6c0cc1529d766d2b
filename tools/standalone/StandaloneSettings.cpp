#include "tools/standalone/StandaloneSettings.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/BoundedRead.h"
#include "platform/os/Folders.h"

#include <charconv>
#include <sstream>

namespace zvstandalone {
namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

bool parseInt(const std::string& text, int& out) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return false;
    out = value;
    return true;
}

} // namespace

std::filesystem::path StandaloneSettings::file() {
    const auto folder = ovos::productDataFolder("Zorvalinth");
    return folder.empty() ? folder : folder / "Standalone.txt";
}

StandaloneSettings StandaloneSettings::load(const std::filesystem::path& path) {
    StandaloneSettings s;
    if (path.empty()) return s;
    const ovos::FileBytes file = ovos::readRegularFile(path, kMaxFileBytes);
    if (file.status != ovos::ReadStatus::Read) return s;
    std::istringstream lines(file.bytes);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "driver")
            s.driver = value;
        else if (key == "output")
            s.output = value;
        else if (key == "midiInput")
            s.midiInput = value;
        else if (key == "sampleRate")
            parseInt(value, s.sampleRate);
        else if (key == "bufferSize")
            parseInt(value, s.bufferSize);
        else if (key == "firstChannel")
            parseInt(value, s.firstChannel);
    }
    return s;
}

bool StandaloneSettings::save(const std::filesystem::path& path) const {
    std::error_code ignored;
    return save(path, ignored);
}

bool StandaloneSettings::save(const std::filesystem::path& path, std::error_code& error) const {
    if (path.empty()) { // no data folder to keep them in
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    // Device names never hold a line break that matters; dropping them keeps the file line based.
    const auto line = [](const char* key, std::string value) {
        std::erase_if(value, [](char c) { return c == '\n' || c == '\r'; });
        return std::string(key) + "=" + value + "\n";
    };
    const std::string text = line("driver", driver) + line("output", output) +
                             line("sampleRate", std::to_string(sampleRate)) +
                             line("bufferSize", std::to_string(bufferSize)) +
                             line("firstChannel", std::to_string(firstChannel)) +
                             line("midiInput", midiInput);
    return ovos::replaceFileAtomically(path, text, error);
}

} // namespace zvstandalone
