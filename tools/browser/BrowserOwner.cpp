/*
 * Wires a preset browser the way the editor will, but for a stand-alone tool. productStyle
 * supplies a style whose font factory reads the embedded typefaces. The constructor fills in the
 * metadata reader and writer and callbacks that print instead of loading sounds, then hands the
 * browser the tree last. Saves write the default patch through savePreset. A save that had to wait
 * for a lock finishes later through saved_.onSettled, which passes its result back to the browser.
 */
#include "tools/browser/BrowserOwner.h"

#include "presets/PresetFile.h"
#include "presets/PresetNameGenerator.h"
#include "presets/PresetSave.h"
#include "resources/fonts/embedded_fonts.h"

#include <cstdio>

namespace browsertool {

ovclap::BrowserStyle productStyle() {
    ovclap::BrowserStyle style;
    // Semibold maps to the bold face and Regular to the regular one; any other weight falls
    // through to the light face.
    style.fontFactory = [](ovclap::FontWeight weight, float size, float dpi) {
        using namespace zorvalinth::resources;
        const zorvalinth::EmbeddedFile& face =
            weight == ovclap::FontWeight::Semibold  ? Quicksand_Bold_ttf
            : weight == ovclap::FontWeight::Regular ? Quicksand_Regular_ttf
                                                    : Quicksand_Light_ttf;
        return kit::Font(size, face.data, face.size, dpi);
    };
    return style;
}

// Seeding rng_ from std::random_device makes the suggested names differ from run to run.
BrowserOwner::BrowserOwner(ovclap::PresetBrowser& browser, bool showOnly)
    : browser_(browser), rng_(std::random_device{}()) {
    // showOnly is called before configure and before the tree reaches the browser.
    if (showOnly) tree_.showOnly();
    tree_.configure(zorvalinth::kPresetProduct, zorvalinth::kPresetExtension);
    browser_.setStyle(productStyle());
    browser_.setMetaIO(ovclap::getPresetMeta, ovclap::writePresetMeta);
    browser_.log = [](const std::string& line) {
        std::fprintf(stderr, "zv-browser: %s\n", line.c_str());
    };
    // An empty std::error_code tells the browser the selection succeeded, though only the path is
    // printed and nothing is loaded.
    browser_.onPresetSelected = [](const ovclap::PresetEntry& preset) {
        std::printf("selected  %s\n", preset.path.c_str());
        return std::error_code();
    };
    browser_.onPresetActivated = [](const ovclap::PresetEntry& preset) {
        std::printf("activated %s\n", preset.path.c_str());
        return std::error_code();
    };
    // Cancel and close both hide through onHide, which may be unset; only cancel prints a line.
    browser_.onCancel = [this] {
        std::printf("cancelled\n");
        if (onHide) onHide();
    };
    browser_.onClose = [this] {
        if (onHide) onHide();
    };
    browser_.onRenamed = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        std::printf("renamed   %s -> %s\n", from.c_str(), to.c_str());
    };
    // Every save carries rig_, the default patch, and passes saved_ so that a save waiting for a
    // lock can report later.
    browser_.onSave = [this](const std::filesystem::path& file, const std::string& name) {
        return zorvalinth::savePreset(tree_, file, name, rig_, nullptr, &saved_);
    };
    // The list of names is ignored; only the file and its final result are handed back to the
    // browser.
    saved_.onSettled = [this](const std::filesystem::path& file, const std::vector<std::string>&,
                              const std::error_code& result) {
        browser_.saveSettled(file, result);
    };
    browser_.onLibraryChanged = [] { std::printf("favourites changed\n"); };
    // Each suggestion uses a default SoundProfile and advances rng_, so successive calls give
    // different names.
    browser_.suggestName = [this] {
        return zorvalinth::makePresetName(rng_, zorvalinth::SoundProfile{});
    };
    browser_.validatePreset = zorvalinth::presetTextProblem;
    // The tree goes in only after every callback above is set.
    browser_.setTree(&tree_);
}

} // namespace browsertool
