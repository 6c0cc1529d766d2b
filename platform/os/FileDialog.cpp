#include "platform/os/FileDialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace ovos {
namespace {

constexpr const char* kProgram = "zenity";
// A path is short; anything longer is not a reply we understand.
constexpr std::size_t kMaxOutputBytes = 65536;

} // namespace

std::string noFileDialogMessage(const std::string& purpose) {
    return std::string("No file dialog: install ") + kProgram + " to " + purpose + ".";
}

std::vector<std::string> fileDialogArguments(const FileDialogRequest& request) {
    std::vector<std::string> args{kProgram, "--file-selection", "--title=" + request.title};
    if (!request.filterPattern.empty())
        args.push_back("--file-filter=" + request.filterName + " | *." + request.filterPattern);
    // A trailing separator makes the dialog open inside the folder rather than select it.
    if (!request.defaultFolder.empty())
        args.push_back("--filename=" + (request.defaultFolder / "").string());
    return args;
}

std::unique_ptr<OpenFileDialog> OpenFileDialog::start(const FileDialogRequest& request,
                                                      std::error_code& error) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = {errno, std::generic_category()};
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // The toolkit's warnings are no reply.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of the host's process (its display connection, sockets, files) reaches it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<std::string> args = fileDialogArguments(request);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, kProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (result != 0) {
        close(pipeFds[0]);
        error = {result, std::generic_category()};
        return nullptr;
    }
    fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<OpenFileDialog>(new OpenFileDialog(pid, pipeFds[0]));
}

OpenFileDialog::~OpenFileDialog() {
    if (fd_ >= 0) close(fd_);
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    // The dialog ends at once on SIGTERM; one that does not is killed so the wait cannot hang.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool OpenFileDialog::poll() {
    if (pid_ < 0) return true;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            if (output_.size() < kMaxOutputBytes) output_.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false; // nothing more yet
        break;                   // end of output: the dialog is closing
    }
    finish();
    return true;
}

void OpenFileDialog::finish() {
    // The descriptor stays open until destruction, so the owner can stop watching it first.
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    const bool chosen = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string path = output_;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (chosen && !path.empty() && output_.size() < kMaxOutputBytes &&
        path.find('\n') == std::string::npos)
        picked_ = path;
}

} // namespace ovos
