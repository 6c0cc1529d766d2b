// Small system services of the about page: URL encoding, opening a link with the desktop's
// handler, and the machine description of the support mail.
#pragma once

#include <filesystem>
#include <string>

namespace zorvalinth {

// RFC 3986 percent-encoding: every byte but A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).
[[nodiscard]] std::string percentEncode(const std::string& text);

// A link openUrl hands on: one starting with "https://", "http://" or "mailto:" (exact case)
// and holding no control character.
[[nodiscard]] bool isOpenableUrl(const std::string& url);

// Opens an openable link with the desktop's handler (xdg-open, started without a shell with the
// link as its one argument); anything else is ignored. Failures are silent.
void openUrl(const std::string& url);

// Where describeSystem reads from; tests point `root` at a folder of fake files.
struct SystemSources {
    std::filesystem::path root = "/";
};

// "Operating System: <name>\nDevice: <maker model>\nCPU: <model name>\n", from os-release (or
// uname), the DMI identity and cpuinfo; a value that cannot be read leaves its line empty.
[[nodiscard]] std::string describeSystem(const SystemSources& sources = {});

// The device line's text: the maker and the model, the model alone when it already names the
// maker, either one when the other is empty.
[[nodiscard]] std::string deviceText(const std::string& maker, const std::string& model);

} // namespace zorvalinth
