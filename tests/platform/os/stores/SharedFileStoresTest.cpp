// Every file that instances of the plug-in and other programs share, taken from the list the
// code keeps of them: two stores of one file, each made before either changed it, keep each
// other's changes in either order; one key both change ends as its kind says; a change made
// while another program holds the file's lock waits and goes in once it is free; and a file that
// cannot be read is never written over, nor later by a change refused then.

#include "StoreProbes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

using ovos::SharedFileKind;
using zvtest::ProbeKeys;
using zvtest::SameKey;

// The files the stores find from XDG_DATA_HOME, a fresh one for each case, as a new user has.
struct Stores {
    zvtest::ScopedDataHome home;
    std::unique_ptr<zvtest::StoreProbe> a, b;

    explicit Stores(const SharedFileKind& kind)
        : a(zvtest::probeFor(kind.name()).make()), b(zvtest::probeFor(kind.name()).make()) {}
    ~Stores() { ovos::dropWaitingChanges(); }
};

std::vector<const SharedFileKind*> kinds() {
    return SharedFileKind::all();
}

TEST(SharedFileStores, EveryKindIsListedOnceAndHasItsProbe) {
    const std::vector<const SharedFileKind*> all = kinds();
    ASSERT_FALSE(all.empty());
    for (const SharedFileKind* kind : all) {
        std::printf("shared file: %s\n", kind->name());
        const zvtest::KindProbe& probe = zvtest::probeFor(kind->name());
        EXPECT_TRUE(probe.make && !probe.keys.empty())
            << kind->name() << ": a new kind of shared file needs its probe in StoreProbes.cpp";
        EXPECT_EQ(std::count(all.begin(), all.end(), kind), 1) << kind->name();
    }
}

TEST(SharedFileStores, TwoStoresChangingDifferentKeysKeepBothInEitherOrder) {
    for (const SharedFileKind* kind : kinds())
        for (const ProbeKeys& k : zvtest::probeFor(kind->name()).keys)
            for (const bool aFirst : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << kind->name() << ": " << k.keys[0] << ", " << k.keys[1]
                             << (aFirst ? ", A first" : ", B first"));
                Stores s(*kind);
                const auto changeA = [&] { return s.a->change(k.keys[0], k.values[0]); };
                const auto changeB = [&] { return s.b->change(k.keys[1], k.values[1]); };
                EXPECT_FALSE(aFirst ? changeA() : changeB());
                EXPECT_FALSE(aFirst ? changeB() : changeA());
                EXPECT_EQ(s.a->held(k.keys[0]), k.values[0]);
                EXPECT_EQ(s.a->held(k.keys[1]), k.values[1]);
            }
}

// A settings switch or a star is the user's latest choice: the later is kept. Words typed are
// work: the first written stays and the later store is refused, so that it can say so.
TEST(SharedFileStores, OneKeyChangedByBothEndsAsItsKindSays) {
    for (const SharedFileKind* kind : kinds())
        for (const ProbeKeys& k : zvtest::probeFor(kind->name()).keys) {
            SCOPED_TRACE(testing::Message() << kind->name() << ": " << k.keys[0]);
            Stores s(*kind);
            EXPECT_FALSE(s.a->change(k.keys[0], k.values[0]));
            const std::error_code later = s.b->change(k.keys[0], k.values[1]);
            if (k.sameKey == SameKey::LaterKept) {
                EXPECT_FALSE(later);
                EXPECT_EQ(s.a->held(k.keys[0]), k.values[1]);
            } else {
                EXPECT_TRUE(later) << "the later is told";
                EXPECT_EQ(s.a->held(k.keys[0]), k.values[0]);
            }
        }
}

// Another program holds the file's lock: the change waits, the store goes on, and the change
// goes in once the lock comes free, with another store's change made meanwhile kept too.
TEST(SharedFileStores, AChangeMadeWhileAnotherHoldsTheLockGoesInOnceItIsFree) {
    for (const SharedFileKind* kind : kinds()) {
        SCOPED_TRACE(kind->name());
        Stores s(*kind);
        const ProbeKeys& k = zvtest::probeFor(kind->name()).keys.front();
        ASSERT_FALSE(s.b->change(k.keys[1], k.values[1])) << "the file is there to lock";
        const int held = ::open(s.a->file().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(s.a->change(k.keys[0], k.values[0]), ovos::SharedFileProblem::Waiting);
        EXPECT_NE(s.a->held(k.keys[0]), k.values[0]) << "not in the file yet";
        EXPECT_TRUE(ovos::retryWaitingChanges());
        ::close(held);
        EXPECT_FALSE(ovos::retryWaitingChanges());
        EXPECT_EQ(s.a->held(k.keys[0]), k.values[0]);
        EXPECT_EQ(s.a->held(k.keys[1]), k.values[1]);
    }
}

// A file too large to be the store's is read by no store and written over by none: it may hold
// what the user set, which a change would lose. Nor is the refused change written once the file
// can be read again: the user was told it was not saved.
TEST(SharedFileStores, AFileThatCannotBeReadIsNeverWrittenOver) {
    const std::string large(17u << 20, 'x'); // past every store's bound
    for (const SharedFileKind* kind : kinds()) {
        SCOPED_TRACE(kind->name());
        Stores s(*kind);
        zvtest::writeFile(s.a->file(), large);
        const ProbeKeys& k = zvtest::probeFor(kind->name()).keys.front();
        EXPECT_TRUE(s.a->change(k.keys[0], k.values[0]));
        EXPECT_EQ(zvtest::readFile(s.a->file()), large);
        EXPECT_FALSE(ovos::changesWait());
    }
}

} // namespace
