// The preset library of two users on one machine whose factory presets were installed once for
// every user: each user's tree lists the machine-wide presets beside their own, writes only
// into their own folder, and keeps favourites, the default preset and the host's preset
// locations working.

#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetProvider.h"
#include "presets/PresetTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ovclap::PresetFolder;
using ovclap::PresetTree;

// Every file below `root` with its content, to show what an operation left untouched.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(root).string()] = zvtest::readFile(entry.path());
    return files;
}

const PresetFolder* child(const PresetFolder& folder, const std::string& name) {
    for (const PresetFolder& sub : folder.folders)
        if (sub.name == name) return &sub;
    return nullptr;
}

// The machine-wide library (as an installer run as root leaves it) in a folder of
// $XDG_DATA_DIRS, and two users, Ann and Ben, each with a home of their own.
class TwoUsers : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DATA_DIRS", (machine.path() / "share").c_str(), 1);
        for (const char* file : {"Factory/Pads/Warm.ovpreset", "Factory/Bass/Sub.ovpreset",
                                 "Artist/Kai/Glass.ovpreset", "User/Default.ovpreset"})
            zvtest::writeFile(shared / file, std::string("machine ") + file);
        zvtest::writeFile(shared / "Factory" / "banner.png", "png");
        zvtest::writeFile(home("ann") / "User/Mine.ovpreset", "ann's own");
        zvtest::writeFile(home("ann") / "Factory/Pads/Warm.ovpreset", "ann's edit of Warm");
        zvtest::writeFile(home("ann") / "Factory/Pads/Bright.ovpreset", "ann's Bright");
        before = filesBelow(machine.path());
    }
    void TearDown() override { EXPECT_EQ(filesBelow(machine.path()), before) << "machine files"; }

    // A user's presets folder; treeOf makes that user the one the plug-in runs for.
    fs::path home(const std::string& user) const {
        return users.path() / user / "data/Ostrova/Zorvalinth/Presets";
    }
    PresetTree treeOf(const std::string& user) {
        setenv("XDG_DATA_HOME", (users.path() / user / "data").c_str(), 1);
        PresetTree tree;
        tree.configure("Zorvalinth", ".ovpreset");
        return tree;
    }
    static std::vector<std::pair<std::string, fs::path>> presetsOf(const PresetFolder* folder) {
        std::vector<std::pair<std::string, fs::path>> out;
        if (folder)
            for (const auto& p : folder->presets)
                out.emplace_back(p.name, p.path);
        return out;
    }

    zvtest::ScopedDataHome isolation; // restores both variables afterwards
    zvtest::TempDir machine, users;
    fs::path shared = machine.path() / "share/Ostrova/Zorvalinth/Presets";
    std::map<std::string, std::string> before;
};

TEST_F(TwoUsers, EachTreeListsTheMachinePresetsBesideTheUsersOwn) {
    const PresetTree ann = treeOf("ann");
    const fs::path annRoot = ann.root.path;
    ASSERT_EQ(ann.root.folders.size(), 3u);
    EXPECT_EQ(ann.root.folders[0].name, "Artist");
    EXPECT_EQ(ann.root.folders[1].name, "Factory");
    EXPECT_EQ(ann.root.folders[2].name, "User");
    const PresetFolder* factory = child(ann.root, "Factory");
    // One folder of the tree per place, at its place in the user's folder, even where only the
    // machine has it; the machine's banner shows.
    EXPECT_EQ(factory->path, annRoot / "Factory");
    EXPECT_EQ(child(*factory, "Bass")->path, annRoot / "Factory/Bass");
    EXPECT_EQ(factory->banner, shared / "Factory/banner.png");
    // The user's own Warm hides the machine's; presets keep their real files.
    using Rows = std::vector<std::pair<std::string, fs::path>>;
    EXPECT_EQ(presetsOf(child(*factory, "Pads")),
              (Rows{{"Bright", annRoot / "Factory/Pads/Bright.ovpreset"},
                    {"Warm", annRoot / "Factory/Pads/Warm.ovpreset"}}));
    EXPECT_EQ(presetsOf(child(*factory, "Bass")),
              (Rows{{"Sub", shared / "Factory/Bass/Sub.ovpreset"}}));
    EXPECT_EQ(presetsOf(child(ann.root, "User")),
              (Rows{{"Default", shared / "User/Default.ovpreset"},
                    {"Mine", annRoot / "User/Mine.ovpreset"}}));

    // Ben sees the machine's presets and nothing of Ann's.
    const PresetTree ben = treeOf("ben");
    EXPECT_EQ(presetsOf(child(*child(ben.root, "Factory"), "Pads")),
              (Rows{{"Warm", shared / "Factory/Pads/Warm.ovpreset"}}));
    EXPECT_EQ(presetsOf(child(ben.root, "User")),
              (Rows{{"Default", shared / "User/Default.ovpreset"}}));
    std::vector<std::string> all;
    ben.root.forEachPreset([&](const ovclap::PresetEntry& p) { all.push_back(p.name); });
    EXPECT_EQ(all, (std::vector<std::string>{"Glass", "Sub", "Warm", "Default"}));
}

