#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

// A German locale (decimal comma) compiled with localedef into a temporary folder and made this
// process's numeric locale for the lifetime of the object.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zv-locale-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        const std::string target = (folder_ / "de_DE.UTF-8").string();
        const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) !=
                0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return;
        setenv("LOCPATH", folder_.c_str(), 1);
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        previous_ = previous ? previous : "C";
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        // Loaded now; glibc's newlocale leaks its copy of a set LOCPATH, so drop it.
        unsetenv("LOCPATH");
    }
    ~CommaDecimalLocale() {
        if (active_) std::setlocale(LC_NUMERIC, previous_.c_str());
        unsetenv("LOCPATH");
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    [[nodiscard]] bool active() const { return active_; }

private:
    std::filesystem::path folder_;
    std::string previous_;
    bool active_ = false;
};
