#include "platform/os/Folders.h"

#include <cstdlib>
#include <pwd.h>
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

std::filesystem::path accountHomeFolder() {
    return passwordHome(geteuid());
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

} // namespace ovos
