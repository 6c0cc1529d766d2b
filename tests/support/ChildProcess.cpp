#include "ChildProcess.h"

#include <csignal>
#include <cstddef>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zvtest {

std::string inChild(const std::function<bool()>& prepare,
                    const std::function<std::string()>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const std::string out = prepare() ? body() : "could not prepare the child";
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(ends[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(n));
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return out;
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
