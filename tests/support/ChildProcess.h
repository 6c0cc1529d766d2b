#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace zvtest {

// A test's body run in a child process after `prepare`, so that a lowered limit, a changed user
// or a signal never reaches the test program. The outcome is the text the body returned
// (through a pipe), only when the child then exited as it does by itself; a child that could not
// be prepared, crashed, was killed, exited with a status of its own (an exec'd program's, say) or
// could not be started has an outcome that says so (endedBy, exitedWith, "could not fork: ..."),
// which no body returns, so that a test expecting the body's text fails.
class ChildProcess {
public:
    ChildProcess(const std::function<bool()>& prepare, const std::function<std::string()>& body);
    explicit ChildProcess(const std::function<std::string()>& body);
    // A child still running is killed and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until the body has called tellParentReady(); false when the child ended first.
    bool awaitReady();
    void signal(int signal) const;
    // Whether the child still runs, without waiting for it.
    [[nodiscard]] bool running();
    // Waits for the child to end (once): the body's text, or how the child ended otherwise.
    std::string outcome();

private:
    void reap(int options);

    pid_t pid_ = -1;
    int output_ = -1; // the body's text
    int ready_ = -1;  // a byte once the body is ready
    std::string failure_;
    bool ended_ = false;
    int status_ = 0;
};

// From a ChildProcess's body: the parent's awaitReady() returns.
void tellParentReady();

// The outcome of a child that ran to its end: ChildProcess(prepare, body).outcome().
std::string inChild(const std::function<bool()>& prepare, const std::function<std::string()>& body);
std::string inChild(const std::function<std::string()>& body);

// The outcomes of a child that did not return its body's text.
std::string endedBy(int signal);
std::string exitedWith(int status);
inline constexpr const char* kNotPrepared = "could not prepare the child";

// Folder permissions hold for a plain user only: root becomes "nobody"; anyone else stays.
bool becomePlainUser();

// A `prepare` that lets files grow to `bytes` only: a larger write fails as on a full disk
// ("File too large") instead of ending the child.
std::function<bool()> fileSizeLimit(std::uintmax_t bytes);

} // namespace zvtest
