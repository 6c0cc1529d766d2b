// Reading a folder tree of presets names every place it could not read, with the system's
// reason, and reads the rest; the plug-in's own library goes on listing what it can. The
// unreadable places hold for a plain user only: a child becomes one when root runs the tests.

#include "presets/PresetTree.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ovclap::PresetFolder;
using ovclap::PresetTreeRead;
using zvtest::inChild;

constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;

// A tree a plain user may enter, in a temporary folder they may enter too.
class Tree {
public:
    Tree() { fs::permissions(dir_.path(), kOpen); }
    [[nodiscard]] fs::path root() const { return dir_.path() / "tree"; }
    void preset(const std::string& relative) const {
        zvtest::writeFile(root() / relative, "x");
        fs::permissions(root() / relative, kOpen);
        for (fs::path up = fs::path(relative).parent_path(); !up.empty(); up = up.parent_path())
            fs::permissions(root() / up, kOpen);
    }

private:
    zvtest::TempDir dir_;
};

// What a read found: each unread place from the root, with the reason, in name order; then the
// presets listed.
std::string described(const PresetTreeRead& read, const fs::path& root) {
    std::vector<std::string> unread;
    for (const ovclap::UnreadPlace& place : read.unread)
        unread.push_back(ovclap::unreadText({place.path.lexically_relative(root), place.reason}));
    std::sort(unread.begin(), unread.end());
    std::string text;
    for (const std::string& line : unread)
        text += line + "; ";
    text += "presets:";
    read.folder.forEachPreset([&](const ovclap::PresetEntry& preset) {
        text += " " + preset.path.lexically_relative(root).generic_string();
    });
    return text;
}

// A folder the user may not open, inside the tree or the tree itself, a link to nowhere named
// as a preset: each is named with the system's reason and the rest is read. A link to a folder
// the walk is inside and a hidden folder are no part of the library, and no failure.
TEST(PresetTreeRead, NamesEachPlaceItCannotReadAndReadsTheRest) {
    const struct Case {
        const char* what;
        std::function<void(const fs::path&)> obstruct;
        const char* expected;
    } cases[] = {
        {"a folder inside",
         [](const fs::path& root) {
             fs::permissions(root / "Keys", fs::perms::none);
             fs::permissions(root / ".hidden", fs::perms::none);
             fs::create_symlink("nowhere", root / "Gone.ovpreset");
             fs::create_directory_symlink("..", root / "Bass/Loop");
         },
         "cannot read Gone.ovpreset: No such file or directory; "
         "cannot read Keys: Permission denied; presets: Gone.ovpreset Bass/Low.ovpreset"},
        {"the tree itself", [](const fs::path& root) { fs::permissions(root, fs::perms::none); },
         "cannot read .: Permission denied; presets:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tree tree;
        for (const char* p : {"Bass/Low.ovpreset", "Keys/Tine.ovpreset", ".hidden/Old.ovpreset"})
            tree.preset(p);
        c.obstruct(tree.root());
        EXPECT_EQ(inChild(zvtest::becomePlainUser,
                          [&] {
                              return described(ovclap::readPresetTree(tree.root(), ".ovpreset"),
                                               tree.root());
                          }),
                  c.expected);
    }
}

// The limit on open files set so that `free` more may be opened: the lowest descriptors not in
// use are counted, as a new one takes the lowest.
std::function<bool()> freeDescriptors(int free) {
    return [free] {
        std::vector<int> taken;
        for (int i = 0; i <= free; ++i)
            taken.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        const rlim_t limit = rlim_t(taken.back());
        for (const int fd : taken)
            ::close(fd);
        rlimit now{};
        ::getrlimit(RLIMIT_NOFILE, &now);
        now.rlim_cur = limit;
        return ::setrlimit(RLIMIT_NOFILE, &now) == 0;
    };
}

// However deep the tree, its read holds one descriptor at a time; where none is left, the tree
// is named with the system's reason rather than read as empty.
TEST(PresetTreeRead, ReadsADeepTreeWithOneDescriptorAndSaysWhenItHasNone) {
    const Tree tree;
    tree.preset("a/b/c/d/e/f/g/Deep.ovpreset");
    const auto read = [&] {
        return described(ovclap::readPresetTree(tree.root(), ".ovpreset"), tree.root());
    };
    EXPECT_EQ(inChild(freeDescriptors(1), read), "presets: a/b/c/d/e/f/g/Deep.ovpreset");
    EXPECT_EQ(inChild(freeDescriptors(0), read), "cannot read .: Too many open files; presets:");
}

// The plug-in's library lists a folder it cannot read as empty, as it always has, and names it
// for a program that shows the library whole; a user's presets folder not made yet is no
// failure of a read that makes none.
TEST(PresetTreeRead, TheLibraryListsWhatItCanAndNamesTheRest) {
    zvtest::ScopedDataHome home;
    ovclap::PresetTree unmade;
    unmade.product = "Zorvalinth";
    unmade.extension = ".ovpreset";
    unmade.scanToRead();
    EXPECT_TRUE(unmade.unread().empty()) << ovclap::unreadText(unmade.unread().front());

    const fs::path presets = home.productFolder() / "Presets";
    fs::create_directories(presets / "Factory/Keys");
    zvtest::writeFile(presets / "Factory/Keys/Tine.ovpreset", "x");
    for (fs::path p = presets / "Factory"; p != home.path().parent_path(); p = p.parent_path())
        fs::permissions(p, kOpen);
    fs::permissions(presets / "Factory/Keys", fs::perms::none);
    EXPECT_EQ(inChild(zvtest::becomePlainUser,
                      [&] {
                          ovclap::PresetTree tree;
                          tree.configure("Zorvalinth", ".ovpreset");
                          const PresetFolder& factory = tree.root.folders.at(0);
                          std::string seen = factory.name + "/" + factory.folders.at(0).name +
                                             " with " +
                                             std::to_string(factory.folders.at(0).presets.size());
                          for (const ovclap::UnreadPlace& place : tree.unread())
                              seen +=
                                  "; " + ovclap::unreadText({place.path.lexically_relative(presets),
                                                             place.reason});
                          return seen;
                      }),
              "Factory/Keys with 0; cannot read Factory/Keys: Permission denied");
}

} // namespace
