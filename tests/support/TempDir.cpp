/*
 * Gives tests a private temporary folder and a data home inside one. ScopedDataHome owns a
 * TempDir, points the XDG variables into it and puts back what was set before. readFile and
 * writeFile move whole files as bytes, and writeFile creates missing parent folders first.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zvtest {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR both fall back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zv-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the buffer is passed and then kept as the
    // path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
}

ScopedDataHome::ScopedDataHome() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        hadPrevious_ = true;
        previous_ = old;
    }
    if (const char* old = std::getenv("XDG_DATA_DIRS")) {
        hadPreviousDirs_ = true;
        previousDirs_ = old;
    }
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir_.path() / "no-machine-data").c_str(), 1);
}

ScopedDataHome::~ScopedDataHome() {
    // A variable that was unset before is unset again rather than set to an empty value.
    if (hadPrevious_)
        setenv("XDG_DATA_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (hadPreviousDirs_)
        setenv("XDG_DATA_DIRS", previousDirs_.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

std::filesystem::path ScopedDataHome::productFolder() const {
    return dir_.path() / "Ostrova" / "Zorvalinth";
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace zvtest
