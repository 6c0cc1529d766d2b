// What the editor will be to the preset browser, for the tool: the style with the embedded
// fonts, the metadata reader and writer, and callbacks that report instead of loading sounds.
#pragma once

#include "core/ParameterRig.h"
#include "presets/PresetBrowser.h"

#include <functional>
#include <random>

namespace browsertool {

// The browser's style: the defaults with the product's embedded typeface in its weights.
[[nodiscard]] ovclap::BrowserStyle productStyle();

// Owns the library and wires a browser to it the way the editor does. Selections and
// activations are printed, and every line the browser says of a change, on standard error;
// saving writes a preset of the default sound.
class BrowserOwner {
public:
    // `showOnly`: the library is only shown (pictures of it), never changed, not even tidied.
    BrowserOwner(ovclap::PresetBrowser& browser, bool showOnly);

    // The browser asks to be hidden (close, cancel, after an activation).
    std::function<void()> onHide;

    [[nodiscard]] ovclap::PresetTree& tree() { return tree_; }

private:
    ovclap::PresetBrowser& browser_;
    ovclap::PresetTree tree_;
    zorvalinth::ParameterRig rig_; // the sound saved presets carry: the default patch
    std::mt19937 rng_;
    ovos::SharedChangeListener saved_; // Saves that waited for a preset's lock
};

} // namespace browsertool
