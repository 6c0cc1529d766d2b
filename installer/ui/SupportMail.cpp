#include "installer/ui/SupportMail.h"

#include <fstream>
#include <sys/utsname.h>

namespace ovinstaller {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The value after "key" and its separator in the first line that starts with key, with quotes
// and surrounding blanks removed; empty when missing.
std::string keyedValue(const char* path, const std::string& key, char separator) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t at = line.find(separator, key.size());
        if (at == std::string::npos) continue;
        std::string value = line.substr(at + 1);
        const size_t begin = value.find_first_not_of(" \t\"");
        const size_t end = value.find_last_not_of(" \t\"");
        return begin == std::string::npos ? std::string{} : value.substr(begin, end - begin + 1);
    }
    return {};
}

std::string joined(const std::string& a, const std::string& b) {
    return a.empty() || b.empty() ? a + b : a + " " + b;
}

} // namespace

std::string percentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

std::string describeSystem() {
    std::string system = keyedValue("/etc/os-release", "PRETTY_NAME", '=');
    if (system.empty()) system = "Linux";
    utsname names{};
    if (::uname(&names) == 0) system += std::string(" (kernel ") + names.release + ")";
    const std::string device = joined(firstLine("/sys/class/dmi/id/sys_vendor"),
                                      firstLine("/sys/class/dmi/id/product_name"));
    const std::string cpu = keyedValue("/proc/cpuinfo", "model name", ':');
    return "Operating System: " + system + "\nDevice: " + device + "\nCPU: " + cpu;
}

std::string supportMailLink(const std::string& productName, const std::string& version,
                            const std::string& systemDescription) {
    const std::string body = "Product: " + productName + " " + version + "\n" + systemDescription +
                             "\nYour problem, and the steps to recreate it, if possible:\n";
    return std::string("mailto:") + kSupportAddress +
           "?subject=" + percentEncode(productName + " help") + "&body=" + percentEncode(body);
}

} // namespace ovinstaller
