#include "installer/FormatTable.h"

#include "installer/Product.h"
#include "installer/UniqueFd.h"
#include "platform/os/Folders.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string_view>
#include <sys/stat.h>

namespace ovinstaller {
namespace {

constexpr std::string_view kMarkerPrefix = "com.ostrova.version=";
constexpr size_t kMaxVersionLength = 64;
constexpr size_t kScanChunk = 1 << 20;

// A user-scope folder below the home folder, or empty without one.
std::filesystem::path inHome(const char* relative) {
    const std::filesystem::path home = ovos::homeFolder();
    return home.empty() ? home : home / relative;
}

bool isRegularFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

bool isVersionCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// pread until `size` bytes or the end of the file; the count read, or -1 on an error.
ssize_t readAt(int fd, char* buffer, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// The first marker prefix in [data, data + size), or null. memchr finds the prefix's first
// character at memory speed, where memmem crawls through the long runs of zeros a library holds.
const char* findPrefix(const char* data, size_t size) {
    const size_t m = kMarkerPrefix.size();
    if (size < m) return nullptr;
    const char* const last = data + (size - m); // the last place a prefix can start
    for (const char* p = data; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, kMarkerPrefix.front(), size_t(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p, kMarkerPrefix.data(), m) == 0) return p;
    }
    return nullptr;
}

// Offset of the first marker prefix in the file, or -1. The last prefix-length - 1 bytes of each
// chunk are carried into the next so that a prefix across a chunk boundary is found.
off_t findMarker(int fd) {
    std::string buffer(kScanChunk + kMarkerPrefix.size(), '\0');
    size_t carried = 0;
    off_t offset = 0; // file offset of buffer[carried]
    for (;;) {
        const ssize_t n = readAt(fd, buffer.data() + carried, kScanChunk, offset);
        if (n <= 0) return -1;
        const size_t filled = carried + size_t(n);
        const char* hit = findPrefix(buffer.data(), filled);
        if (hit) return offset - off_t(carried) + (hit - buffer.data());
        carried = std::min(filled, kMarkerPrefix.size() - 1);
        std::memmove(buffer.data(), buffer.data() + filled - carried, carried);
        offset += n;
    }
}

// The version characters up to the NUL; empty for anything else or a text that is too long.
std::string parseVersion(std::string_view tail) {
    std::string version;
    for (char c : tail) {
        if (c == '\0') return version;
        if (!isVersionCharacter(c) || version.size() == kMaxVersionLength) return {};
        version += c;
    }
    return {}; // the file ended before the NUL
}

// A bundle's library locations: the Linux layout (Contents/x86_64-linux/<name>.so), then the
// layout with a library named like the bundle in Contents/x64.
struct BundleLayout {
    const char* platformFolder;
    bool sharedObject;
};
constexpr BundleLayout kBundleLayouts[] = {{"x86_64-linux", true}, {"x64", false}};

} // namespace

std::vector<FormatSpec> defaultFormats() {
    return defaultFormats(currentScope());
}

std::vector<FormatSpec> defaultFormats(InstallScope scope,
                                       const std::filesystem::path& machineRoot) {
    const bool system = scope == InstallScope::System;
    const auto folder = [&](const char* machineWide, const char* inUserHome) {
        return system ? machineFolder(machineRoot, machineWide) : inHome(inUserHome);
    };
    return {
        {"VST3", "vst3.zip", ".vst3", "VST3_Path", folder("/usr/lib/vst3", ".vst3")},
        {"CLAP", "clap.zip", ".clap", "CLAP_Path", folder("/usr/lib/clap", ".clap")},
        // No host of this format runs here and its archive is never in the payload; its folders
        // follow the others' pattern so that the shared settings file has every key.
        {"AAX", "aax.zip", ".aaxplugin", "AAX_Path", folder("/usr/lib/aax", ".aax")},
        {"Standalone", "standalone.zip", "", "Standalone_Path",
         folder("/usr/local/bin", ".local/bin")},
        {"Presets", "presets.zip", "", "", presetLibraryFolder(scope, machineRoot), true},
    };
}

bool isOffered(const FormatSpec& format, const std::filesystem::path& payloadFolder) {
    return !payloadFolder.empty() && isRegularFile(payloadFolder / format.archiveName);
}

std::string installedItemName(const FormatSpec& format) {
    return format.looseContent ? std::string{} : kProductName + format.extension;
}

FormatStatus probeFormat(const FormatSpec& format, const std::filesystem::path& itemPath,
                         const std::string& installerVersion) {
    FormatStatus status;
    std::error_code ec;
    if (format.looseContent) {
        status.present = std::filesystem::is_directory(itemPath / "Factory", ec);
        return status;
    }
    // A bundle folder counts only with its library: an emptied or half-removed folder is not an
    // installed plug-in.
    status.present = isRegularFile(itemPath) || !bundleLibrary(itemPath).empty();
    if (!status.present) return status;
    status.installedVersion = installedVersion(itemPath);
    status.needsUpdate = !status.installedVersion.empty() &&
                         compareVersions(status.installedVersion, installerVersion) < 0;
    return status;
}

std::filesystem::path bundleLibrary(const std::filesystem::path& bundle) {
    const std::filesystem::path name = bundle.filename();
    if (name.empty()) return {};
    for (const BundleLayout& layout : kBundleLayouts) {
        std::filesystem::path library = bundle / "Contents" / layout.platformFolder /
                                        (layout.sharedObject ? bundle.stem() += ".so" : name);
        if (isRegularFile(library)) return library;
    }
    return {};
}

std::string installedVersion(const std::filesystem::path& item) {
    if (isRegularFile(item)) return readVersionMarker(item);
    const std::filesystem::path library = bundleLibrary(item);
    return library.empty() ? std::string{} : readVersionMarker(library);
}

std::string readVersionMarker(const std::filesystem::path& file) {
    // O_NONBLOCK: a FIFO put in the item's place must not block the GUI thread in open.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const off_t at = findMarker(fd.get());
    if (at < 0) return {};
    char tail[kMaxVersionLength + 1];
    const ssize_t n = readAt(fd.get(), tail, sizeof tail, at + off_t(kMarkerPrefix.size()));
    return n < 0 ? std::string{} : parseVersion(std::string_view(tail, size_t(n)));
}

int compareVersions(const std::string& a, const std::string& b) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    size_t i = 0, j = 0;
    // The value of the component at `pos`, stepping past it and its dot.
    auto component = [](const std::string& text, size_t& pos) {
        std::int64_t value = 0;
        for (; pos < text.size() && text[pos] != '.'; ++pos) {
            const char c = text[pos];
            if (c < '0' || c > '9') continue;
            const int digit = c - '0';
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        }
        if (pos < text.size()) ++pos;
        return value;
    };
    while (i < a.size() || j < b.size()) {
        const std::int64_t va = component(a, i);
        const std::int64_t vb = component(b, j);
        if (va != vb) return va < vb ? -1 : 1;
    }
    return 0;
}

} // namespace ovinstaller
