// The headless host indexing the presets through the built plug-in module, as a host does, with
// the shipped library installed both for the user and for the machine.

#include "tools/headless/PresetIndex.h"
#include "support/TempDir.h"
#include "tools/headless/PluginModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Everything `listPresets` prints.
std::string listing(const clap_plugin_entry_t& entry) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::string error;
    const bool listed = zvhost::listPresets(entry, out, error);
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    EXPECT_TRUE(listed) << error;
    return printed;
}

int count(const std::string& text, std::string_view piece) {
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// A user installed for themselves and then for the whole machine: the host is given the user's
// three folders and lists each shipped preset once.
TEST(PresetIndex, TwoInstalledLibrariesListEachPresetOnce) {
    zvtest::ScopedDataHome home; // restores both variables
    const zvtest::TempDir machine;
    const fs::path machineLibrary = machine.path() / "Ostrova/Zorvalinth/Presets";
    for (const fs::path& library : {home.productFolder() / "Presets", machineLibrary}) {
        fs::create_directories(library);
        fs::copy(ZV_CONTENT_PRESETS, library, fs::copy_options::recursive);
    }
    setenv("XDG_DATA_DIRS", machine.path().c_str(), 1);
    int shipped = 0;
    for (const auto& entry : fs::recursive_directory_iterator(ZV_CONTENT_PRESETS))
        shipped += entry.path().extension() == ".ovpreset" ? 1 : 0;

    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    const std::string printed = listing(*module.entry());
    EXPECT_EQ(count(printed, "\nLocation "), 3) << printed;
    EXPECT_EQ(printed.find(machineLibrary.string()), std::string::npos) << printed;
    EXPECT_EQ(count(printed, "\n  flags 2\n"), 1) << "User/Default alone";
    EXPECT_NE(printed.find("Presets    " + std::to_string(shipped) + " reported"),
              std::string::npos)
        << printed.substr(printed.rfind("Presets"));
}

// A pack the user keeps elsewhere, linked into User twice, and a link back to the top of the
// library: the host walks into the links, and each preset is listed once.
TEST(PresetIndex, LinkedFoldersAreFollowedAndEachPresetListedOnce) {
    zvtest::ScopedDataHome home;
    const zvtest::TempDir pack;
    fs::copy(fs::path(ZV_CONTENT_PRESETS) / "Factory/Bass", pack.path(),
             fs::copy_options::recursive);
    int packed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(pack.path()))
        packed += entry.path().extension() == ".ovpreset" ? 1 : 0;
    const fs::path presets = home.productFolder() / "Presets";
    fs::create_directories(presets / "User");
    fs::create_directories(presets / "Factory");
    const fs::path some = fs::directory_iterator(pack.path())->path();
    fs::copy_file(some, presets / "User/Mine.ovpreset");
    fs::copy_file(some, presets / "Factory/Theirs.ovpreset");
    fs::create_directory_symlink(pack.path(), presets / "User/Pack");
    fs::create_directory_symlink(pack.path(), presets / "User/Pack Again");
    fs::create_directory_symlink("..", presets / "User/Loop");

    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    const std::string printed = listing(*module.entry());
    EXPECT_NE(printed.find("Presets    " + std::to_string(packed + 2) + " reported"),
              std::string::npos)
        << printed.substr(printed.rfind("Presets"));
    EXPECT_NE(printed.find("Preset     " + (presets / "User/Pack/").string()), std::string::npos);
}

} // namespace
