#include "presets/Globals.h"

#include "platform/os/BoundedRead.h"
#include "platform/os/Folders.h"
#include "presets/Product.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

namespace ovclap {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Each occurrence becomes `with`, the search going on after it; one pass, so a value full of
// entities costs no more than its length.
void replaceAll(std::string& text, std::string_view entity, char with) {
    std::string out;
    size_t from = 0;
    for (size_t pos = text.find(entity); pos != std::string::npos; pos = text.find(entity, from)) {
        out.append(text, from, pos - from);
        out += with;
        from = pos + entity.size();
    }
    if (from == 0) return;
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

class SettingsFileCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "settings file"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (SettingsFileProblem(value)) {
        case SettingsFileProblem::TooLarge:
            return "is too large";
        case SettingsFileProblem::Unreadable:
            return "could not be read";
        case SettingsFileProblem::NotRegular:
            return "is not a regular file";
        case SettingsFileProblem::Folder:
            return "is a folder";
        }
        return "could not be read";
    }
};

} // namespace

std::error_code make_error_code(SettingsFileProblem problem) {
    static const SettingsFileCategory category;
    return {int(problem), category};
}

std::string settingsFileWords(const std::filesystem::path& file, const std::error_code& problem) {
    const std::string named = file.empty() ? std::string() : file.string() + " ";
    return "The settings file " + named + problem.message() + "; the default settings are used.";
}

namespace {

// Why what is at `file` is no file to read or write (a folder, a FIFO, a device); empty for a
// regular file or nothing there. Links followed: what the name leads to is what would be used.
std::error_code notAFile(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::file_status found = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(found) || std::filesystem::is_regular_file(found)) return {};
    if (std::filesystem::is_directory(found)) return SettingsFileProblem::Folder;
    return SettingsFileProblem::NotRegular;
}

// A tolerant scan for key="value" pairs: element names, the declaration and any text outside
// the pairs are ignored, so a hand-edited or truncated file yields whatever pairs it still has.
// A key never reaches back past the previous pair, which keeps the scan linear in the text.
void parsePairs(const std::string& text, std::map<std::string, std::string>& values) {
    const size_t declarationEnd = text.find("?>");
    const size_t start = declarationEnd == std::string::npos ? 0 : declarationEnd + 2;
    const size_t floor = text.find('<', start);
    if (floor == std::string::npos) return;
    for (size_t p = floor;;) {
        const size_t equals = text.find('=', p);
        if (equals == std::string::npos) return;
        const size_t open = text.find('"', equals);
        if (open == std::string::npos) return;
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos) return;
        const size_t keyFloor = std::max(floor, p);
        size_t keyEnd = equals;
        while (keyEnd > keyFloor && isSpace(text[keyEnd - 1]))
            --keyEnd;
        size_t keyBegin = keyEnd;
        while (keyBegin > keyFloor && !isSpace(text[keyBegin - 1]) && text[keyBegin - 1] != '<')
            --keyBegin;
        if (keyBegin < keyEnd)
            values[text.substr(keyBegin, keyEnd - keyBegin)] =
                unescapeXmlValue(std::string_view(text).substr(open + 1, close - open - 1));
        p = close + 1;
    }
}

} // namespace

std::error_code Globals::readFile(const std::filesystem::path& file, std::string& bytes) {
    // Read while the host creates the plug-in: a FIFO, a device or a huge file in its place
    // must not block or bloat that, so only a small regular file is read.
    ovos::FileBytes read = ovos::readRegularFile(file, kMaxFileBytes);
    switch (read.status) {
    case ovos::ReadStatus::Read:
        bytes = std::move(read.bytes);
        return {};
    case ovos::ReadStatus::TooLarge:
        return SettingsFileProblem::TooLarge;
    case ovos::ReadStatus::ReadFailed:
        return SettingsFileProblem::Unreadable;
    case ovos::ReadStatus::NotOpened: {
        if (const std::error_code problem = notAFile(file)) return problem;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) return {}; // no settings saved yet
        return SettingsFileProblem::Unreadable;            // a file the user may not read
    }
    }
    return SettingsFileProblem::Unreadable;
}

