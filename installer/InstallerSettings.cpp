#include "installer/InstallerSettings.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// The file as one installer holds it, for the shared-file test; keys are the file's. The user's
// file: a test run as root must not change the machine's.
class SettingsFileProbe final : public ovos::SharedStoreProbe {
public:
    SettingsFileProbe() { (void)readSettings(store_, settingsFilePath(InstallScope::User)); }
    std::error_code change(const std::string& key, const std::string& value) override {
        const bool changed =
            changeSettings(store_, [&](InstallerSettings& now, bool) { now.set(key, value); });
        return changed ? std::error_code() : std::make_error_code(std::errc::io_error);
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        InstallerSettings now;
        (void)readSettings(now, file());
        return now.get(key);
    }
    [[nodiscard]] std::filesystem::path file() const override { return store_.filePath; }

private:
    InstallerSettings store_;
};

} // namespace

// Each destination is the folder the user picked last, in this installer or another.
const ovos::SharedFileKind installerSettingsKind{
    "installer settings file",
    &readSettingsFile,
    {{{"VST3_Path", "CLAP_Path"}, {"/opt/vst3", "/opt/clap"}}},
    [] { return std::unique_ptr<ovos::SharedStoreProbe>(std::make_unique<SettingsFileProbe>()); }};

bool readSettings(InstallerSettings& settings, const std::filesystem::path& path) {
    settings.filePath = path;
    settings.pairs.clear();
    std::string bytes;
    if (ovos::SharedFile(installerSettingsKind, path).read(bytes)) return false;
    return parseSettings(settings, bytes);
}

bool changeSettings(InstallerSettings& settings,
                    const std::function<void(InstallerSettings& now, bool found)>& change) {
    InstallerSettings now;
    const std::error_code error =
        ovos::SharedFile(installerSettingsKind, settings.filePath).update([&](std::string& bytes) {
            now = InstallerSettings{};
            now.filePath = settings.filePath;
            const bool found = parseSettings(now, bytes);
            change(now, found);
            bytes = settingsText(now);
        });
    if (error) return false;
    settings = std::move(now);
    return true;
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
