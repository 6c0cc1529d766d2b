#include "installer/DesktopServices.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace ovinstaller::platform {
namespace {

constexpr const char* kLinkPrefixes[] = {"https://", "http://", "mailto:"};
constexpr int kPollMs = 50;

// Starts `arguments[0]` (looked up in PATH) with the arguments; its standard output goes to
// `output` when that is not negative. The child's pid, or -1.
pid_t spawn(const std::vector<std::string>& arguments, int output) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

} // namespace

bool shellOpen(const std::string& link) {
    bool allowed = false;
    for (const char* prefix : kLinkPrefixes)
        allowed = allowed || link.starts_with(prefix);
    if (!allowed || ::geteuid() == 0) return false;
    const pid_t pid = spawn({"xdg-open", link}, -1);
    if (pid < 0) return false;
    // xdg-open may wait for the browser; reap it off the GUI thread.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

FolderPicker& FolderPicker::instance() {
    static FolderPicker picker;
    return picker;
}

void FolderPicker::pick(const std::filesystem::path& start, Callback callback) {
    FolderPicker& picker = instance();
    picker.closeDialog();
    picker.defaultPath_ = pathToUtf8(start);
    picker.callback_ = std::move(callback);
    picker.start(1);
}

FolderPicker::~FolderPicker() {
    closeDialog();
}

void FolderPicker::timerCallback() {
    if (child_ < 0)
        launch();
    else
        poll();
}

void FolderPicker::launch() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return deliver({});
    UniqueFd writeEnd(pipe[1]);
    output_.reset(pipe[0]);
    ::fcntl(output_.get(), F_SETFL, O_NONBLOCK);
    std::vector<std::string> arguments{"zenity", "--file-selection", "--directory"};
    // A trailing slash makes the dialog open inside the folder rather than select it.
    if (!defaultPath_.empty()) arguments.push_back("--filename=" + defaultPath_ + "/");
    child_ = spawn(arguments, writeEnd.get());
    if (child_ < 0) {
        output_.reset();
        return deliver({});
    }
    reply_.clear();
    start(kPollMs);
}

void FolderPicker::poll() {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(output_.get(), chunk, sizeof chunk)) > 0)
        reply_.append(chunk, size_t(n));
    int status = 0;
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == 0) return; // still open
    while ((n = ::read(output_.get(), chunk, sizeof chunk)) > 0)
        reply_.append(chunk, size_t(n));
    child_ = -1;
    output_.reset();
    const bool chosen = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    while (!reply_.empty() && (reply_.back() == '\n' || reply_.back() == '\r'))
        reply_.pop_back();
    const std::filesystem::path folder = utf8ToPath(reply_);
    deliver(chosen && folder.is_absolute() ? folder : std::filesystem::path{});
}

void FolderPicker::closeDialog() {
    stop();
    if (child_ > 0) {
        ::kill(child_, SIGTERM);
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    child_ = -1;
    output_.reset();
    callback_ = nullptr;
}

void FolderPicker::deliver(std::filesystem::path folder) {
    stop();
    Callback callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) callback(std::move(folder));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    return path.string();
}

std::filesystem::path utf8ToPath(const std::string& text) {
    return std::filesystem::path(text);
}

const char* platformName() {
    return "Linux";
}

} // namespace ovinstaller::platform
