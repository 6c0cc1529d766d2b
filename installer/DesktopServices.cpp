#include "installer/DesktopServices.h"

#include "platform/os/FileDialog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ovinstaller::platform {
namespace {

constexpr const char* kLinkPrefixes[] = {"https://", "http://", "mailto:"};
constexpr int kPollMs = 50;
constexpr char kFolderPurpose[] = "choose a folder";

// Starts `arguments[0]` (looked up in PATH) with the arguments; its standard output goes to
// `output` when that is not negative. The child's pid, or -1 with `error` set.
pid_t spawn(const std::vector<std::string>& arguments, int output, int& error) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t pid = -1;
    error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The account a root run opens links for: the user who started it through sudo or pkexec.
struct Invoker {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::string name, home, shell;
};

std::optional<Invoker> invokingUser() {
    for (const char* variable : {"SUDO_UID", "PKEXEC_UID"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value || std::strspn(value, "0123456789") != std::strlen(value) ||
            std::strlen(value) > 9)
            continue;
        const uid_t uid = uid_t(std::strtoul(value, nullptr, 10));
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (uid == 0 || ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
            !found)
            continue;
        Invoker user{uid, entry.pw_gid, {}, entry.pw_name, entry.pw_dir, entry.pw_shell};
        int count = 64;
        user.groups.resize(size_t(count));
        if (::getgrouplist(entry.pw_name, entry.pw_gid, user.groups.data(), &count) < 0) {
            user.groups.resize(size_t(count));
            ::getgrouplist(entry.pw_name, entry.pw_gid, user.groups.data(), &count);
        }
        user.groups.resize(size_t(std::max(count, 0)));
        return user;
    }
    return std::nullopt;
}

// The program's path from PATH, as posix_spawnp would find it; empty when it is not there.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : "/usr/bin:/bin"; !rest.empty();) {
        const size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The environment of a program run for `user`: the display and language of this session, and
// the user's own home, names and session bus in place of root's.
std::vector<std::string> environmentFor(const Invoker& user) {
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        const std::string_view entry = *v;
        for (const char* kept : {"DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY=", "LANG=",
                                 "LANGUAGE=", "LC_", "XDG_CURRENT_DESKTOP=", "XDG_SESSION_TYPE="})
            if (entry.starts_with(kept)) variables.emplace_back(entry);
    }
    variables.push_back("HOME=" + user.home);
    variables.push_back("USER=" + user.name);
    variables.push_back("LOGNAME=" + user.name);
    variables.push_back("SHELL=" + user.shell);
    variables.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    const std::string runtime = "/run/user/" + std::to_string(user.uid);
    struct stat info {};
    if (::stat(runtime.c_str(), &info) == 0 && info.st_uid == user.uid) {
        variables.push_back("XDG_RUNTIME_DIR=" + runtime);
        if (::stat((runtime + "/bus").c_str(), &info) == 0)
            variables.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
    }
    return variables;
}

// Starts the program as `user`: a child that takes the user's groups and ids for good (it
// cannot become root again) and closes every descriptor of the installer before it runs the
// program. Everything is prepared before the fork; the child only makes system calls.
pid_t spawnAs(const Invoker& user, const std::vector<std::string>& arguments) {
    const std::string program = findProgram(arguments[0]);
    if (program.empty()) return -1;
    std::vector<std::string> environment = environmentFor(user);
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
        ::setuid(user.uid) != 0 || ::setuid(0) == 0)
        ::_exit(127);
    ::close_range(3, ~0u, 0);
    if (::chdir(user.home.c_str()) != 0 && ::chdir("/") != 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

} // namespace

bool shellOpen(const std::string& link) {
    bool allowed = false;
    for (const char* prefix : kLinkPrefixes)
        allowed = allowed || link.starts_with(prefix);
    if (!allowed) return false;
    pid_t pid = -1;
    if (::geteuid() != 0) {
        int error = 0;
        pid = spawn({"xdg-open", link}, -1, error);
    } else if (const std::optional<Invoker> user = invokingUser()) {
        pid = spawnAs(*user, {"xdg-open", link});
    }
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

void FolderPicker::pick(const std::filesystem::path& start, Callback callback,
                        ProblemCallback onProblem) {
    FolderPicker& picker = instance();
    picker.closeDialog();
    picker.defaultPath_ = pathToUtf8(start);
    picker.callback_ = std::move(callback);
    picker.onProblem_ = std::move(onProblem);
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
    if (::pipe2(pipe, O_CLOEXEC) != 0) return fail(errno);
    UniqueFd writeEnd(pipe[1]);
    output_.reset(pipe[0]);
    ::fcntl(output_.get(), F_SETFL, O_NONBLOCK);
    std::vector<std::string> arguments{"zenity", "--file-selection", "--directory"};
    // A trailing slash makes the dialog open inside the folder rather than select it.
    if (!defaultPath_.empty()) arguments.push_back("--filename=" + defaultPath_ + "/");
    int error = 0;
    child_ = spawn(arguments, writeEnd.get(), error);
    if (child_ < 0) {
        output_.reset();
        return fail(error);
    }
    reply_.clear();
    start(kPollMs);
}

void FolderPicker::fail(int error) {
    ProblemCallback onProblem = std::move(onProblem_);
    onProblem_ = nullptr;
    if (onProblem)
        onProblem(error == ENOENT ? ovos::noFileDialogMessage(kFolderPurpose)
                                  : "The folder dialog could not be started.");
    deliver({});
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
    onProblem_ = nullptr;
}

void FolderPicker::deliver(std::filesystem::path folder) {
    stop();
    onProblem_ = nullptr;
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
