#include "platform/os/Folders.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace ovos {
namespace {

// An environment folder counts only when set, non-empty and absolute.
std::filesystem::path absoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    std::filesystem::path p(value);
    return p.is_absolute() ? p : std::filesystem::path{};
}

// The folder in one spelling: "/usr/share/", "/usr//share" and "/usr/share" are one folder.
std::filesystem::path plainFolder(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    return normal.has_filename() || !normal.has_relative_path() ? normal : normal.parent_path();
}

std::filesystem::path passwordHome(uid_t uid) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return result->pw_dir;
    return {};
}

} // namespace

std::filesystem::path homeFolder() {
    if (auto home = absoluteFromEnv("HOME"); !home.empty()) return home;
    return passwordHome(getuid());
}

std::filesystem::path userDataHome() {
    if (auto xdg = absoluteFromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg;
    const std::filesystem::path home = homeFolder();
    return home.empty() ? home : home / ".local" / "share";
}

std::filesystem::path productDataFolder(const std::string& product) {
    const std::filesystem::path base = userDataHome();
    return base.empty() ? base : base / "Ostrova" / product;
}

std::vector<std::filesystem::path> sharedDataFolders() {
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::vector<std::filesystem::path> listed;
    for (std::string_view rest = value ? value : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        const std::filesystem::path entry(rest.substr(0, colon));
        if (entry.is_absolute()) listed.push_back(plainFolder(entry));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    if (listed.empty()) listed = {kMachineDataHome, "/usr/share"};
    const std::filesystem::path own = plainFolder(userDataHome());
    std::vector<std::filesystem::path> folders;
    for (std::filesystem::path& entry : listed) {
        if (entry != own && std::find(folders.begin(), folders.end(), entry) == folders.end())
            folders.push_back(std::move(entry));
    }
    return folders;
}

std::vector<std::filesystem::path> sharedProductDataFolders(const std::string& product) {
    std::vector<std::filesystem::path> folders = sharedDataFolders();
    for (std::filesystem::path& folder : folders)
        folder = folder / "Ostrova" / product;
    return folders;
}

} // namespace ovos