// What is created, pasted, saved or dropped into a folder only the machine has goes into the
// user's copy of that folder; the machine's presets are never renamed, moved or deleted.
TEST_F(TwoUsers, WritesGoToTheUsersOwnFolderOnly) {
    PresetTree ben = treeOf("ben");
    fs::path made;
    const auto madeBy = [&](const std::error_code& error) { return error ? fs::path() : made; };
    const fs::path root = ben.root.path;
    const fs::path machineSub = shared / "Factory/Bass/Sub.ovpreset";
    EXPECT_TRUE(ben.remove(machineSub));
    EXPECT_TRUE(madeBy(ben.rename(machineSub, "Renamed", made)).empty());
    EXPECT_TRUE(madeBy(ben.moveInto(machineSub, root / "User", made)).empty());
    EXPECT_TRUE(ben.remove(root / "Factory")) << "a folder only the machine has";
    EXPECT_TRUE(madeBy(ben.rename(root / "Factory/Bass", "Low", made)).empty());

    // A free name avoids the machine's presets too, which the new file would hide.
    ASSERT_FALSE(ben.prepareFolder(root / "Factory/Bass"));
    EXPECT_TRUE(fs::is_directory(home("ben") / "Factory/Bass"));
    EXPECT_EQ(ben.uniquePresetPath(root / "Factory/Bass", "Sub"),
              root / "Factory/Bass/Sub 2.ovpreset");
    EXPECT_EQ(madeBy(ben.createFolder(root / "Artist/Kai", "Mine", made)),
              root / "Artist/Kai/Mine");
    EXPECT_TRUE(fs::is_directory(home("ben") / "Artist/Kai/Mine"));
    zvtest::writeFile(home("ben") / "User/Lead.ovpreset", "ben's lead");
    EXPECT_EQ(madeBy(ben.moveInto(root / "User/Lead.ovpreset", root / "Factory/Pads", made)),
              root / "Factory/Pads/Lead.ovpreset");
    EXPECT_EQ(zvtest::readFile(home("ben") / "Factory/Pads/Lead.ovpreset"), "ben's lead");
    // Neither a place no library has nor one outside the library is made.
    EXPECT_TRUE(ben.prepareFolder(root / "Nowhere"));
    EXPECT_TRUE(ben.prepareFolder(shared / "Factory"));
    EXPECT_TRUE(ben.prepareFolder(root / ".." / "Elsewhere"));
    EXPECT_FALSE(fs::exists(home("ben") / "Nowhere"));

    ben.rescan();
    const PresetFolder* pads = child(*child(ben.root, "Factory"), "Pads");
    EXPECT_EQ(presetsOf(pads).size(), 2u) << "Ben's Lead beside the machine's Warm";
    const PresetTree ann = treeOf("ann");
    EXPECT_EQ(child(*child(ann.root, "Artist"), "Kai")->folders.size(), 0u);
}

TEST_F(TwoUsers, FavouritesNameMachinePresetsByTheirPlace) {
    PresetTree ben = treeOf("ben");
    const fs::path machineSub = shared / "Factory/Bass/Sub.ovpreset";
    ASSERT_FALSE(ben.toggleFavorite(machineSub));
    EXPECT_EQ(zvtest::readFile(home("ben") / "favorites.txt"), "Factory/Bass/Sub.ovpreset\n");
    EXPECT_TRUE(ben.isFavorite(machineSub));
    ben.rescan();
    ASSERT_TRUE(ben.root.folders[0].isVirtual);
    EXPECT_EQ(presetsOf(&ben.root.folders[0]),
              (std::vector<std::pair<std::string, fs::path>>{{"Sub", machineSub}}));

    // The same favourite names the user's own copy once there is one; and it stays when the
    // machine's file is the only one left.
    zvtest::writeFile(home("ben") / "Factory/Bass/Sub.ovpreset", "ben's Sub");
    ben.rescan();
    EXPECT_EQ(ben.root.folders[0].presets[0].path, ben.root.path / "Factory/Bass/Sub.ovpreset");
    EXPECT_TRUE(ben.isFavorite(ben.root.path / "Factory/Bass/Sub.ovpreset"));
    fs::remove(home("ben") / "Factory/Bass/Sub.ovpreset");
    ben.rescan();
    EXPECT_EQ(ben.favorites, std::vector<std::string>{"Factory/Bass/Sub.ovpreset"});
}

TEST_F(TwoUsers, TheDefaultPresetIsTheUsersElseTheMachines) {
    zvtest::writeFile(home("ann") / "User/Default.ovpreset", "ann's default");
    (void)treeOf("ann");
    EXPECT_EQ(zorvalinth::defaultPresetPath(), home("ann") / "User/Default.ovpreset");
    (void)treeOf("ben");
    EXPECT_EQ(zorvalinth::defaultPresetPath(), shared / "User/Default.ovpreset");
}

