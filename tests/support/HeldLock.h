// Another program's lock on a shared file, held by the test as a writer holds it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zvtest {

// The file opened and locked (flock, per open file: the process's own other opens of it find it
// held) until release or destruction; a folder too, as a writer locks the folder a new file goes
// into.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file)
        : fd_(::open(file.c_str(),
                     (std::filesystem::is_directory(file) ? O_RDONLY : O_RDWR) | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << file;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << file;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // The holder changes the file in place, as a writer under the lock may.
    void write(const std::string& bytes) const {
        ASSERT_EQ(::ftruncate(fd_, 0), 0);
        ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// This process as a line that names a lock's holder names it: "process 4242 (zv_tests_editor)".
inline std::string thisProcessHolding() {
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);
    return "process " + std::to_string(::getpid()) + " (" + comm + ")";
}

} // namespace zvtest
