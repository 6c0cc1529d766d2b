#include "installer/InstallerSettings.h"

#include "installer/DesktopServices.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace ovinstaller {
namespace {

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

bool isSpace(char c) {
    return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0';
}

void replaceAll(std::string& text, const std::string& entity, char with) {
    for (size_t pos = text.find(entity); pos != std::string::npos; pos = text.find(entity, pos + 1))
        text.replace(pos, entity.size(), 1, with);
}

} // namespace

std::string InstallerSettings::get(const std::string& key) const {
    const auto it =
        std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == key; });
    return it == pairs.end() ? std::string{} : it->second;
}

void InstallerSettings::set(const std::string& key, const std::string& value) {
    const auto it =
        std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == key; });
    if (it == pairs.end())
        pairs.emplace_back(key, value);
    else
        it->second = value;
}

std::filesystem::path settingsFilePath() {
    return settingsFilePath(currentScope());
}

std::filesystem::path settingsFilePath(InstallScope scope,
                                       const std::filesystem::path& machineRoot) {
    const std::filesystem::path base = scopeDataHome(scope, machineRoot);
    return base.empty() ? base : base / "Ostrova" / "PackwrightSettings.txt";
}

namespace {

// The element of a file's text into `settings` (its root name where it has one); false when the
// text holds none.
bool parseSettings(InstallerSettings& settings, const std::string& s) {
    const size_t declaration = s.find("?>");
    const size_t start = declaration == std::string::npos ? 0 : declaration + 2;
    if (start >= s.size()) return false;
    const size_t open = s.find('<', start);
    if (open == std::string::npos) return false;
    size_t n = open + 1;
    while (n < s.size() && !isSpace(s[n]) && s[n] != '/' && s[n] != '>')
        ++n;
    if (n > open + 1) settings.rootName = s.substr(open + 1, n - open - 1);

    for (size_t q = n; q < s.size();) {
        const size_t equals = s.find('=', q);
        if (equals == std::string::npos) break;
        const size_t quote = s.find('"', equals + 1);
        if (quote == std::string::npos || quote + 1 >= s.size()) break;
        const size_t close = s.find('"', quote + 1);
        if (close == std::string::npos) break;
        size_t keyEnd = equals;
        while (keyEnd > n && isSpace(s[keyEnd - 1]))
            --keyEnd;
        size_t keyBegin = keyEnd;
        while (keyBegin > n && !isSpace(s[keyBegin - 1]))
            --keyBegin;
        if (keyBegin < keyEnd)
            settings.set(s.substr(keyBegin, keyEnd - keyBegin),
                         xmlUnescape(s.substr(quote + 1, close - quote - 1)));
        q = close + 1;
    }
    return true;
}

// The file's layout: every attribute after the first on a line of its own, aligned under it.
std::string settingsText(const InstallerSettings& settings) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + settings.rootName;
    const std::string indent(settings.rootName.size() + 2, ' ');
    for (size_t i = 0; i < settings.pairs.size(); ++i) {
        text += i == 0 ? " " : "\n" + indent;
        text += settings.pairs[i].first + "=\"" + xmlEscape(settings.pairs[i].second) + "\"";
    }
    return text + "/>\n";
}

std::error_code readSettingsFile(const std::filesystem::path& file, std::string& bytes) {
    return ovos::readSmallFile(file, kMaxSettingsBytes, bytes);
}

std::optional<std::string> destinationHeld(std::string_view bytes, const std::string& key) {
    InstallerSettings settings;
    if (!parseSettings(settings, std::string(bytes))) return std::nullopt;
    const auto it = std::find_if(settings.pairs.begin(), settings.pairs.end(),
                                 [&](const auto& p) { return p.first == key; });
    if (it == settings.pairs.end()) return std::nullopt;
    return it->second;
}

// The element is written whole again, under the root name it has, its keys in their order.
void setDestination(std::string& bytes, const std::string& key,
                    const std::optional<std::string>& value) {
    InstallerSettings settings;
    (void)parseSettings(settings, bytes);
    if (value)
        settings.set(key, *value);
    else
        std::erase_if(settings.pairs, [&](const auto& p) { return p.first == key; });
    bytes = settingsText(settings);
}

} // namespace

// Each destination is the folder the user picked last, in this installer or another.
const ovos::SharedFileKind installerSettingsKind{
    "installer settings file", &readSettingsFile, {&destinationHeld, &setDestination}};

bool readSettings(InstallerSettings& settings, const std::filesystem::path& path,
                  std::error_code* unreadable) {
    settings.filePath = path;
    settings.pairs.clear();
    std::string bytes;
    const std::error_code error = ovos::SharedFile(installerSettingsKind, path).read(bytes);
    if (unreadable) *unreadable = error;
    return !error && parseSettings(settings, bytes);
}

std::error_code changeSettings(InstallerSettings& settings, std::vector<ovos::KeyChange> changes,
                               ovos::SharedChangeListener* listener, ovos::Waits waits) {
    const std::error_code result = ovos::SharedFile(installerSettingsKind, settings.filePath)
                                       .apply(std::move(changes), listener, waits);
    InstallerSettings now;
    if (readSettings(now, settings.filePath)) settings = std::move(now);
    return result;
}

ovos::KeyChange destinationPicked(const InstallerSettings& settings, const std::string& key,
                                  const std::filesystem::path& folder) {
    const ovos::SharedFile file(installerSettingsKind, settings.filePath);
    return ovos::KeyChange::set(key, platform::pathToUtf8(folder)).since(file.value(key));
}

std::filesystem::path destinationFromSetting(const std::string& value,
                                             const std::filesystem::path& fallback) {
    const std::filesystem::path path(value);
    if (value.empty() || value.find('\0') != std::string::npos || !path.is_absolute() ||
        path.lexically_normal().native() != value)
        return fallback;
    for (const std::filesystem::path& part : path)
        if (part == "..") return fallback;
    return path;
}

std::string xmlEscape(const std::string& text) {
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

std::string xmlUnescape(const std::string& text) {
    std::string out = text;
    replaceAll(out, "&quot;", '"');
    replaceAll(out, "&apos;", '\'');
    replaceAll(out, "&lt;", '<');
    replaceAll(out, "&gt;", '>');
    replaceAll(out, "&amp;", '&');
    return out;
}

} // namespace ovinstaller
