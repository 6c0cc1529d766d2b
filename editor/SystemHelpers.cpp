#include "editor/SystemHelpers.h"

#include "platform/os/BoundedRead.h"

#include <algorithm>
#include <cerrno>
#include <spawn.h>
#include <sstream>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace zorvalinth {
namespace {

constexpr std::size_t kMaxSystemFileBytes = 1 << 20;

std::string trimmed(std::string text) {
    const char* space = " \t\n\v\f\r";
    const auto last = text.find_last_not_of(space);
    if (last == std::string::npos) return {};
    text.erase(last + 1);
    return text.substr(text.find_first_not_of(space));
}

std::string readText(const std::filesystem::path& path) {
    const ovos::FileBytes file = ovos::readRegularFile(path, kMaxSystemFileBytes);
    return file.status == ovos::ReadStatus::Read ? file.bytes : std::string();
}

// The value of `key` in "key=value" lines (os-release) or "key : value" lines (cpuinfo), with
// os-release's quotes taken off.
std::string valueOf(const std::string& text, const std::string& key, char separator) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto at = line.find(separator);
        if (at == std::string::npos || trimmed(line.substr(0, at)) != key) continue;
        std::string value = trimmed(line.substr(at + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

std::string operatingSystem(const std::filesystem::path& root) {
    std::string name = valueOf(readText(root / "etc/os-release"), "PRETTY_NAME", '=');
    if (name.empty()) name = valueOf(readText(root / "usr/lib/os-release"), "PRETTY_NAME", '=');
    if (name.empty()) name = "Linux";
    utsname u{};
    if (root == "/" && uname(&u) == 0) name += std::string(" (kernel ") + u.release + ")";
    return name;
}

// Children of openUrl still to be reaped: xdg-open usually ends at once; whatever has ended is
// collected on the next call, so no thread waits on it (the module may be unloaded meanwhile).
std::vector<pid_t>& openers() {
    static std::vector<pid_t> pids;
    return pids;
}

void reapOpeners() {
    std::erase_if(openers(), [](pid_t pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

} // namespace

std::string percentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

bool isOpenableUrl(const std::string& url) {
    const bool prefixed =
        url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:");
    return prefixed && std::none_of(url.begin(), url.end(), [](char c) {
               const auto b = static_cast<unsigned char>(c);
               return b < 0x20 || b == 0x7f;
           });
}

void openUrl(const std::string& url) {
    reapOpeners();
    if (!isOpenableUrl(url)) return;
    std::string program = "xdg-open";
    std::string link = url;
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) openers().push_back(pid);
}

std::string deviceText(const std::string& maker, const std::string& model) {
    if (model.empty()) return maker;
    if (maker.empty() || model.starts_with(maker)) return model;
    return maker + " " + model;
}

std::string describeSystem(const SystemSources& sources) {
    const auto dmi = sources.root / "sys/class/dmi/id";
    const std::string device =
        deviceText(trimmed(readText(dmi / "sys_vendor")), trimmed(readText(dmi / "product_name")));
    const std::string cpu = valueOf(readText(sources.root / "proc/cpuinfo"), "model name", ':');
    return "Operating System: " + operatingSystem(sources.root) + "\nDevice: " + device +
           "\nCPU: " + cpu + "\n";
}

} // namespace zorvalinth
