// Every file that instances of the plug-in and other programs share, taken from the list the
// code keeps of them: two stores of one file, each loaded before either changed it, keep each
// other's changes in either order, one key both change ends as its kind says, and a file that
// cannot be read is never written over.

#include "platform/os/SharedFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ovos::SameKey;
using ovos::SharedFileKind;
using ovos::SharedKeys;

// The files the stores find from XDG_DATA_HOME, a fresh one for each case, as a new user has.
struct Stores {
    zvtest::ScopedDataHome home;
    std::unique_ptr<ovos::SharedStoreProbe> a, b;

    explicit Stores(const SharedFileKind& kind) : a(kind.makeProbe()), b(kind.makeProbe()) {}
};

std::vector<const SharedFileKind*> kinds() {
    return SharedFileKind::all();
}

TEST(SharedFileStores, EveryKindIsListedOnceWithKeysToChange) {
    const std::vector<const SharedFileKind*> all = kinds();
    ASSERT_FALSE(all.empty());
    for (const SharedFileKind* kind : all) {
        std::printf("shared file: %s\n", kind->name());
        EXPECT_FALSE(kind->keys().empty()) << kind->name();
        EXPECT_EQ(std::count(all.begin(), all.end(), kind), 1) << kind->name();
    }
}

TEST(SharedFileStores, TwoStoresChangingDifferentKeysKeepBothInEitherOrder) {
    for (const SharedFileKind* kind : kinds())
        for (const SharedKeys& k : kind->keys())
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
        for (const SharedKeys& k : kind->keys()) {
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

// A file too large to be the store's is read by no store and written over by none: it may hold
// what the user set, which a change would lose.
TEST(SharedFileStores, AFileThatCannotBeReadIsNeverWrittenOver) {
    const std::string large(17u << 20, 'x'); // past every store's bound
    for (const SharedFileKind* kind : kinds()) {
        SCOPED_TRACE(kind->name());
        Stores s(*kind);
        zvtest::writeFile(s.a->file(), large);
        const SharedKeys& k = kind->keys().front();
        EXPECT_TRUE(s.a->change(k.keys[0], k.values[0]));
        EXPECT_EQ(zvtest::readFile(s.a->file()), large);
    }
}

} // namespace
