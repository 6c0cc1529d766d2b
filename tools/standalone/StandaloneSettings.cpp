#include "tools/standalone/StandaloneSettings.h"

#include "platform/os/Folders.h"

#include <charconv>
#include <memory>
#include <utility>
#include <vector>

namespace zvstandalone {
namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

using Line = std::pair<std::string, std::string>; // key, value

bool parseInt(const std::string& text, int& out) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return false;
    out = value;
    return true;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void applyLine(StandaloneSettings& s, const std::string& line) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) return;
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

StandaloneSettings parseSettings(const std::string& text) {
    StandaloneSettings s;
    for (const std::string& line : splitLines(text))
        applyLine(s, line);
    return s;
}

// Each choice as its line holds it, in the file's order. Device names never hold a line break
// that matters; dropping them keeps the file line based.
std::vector<Line> lines(const StandaloneSettings& s) {
    std::vector<Line> all{{"driver", s.driver},
                          {"output", s.output},
                          {"sampleRate", std::to_string(s.sampleRate)},
                          {"bufferSize", std::to_string(s.bufferSize)},
                          {"firstChannel", std::to_string(s.firstChannel)},
                          {"midiInput", s.midiInput}};
    for (Line& line : all)
        std::erase_if(line.second, [](char c) { return c == '\n' || c == '\r'; });
    return all;
}

// The file's text with `line` in place of the key's first line, or added at the end.
void setLine(std::string& text, const Line& line) {
    const std::string prefix = line.first + "=";
    std::string out;
    bool set = false;
    for (const std::string& held : splitLines(text)) {
        const bool mine = !set && held.starts_with(prefix);
        out += (mine ? prefix + line.second : held) + "\n";
        set |= mine;
    }
    if (!set) out += prefix + line.second + "\n";
    text = std::move(out);
}

std::error_code readSettingsFile(const std::filesystem::path& file, std::string& bytes) {
    return ovos::readSmallFile(file, kMaxFileBytes, bytes);
}

// The file as one run's store holds it, for the shared-file test. Keys are the file's.
class SettingsFileProbe final : public ovos::SharedStoreProbe {
public:
    std::error_code change(const std::string& key, const std::string& value) override {
        StandaloneSettings wanted = store_.settings();
        applyLine(wanted, key + "=" + value);
        return store_.save(wanted);
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        for (const Line& line : lines(StandaloneSettings::load(file())))
            if (line.first == key) return line.second;
        return {};
    }
    [[nodiscard]] std::filesystem::path file() const override { return store_.path(); }

private:
    StandaloneSettingsFile store_{StandaloneSettings::file()};
};

} // namespace

// A device chosen is the run's latest choice, so the later is kept.
const ovos::SharedFileKind standaloneSettingsKind{
    "standalone device file", &readSettingsFile, {{{"driver", "midiInput"}, {"alsa", "Keys"}}}, [] {
        return std::unique_ptr<ovos::SharedStoreProbe>(std::make_unique<SettingsFileProbe>());
    }};

std::filesystem::path StandaloneSettings::file() {
    const auto folder = ovos::productDataFolder("Zorvalinth");
    return folder.empty() ? folder : folder / "Standalone.txt";
}

StandaloneSettings StandaloneSettings::load(const std::filesystem::path& path) {
    std::string text;
    if (ovos::SharedFile(standaloneSettingsKind, path).read(text)) return {};
    return parseSettings(text);
}

StandaloneSettingsFile::StandaloneSettingsFile(std::filesystem::path path)
    : file_(standaloneSettingsKind, std::move(path)),
      held_(StandaloneSettings::load(file_.path())) {}

std::error_code StandaloneSettingsFile::save(const StandaloneSettings& wanted) {
    const std::vector<Line> was = lines(held_);
    const std::vector<Line> now = lines(wanted);
    StandaloneSettings written;
    const std::error_code error = file_.update([&](std::string& text) {
        const bool made = text.empty(); // a new file holds every choice, as it always has
        for (std::size_t i = 0; i < now.size(); ++i)
            if (made || now[i] != was[i]) setLine(text, now[i]);
        written = parseSettings(text);
    });
    if (!error) held_ = std::move(written);
    return error;
}

} // namespace zvstandalone
