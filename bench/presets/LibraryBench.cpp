// Library and settings costs against hostile sizes; each must grow linearly (time per item flat
// as N grows, the reported complexity O(N)):
//   BM_SettingsFileScan   a settings file of N bytes of key="" pairs without blanks
//   BM_RevealDeepPreset   the browser revealing a preset N folders deep
//   BM_TagEditorLayout    the tag editor laid out for a preset with N tags, all in the library

#include "platform/gui/ui/application_editor.h"
#include "presets/Globals.h"
#include "presets/PresetBrowser.h"
#include "presets/TagCloudPage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A private data home for the run, so that nothing touches the user's files.
const fs::path& dataHome() {
    static const fs::path home = [] {
        std::string pattern = (fs::temp_directory_path() / "zv-bench-XXXXXX").string();
        const fs::path made = mkdtemp(pattern.data());
        setenv("XDG_DATA_HOME", made.c_str(), 1);
        return made;
    }();
    return home;
}

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void BM_SettingsFileScan(benchmark::State& state) {
    dataHome();
    std::string text = "<G ";
    while (text.size() + 5 < static_cast<size_t>(state.range(0)))
        text += "a=\"\"";
    writeText(ovclap::dataFolder("Zorvalinth") / "Zorvalinth_globals.txt", text + "/>");
    ovclap::Globals globals;
    for (auto _ : state) {
        benchmark::DoNotOptimize(globals.load("Zorvalinth"));
        benchmark::DoNotOptimize(globals.values().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SettingsFileScan)
    ->RangeMultiplier(2)
    ->Range(4 << 10, ovclap::Globals::kMaxFileBytes - 1024)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

void BM_RevealDeepPreset(benchmark::State& state) {
    dataHome();
    const fs::path presets = ovclap::presetsFolder("Zorvalinth");
    fs::remove_all(presets);
    fs::path deep = presets;
    for (int64_t level = 0; level < state.range(0); ++level)
        deep /= "d";
    writeText(deep / "Bottom.ovpreset", "<UnitSettings PresetName=\"Bottom\"><Parameters/>"
                                        "</UnitSettings>\n");
    ovclap::PresetTree tree;
    tree.configure("Zorvalinth", ".ovpreset");
    kit::ApplicationEditor window;
    ovclap::PresetBrowser browser;
    window.setBounds(0, 0, 1000, 600);
    window.addChild(&browser);
    browser.setBounds(0, 0, 1000, 600);
    browser.setTree(&tree);
    for (auto _ : state) {
        browser.reload();
        browser.revealPreset(deep / "Bottom.ovpreset");
        benchmark::DoNotOptimize(browser.levels());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RevealDeepPreset)
    ->RangeMultiplier(2)
    ->Range(64, 512)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_TagEditorLayout(benchmark::State& state) {
    ovclap::PresetTree tree;
    std::vector<std::string> tags;
    for (int64_t i = 0; i < state.range(0); ++i) {
        tags.push_back("Tag " + std::to_string(i));
        tree.tagCounts.push_back({tags.back(), 1});
    }
    const ovclap::BrowserStyle style;
    ovclap::TagCloudPage page(style);
    page.setBounds(0, 0, 600, 400);
    page.setTree(&tree);
    page.setEditMode(true);
    for (auto _ : state) {
        page.setPresetTags(tags);
        benchmark::DoNotOptimize(page.editChips().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TagEditorLayout)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace
