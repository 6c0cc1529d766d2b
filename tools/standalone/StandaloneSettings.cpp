/*
 * Turns the standalone's device choices into "key=value" lines and back, and writes only the keys
 * the user changed into a shared file. Reading splits the text into lines and applies each known
 * key in order, so a repeated key ends with its last line. Writing goes through ovos::SharedFile,
 * which is given lineValue and setLine to read and replace one key's line. choose() compares the
 * shown and chosen rows position by position, hands over only those that differ, and then reads
 * the file again.
 */
#include "tools/standalone/StandaloneSettings.h"

#include "platform/os/Folders.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zvstandalone {
namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

using Line = std::pair<std::string, std::string>; // key, value

// Fails on trailing characters, negatives and values out of int's range (from_chars reports
// these), and then leaves `out` as it was. For example, "48000x" stops short of the end, so the
// field keeps its default or an earlier line's value.
bool parseInt(const std::string& text, int& out) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return false;
    out = value;
    return true;
}

// A final newline adds no empty line, but "a\n\nb" gives "a", "", "b"; a '\r' stays part of its
// line.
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

// Splits at the first '=', so a value may itself hold '='. Lines without '=' and unknown keys
// change nothing.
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
    // choose() pairs these rows by index, so both calls must give the same keys in the same order.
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

// Takes the first line of the key, which is the one setLine replaces.
std::optional<std::string> lineValue(std::string_view bytes, const std::string& key) {
    const std::string prefix = key + "=";
    for (const std::string& line : splitLines(std::string(bytes)))
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return std::nullopt;
}

// The file's text with the key's first line holding the value, or one added at the end; none
// takes the line out. Every other line stays.
void setLine(std::string& text, const std::string& key, const std::optional<std::string>& value) {
    const std::string prefix = key + "=";
    std::string out;
    bool set = false;
    for (const std::string& held : splitLines(text)) {
        // Only the first line of the key is replaced or dropped; later lines of the same key stay
        // as they were.
        const bool mine = !set && held.starts_with(prefix);
        if (!mine)
            out += held + "\n";
        else if (value)
            out += prefix + *value + "\n";
        set |= mine;
    }
    // When the key had no line, one is appended.
    if (!set && value) out += prefix + *value + "\n";
    text = std::move(out);
}

std::error_code readSettingsFile(const std::filesystem::path& file, std::string& bytes) {
    return ovos::readSmallFile(file, kMaxFileBytes, bytes);
}

} // namespace

const ovos::SharedFileKind standaloneSettingsKind{
    "standalone device file", &readSettingsFile, {&lineValue, &setLine}};

std::filesystem::path StandaloneSettings::file() {
    const auto folder = ovos::productDataFolder("Zorvalinth");
    // With no data folder this gives an empty path; the header says choose() then reports
    // no_such_file_or_directory.
    return folder.empty() ? folder : folder / "Standalone.txt";
}

StandaloneSettings StandaloneSettings::load(const std::filesystem::path& path,
                                            std::error_code* unread) {
    std::string text;
    const std::error_code error = ovos::SharedFile(standaloneSettingsKind, path).read(text);
    if (unread) *unread = error;
    // A read error gives all the defaults, never part of the file's text.
    return error ? StandaloneSettings() : parseSettings(text);
}

StandaloneSettingsFile::StandaloneSettingsFile(std::filesystem::path path)
    : file_(standaloneSettingsKind, std::move(path)),
      held_(StandaloneSettings::load(file_.path(), &unread_)) {}

std::error_code StandaloneSettingsFile::choose(const StandaloneSettings& shown,
                                               const StandaloneSettings& chosen,
                                               ovos::SharedChangeListener* listener) {
    const std::vector<Line> was = lines(shown);
    const std::vector<Line> now = lines(chosen);
    std::vector<ovos::KeyChange> changes;
    // Rows left unchanged produce no KeyChange, so a value another run wrote for them stays in the
    // file.
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i] != was[i])
            changes.push_back(
                ovos::KeyChange::set(now[i].first, now[i].second).since(file_.value(now[i].first)));
    // When nothing differs, the file is not touched and success is returned.
    if (changes.empty()) return {};
    const std::error_code result = file_.apply(std::move(changes), listener);
    // The file is read again even when the change is waiting or failed, so held_ shows what the
    // file holds, other runs' lines included.
    held_ = StandaloneSettings::load(file_.path());
    return result;
}

} // namespace zvstandalone