// A host indexing the presets through the provider, as the host's own code does: what init
// declares, and what get_metadata reports of one file.
class IndexingHost {
public:
    IndexingHost() {
        indexer_.indexer_data = this;
        indexer_.declare_location = [](auto* i, const clap_preset_discovery_location_t* l) {
            self(i->indexer_data)
                .declared.push_back(std::to_string(l->flags) + " " + l->name + " " + l->location);
            return true;
        };
        receiver_.receiver_data = this;
        receiver_.begin_preset = [](auto* r, const char*, const char*) {
            self(r->receiver_data).reported.emplace_back("preset");
            return true;
        };
        receiver_.set_flags = [](auto* r, uint32_t flags) {
            self(r->receiver_data).reported.push_back("flags " + std::to_string(flags));
        };
        receiver_.set_soundpack_id = [](auto* r, const char* id) {
            self(r->receiver_data).reported.push_back(std::string("pack ") + id);
        };
        const auto* factory = ovclap::getPresetDiscoveryFactory();
        provider_ = factory->create(factory, &indexer_, "com.ostrova.zorvalinth.presets");
    }
    ~IndexingHost() {
        if (provider_) provider_->destroy(provider_);
    }
    IndexingHost(const IndexingHost&) = delete;
    IndexingHost& operator=(const IndexingHost&) = delete;

    bool init() { return provider_ && provider_->init(provider_); }
    // What the provider reports of one file, "not reported" when get_metadata returns false.
    std::vector<std::string> report(const fs::path& file) {
        reported.clear();
        if (!provider_->get_metadata(provider_, CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(),
                                     &receiver_))
            reported.emplace_back("not reported");
        return reported;
    }

    std::vector<std::string> declared;
    std::vector<std::string> reported;

private:
    static IndexingHost& self(void* data) { return *static_cast<IndexingHost*>(data); }

    clap_preset_discovery_indexer_t indexer_{};
    clap_preset_discovery_metadata_receiver_t receiver_{};
    const clap_preset_discovery_provider_t* provider_ = nullptr;
};

using Lines = std::vector<std::string>;

// Hosts see the library as the browser merges it: the machine's folders beside the user's where
// they add presets, a machine preset the user's hides left out, and only the user's own folder
// flagged as user content.
TEST_F(TwoUsers, HostsSeeTheMergedLibrary) {
    (void)treeOf("ben"); // Ben has no folder of his own yet: everything is the machine's
    const std::string benOwn = ovclap::presetsFolder("Zorvalinth").string();
    IndexingHost ben;
    ASSERT_TRUE(ben.init());
    EXPECT_EQ(
        ben.declared,
        (Lines{"1 Factory " + benOwn + "/Factory", "1 Factory " + (shared / "Factory").string(),
               "1 Artist " + benOwn + "/Artist", "1 Artist " + (shared / "Artist").string(),
               "2 User " + benOwn + "/User", "1 User " + (shared / "User").string()}));
    EXPECT_EQ(ben.report(shared / "Artist/Kai/Glass.ovpreset"),
              (Lines{"preset", "flags 1", "pack com.ostrova.zorvalinth.artist"}));
    EXPECT_EQ(ben.report(shared / "User/Default.ovpreset"), (Lines{"preset", "flags 1"}));

    // Ann's own Warm hides the machine's; the machine's Sub still shows.
    (void)treeOf("ann");
    IndexingHost ann;
    ASSERT_TRUE(ann.init());
    EXPECT_EQ(ann.report(shared / "Factory/Pads/Warm.ovpreset"), Lines{"not reported"});
    EXPECT_EQ(ann.report(home("ann") / "Factory/Pads/Warm.ovpreset"),
              (Lines{"preset", "flags 1", "pack com.ostrova.zorvalinth.factory"}));
    EXPECT_EQ(ann.report(shared / "Factory/Bass/Sub.ovpreset"),
              (Lines{"preset", "flags 1", "pack com.ostrova.zorvalinth.factory"}));
    EXPECT_EQ(ann.report(home("ann") / "User/Mine.ovpreset"), (Lines{"preset", "flags 2"}));
}

// A user who installed for themselves and then for the machine has every machine preset in their
// own folder too: hosts are given that folder alone, each preset once.
TEST_F(TwoUsers, AMachineLibraryTheUsersHidesIsNotDeclared) {
    fs::create_directories(home("cas"));
    fs::copy(shared, home("cas"), fs::copy_options::recursive);
    (void)treeOf("cas");
    IndexingHost cas;
    ASSERT_TRUE(cas.init());
    EXPECT_EQ(cas.declared, (Lines{"1 Factory " + (home("cas") / "Factory").string(),
                                   "1 Artist " + (home("cas") / "Artist").string(),
                                   "2 User " + (home("cas") / "User").string()}));
    EXPECT_EQ(cas.report(shared / "Factory/Bass/Sub.ovpreset"), Lines{"not reported"});
}

} // namespace
