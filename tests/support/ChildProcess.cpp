#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zvtest {
namespace {

// In a child: the pipe's end that tellParentReady() writes to.
int gReadyEnd = -1;

void writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += std::size_t(n);
    }
}

std::string systemReason() {
    return std::strerror(errno);
}

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

ChildProcess::ChildProcess(const std::function<bool()>& prepare,
                           const std::function<std::string()>& body) {
    int output[2] = {-1, -1}, ready[2] = {-1, -1};
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
        failure_ = "no pipe: " + systemReason();
        for (int& end : output)
            closeIfOpen(end);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(output[0]);
        ::close(ready[0]);
        gReadyEnd = ready[1];
        writeAll(output[1], !prepare || prepare() ? body() : kNotPrepared);
        ::_exit(0);
    }
    if (pid_ < 0) failure_ = "could not fork: " + systemReason();
    ::close(output[1]);
    ::close(ready[1]);
    output_ = output[0];
    ready_ = ready[0];
}

ChildProcess::ChildProcess(const std::function<std::string()>& body) : ChildProcess({}, body) {}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    closeIfOpen(output_);
    closeIfOpen(ready_);
}

bool ChildProcess::awaitReady() {
    char byte = 0;
    ssize_t n = 0;
    while (ready_ >= 0 && (n = ::read(ready_, &byte, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
}

void ChildProcess::signal(int signal) const {
    if (pid_ > 0 && !ended_) ::kill(pid_, signal);
}

bool ChildProcess::running() {
    if (pid_ > 0 && !ended_) reap(WNOHANG);
    return pid_ > 0 && !ended_;
}

void ChildProcess::reap(int options) {
    pid_t reaped = 0;
    while ((reaped = ::waitpid(pid_, &status_, options)) < 0 && errno == EINTR) {
    }
    if (reaped == pid_) ended_ = true;
    if (reaped < 0) failure_ = "could not wait for the child: " + systemReason();
}

std::string ChildProcess::outcome() {
    std::string text;
    char buffer[512];
    while (output_ >= 0) {
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    closeIfOpen(output_);
    if (pid_ > 0 && !ended_) reap(0);
    if (!failure_.empty()) return failure_;
    if (WIFSIGNALED(status_)) return endedBy(WTERMSIG(status_));
    if (WEXITSTATUS(status_) != 0) return exitedWith(WEXITSTATUS(status_));
    return text;
}

void tellParentReady() {
    if (gReadyEnd >= 0) writeAll(gReadyEnd, "r");
}

std::string inChild(const std::function<bool()>& prepare,
                    const std::function<std::string()>& body) {
    return ChildProcess(prepare, body).outcome();
}

std::string inChild(const std::function<std::string()>& body) {
    return ChildProcess(body).outcome();
}

std::string endedBy(int signal) {
    return "the child ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
}

std::string exitedWith(int status) {
    return "the child exited with status " + std::to_string(status);
}

bool becomePlainUser() {
    constexpr uid_t kNobody = 65534;
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
}

std::function<bool()> fileSizeLimit(std::uintmax_t bytes) {
    return [bytes] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
}

} // namespace zvtest
