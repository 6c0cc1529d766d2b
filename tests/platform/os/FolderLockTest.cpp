#include "platform/os/FolderLock.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

// A run that waits for a folder's lock says who holds it: the process that locked it, as the
// system's table of locks names it, and nobody once it is let go or for another folder.
TEST(FolderLock, NamesTheProcessThatHoldsIt) {
    if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no table of locks to read here";
    const zvtest::TempDir dir, other;
    std::optional<ovos::FolderLock> lock(std::in_place, dir.path());
    ASSERT_FALSE(lock->error()) << lock->error().message();
    EXPECT_EQ(ovos::lockHolder(dir.path()), ::getpid());
    EXPECT_EQ(ovos::lockHolder(other.path()), 0);
    lock.reset();
    EXPECT_EQ(ovos::lockHolder(dir.path()), 0);
}

} // namespace
