// Save Preset, as the editor and zv-browser make it, against another program's change of the
// preset under way.

#include "presets/PresetSave.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "platform/os/AtomicFile.h"
#include "presets/PresetFile.h"
#include "support/ChildProcess.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Another instance changes the preset's Author as every writer of presets does, under the
// preset's lock: it has read the file when the Save comes, and puts its copy with the Author in
// the file's place a moment later. The Save waits for it and goes in after it: the file holds
// the saved sound with that Author, and the words and tags the preset had.
TEST(PresetSave, ASaveDuringAnotherProgramsWordsChangeKeepsBoth) {
    zvtest::ScopedDataHome home;
    const fs::path lead = home.productFolder() / "Presets/User/Lead.ovpreset";
    fs::create_directories(lead.parent_path());
    zorvalinth::ParameterRig old;
    old.setValue(zorvalinth::param::kMaster, 0.25);
    ASSERT_TRUE(zvtest::writePreset(lead, {"Lead", "Ann", "Warm.", {"Keys"}}, old));

    zvtest::ChildProcess words([&] {
        const int fd = ::open(lead.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return std::string("not locked");
        std::string text = zvtest::readFile(lead);
        zvtest::tellParentReady();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ovclap::presetWordsFormat.set(text, "author", std::string("Bo"));
        std::error_code error;
        (void)ovos::replaceFileAtomically(lead, text, error, ovos::MissingFolder::Fail);
        return error ? error.message() : std::string("written");
    });
    ASSERT_TRUE(words.awaitReady());

    ovclap::PresetTree tree;
    tree.configure(zorvalinth::kPresetProduct, zorvalinth::kPresetExtension);
    zorvalinth::ParameterRig sound;
    sound.setValue(zorvalinth::param::kMaster, 0.75);
    std::vector<std::error_code> heard;
    ovos::SharedChangeListener listener;
    listener.onSettled = [&](const fs::path&, const std::vector<std::string>&,
                             const std::error_code& result) { heard.push_back(result); };
    EXPECT_EQ(zorvalinth::savePreset(tree, lead, "Lead", sound, nullptr, &listener),
              ovos::SharedFileProblem::Waiting);
    EXPECT_EQ(words.outcome(), "written");
    EXPECT_FALSE(ovos::retryWaitingChanges());
    EXPECT_EQ(heard, std::vector<std::error_code>{std::error_code()});

    zorvalinth::ParameterRig saved;
    ASSERT_FALSE(zorvalinth::applyPresetFile(saved, lead, nullptr));
    EXPECT_EQ(saved.find(zorvalinth::param::kMaster)->plain(), 0.75) << "the saved sound";
    const ovclap::PresetMeta meta = ovclap::getPresetMeta(lead);
    EXPECT_EQ(meta.author + " | " + meta.notes, "Bo | Warm.");
    EXPECT_EQ(meta.tags, std::vector<std::string>{"Keys"});
}

} // namespace