namespace {

// Where the settings element's name ends, after its '<'; npos without an element.
size_t elementNameEnd(std::string_view text, size_t open) {
    size_t end = open + 1;
    while (end < text.size() && !isSpace(text[end]) && text[end] != '/' && text[end] != '>')
        ++end;
    return end;
}

std::optional<std::string> settingValue(std::string_view bytes, const std::string& key) {
    std::map<std::string, std::string> values;
    parsePairs(std::string(bytes), values);
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// The file is written whole from its pairs, in key order, under the element name it has.
void setSetting(std::string& bytes, const std::string& key,
                const std::optional<std::string>& value) {
    std::map<std::string, std::string> values;
    parsePairs(bytes, values);
    if (value)
        values[key] = *value;
    else
        values.erase(key);
    const size_t declarationEnd = bytes.find("?>");
    const size_t open = bytes.find('<', declarationEnd == std::string::npos ? 0 : declarationEnd);
    const size_t nameEnd = open == std::string::npos ? open : elementNameEnd(bytes, open);
    std::string element = nameEnd == std::string::npos || nameEnd == open + 1
                              ? std::string(zorvalinth::kPresetProduct) + "Globals"
                              : bytes.substr(open + 1, nameEnd - open - 1);
    std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + element;
    for (const auto& [k, v] : values)
        content += " " + k + "=\"" + escapeXmlValue(v) + "\"";
    bytes = content + "/>\n";
}

} // namespace

const ovos::SharedFileKind settingsFileKind{
    "settings file", &Globals::readFile, {&settingValue, &setSetting}};

Globals::Globals() : file_(settingsFileKind) {
    waited_.onSettled = [this](const std::filesystem::path&, const std::vector<std::string>&,
                               const std::error_code& result) {
        lastChange_ = result;
        (void)reload();
    };
}

std::error_code Globals::load(const std::string& product) {
    values_.clear();
    lastChange_.clear();
    unread_.clear();
    file_ = ovos::SharedFile(settingsFileKind, settingsFile(product));
    return reload();
}

std::error_code Globals::reload() {
    if (path().empty()) return {};
    std::string text;
    unread_ = file_.read(text);
    if (unread_) return unread_;
    values_.clear();
    parsePairs(text, values_);
    for (const ovos::KeyChange& waiting : file_.waiting()) {
        if (waiting.value)
            values_[waiting.key] = *waiting.value;
        else
            values_.erase(waiting.key);
    }
    return {};
}

std::error_code Globals::change(std::vector<ovos::KeyChange> changes) {
    lastChange_ = file_.apply(std::move(changes), &waited_);
    // What the file holds now: the change, what another wrote meanwhile, or, where it failed,
    // what it held before, so that nothing unsaved is shown as saved.
    (void)reload();
    return lastChange_;
}

std::string Globals::getString(const std::string& key, const std::string& def) const {
    const auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

int Globals::getInt(const std::string& key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const char* text = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) return def;
    return static_cast<int>(value);
}

std::error_code Globals::setString(const std::string& key, const std::string& value) {
    return change({ovos::KeyChange::set(key, value).since(file_.value(key))});
}

std::error_code Globals::setInt(const std::string& key, int value) {
    return setString(key, std::to_string(value));
}

std::error_code Globals::setUiSize(int width, int height, int scalePercent) {
    if (width <= 0 || height <= 0) return {};
    std::vector<ovos::KeyChange> size;
    for (const auto& [key, value] : {std::pair{"uiWidth", width}, std::pair{"uiHeight", height},
                                     std::pair{"uiScale", scalePercent}})
        size.push_back(ovos::KeyChange::set(key, std::to_string(value)).since(file_.value(key)));
    return change(std::move(size));
}

std::error_code Globals::saveValues(const std::map<std::string, std::string>& values) {
    std::vector<ovos::KeyChange> saved;
    for (const auto& [key, value] : values)
        saved.push_back(ovos::KeyChange::set(key, value));
    return change(std::move(saved));
}

std::string escapeXmlValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescapeXmlValue(std::string_view text) {
    std::string out(text);
    replaceAll(out, "&quot;", '"');
    replaceAll(out, "&apos;", '\'');
    replaceAll(out, "&lt;", '<');
    replaceAll(out, "&gt;", '>');
    replaceAll(out, "&amp;", '&');
    return out;
}

std::filesystem::path dataFolder(const std::string& product) {
    return ovos::productDataFolder(product);
}

std::filesystem::path settingsFile(const std::string& product) {
    const std::filesystem::path folder = dataFolder(product);
    return folder.empty() ? folder : folder / (product + "_globals.txt");
}

std::filesystem::path presetsFolder(const std::string& product) {
    const std::filesystem::path folder = dataFolder(product);
    return folder.empty() ? folder : folder / "Presets";
}

std::filesystem::path favoritesFile(const std::string& product) {
    const std::filesystem::path folder = presetsFolder(product);
    return folder.empty() ? folder : folder / kFavoritesFileName;
}

std::vector<std::filesystem::path> sharedPresetsFolders(const std::string& product) {
    std::vector<std::filesystem::path> folders = ovos::sharedProductDataFolders(product);
    for (std::filesystem::path& folder : folders)
        folder /= "Presets";
    return folders;
}

} // namespace ovclap
