#include "editor/SupportMail.h"

namespace zorvalinth {
namespace {

constexpr char kProduct[] = "Zorvalinth";
constexpr char kVersion[] = "1.0.0";
constexpr char kStandaloneHostName[] = "CLAP-Wrapper-As-Standalone";

} // namespace

std::string supportMailBody(const std::string& hostLabel, const SystemSources& sources) {
    const std::string host = hostLabel == kStandaloneHostName ? "Standalone" : hostLabel;
    return std::string("Plugin: ") + kProduct + " " + kVersion + "\nHost Name: " + host + "\n\n" +
           describeSystem(sources) + "\nYour problem, and the steps to recreate it, if possible:\n";
}

std::string supportMailUrl(const std::string& hostLabel, const SystemSources& sources) {
    return std::string("mailto:") + kSupportAddress +
           "?subject=" + percentEncode(std::string(kProduct) + " help") +
           "&body=" + percentEncode(supportMailBody(hostLabel, sources));
}

} // namespace zorvalinth
