// A test's body run in a child: only a child that returned its text has that text as its
// outcome. One that crashed, exited by itself, was not prepared or never started says so, so
// that a test expecting the body's text (an empty one included) fails.

#include "support/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A child that may start no process of its own: its forks fail.
bool forbidForks() {
    const rlimit none{0, 0};
    return zvtest::becomePlainUser() && ::setrlimit(RLIMIT_NPROC, &none) == 0;
}

bool cannotPrepare() {
    return false;
}

TEST(ChildProcess, OnlyAChildThatReturnedHasItsTextAsTheOutcome) {
    const struct {
        const char* what;
        std::function<bool()> prepare; // none: nothing to prepare
        std::function<std::string()> body;
        std::string outcome;
    } cases[] = {
        {"returns its text", {}, [] { return std::string("done"); }, "done"},
        {"returns nothing", {}, [] { return std::string(); }, ""},
        {"crashes", {}, []() -> std::string { std::abort(); }, zvtest::endedBy(SIGABRT)},
        {"is killed",
         {},
         []() -> std::string {
             ::raise(SIGKILL);
             return "";
         },
         zvtest::endedBy(SIGKILL)},
        {"exits with a status of its own",
         {},
         []() -> std::string { ::_exit(3); },
         zvtest::exitedWith(3)},
        {"cannot be prepared", cannotPrepare, [] { return std::string(); }, zvtest::kNotPrepared},
        // Its outcome comes back through a child that could fork.
        {"cannot be started", forbidForks,
         [] { return zvtest::inChild([] { return std::string(); }); },
         "could not fork: Resource temporarily unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zvtest::inChild(c.prepare, c.body), c.outcome);
    }
}

// A child watched while it runs: ready when its body says so, signalled, and its end told.
TEST(ChildProcess, AChildRunningIsWatchedAndSignalled) {
    zvtest::ChildProcess waiting([] {
        zvtest::tellParentReady();
        ::pause();
        return std::string("not signalled");
    });
    ASSERT_TRUE(waiting.awaitReady());
    EXPECT_TRUE(waiting.running());
    waiting.signal(SIGTERM);
    EXPECT_EQ(waiting.outcome(), zvtest::endedBy(SIGTERM));
    EXPECT_FALSE(waiting.running());

    zvtest::ChildProcess quick([] { return std::string("never ready"); });
    EXPECT_FALSE(quick.awaitReady()) << "it ended first";
    EXPECT_EQ(quick.outcome(), "never ready");
}

} // namespace
