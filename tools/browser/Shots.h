// Headless PNG pictures of every preset-browser frame, for a person to look at.
#pragma once

#include "tools/browser/BrowserOwner.h"

#include <filesystem>

namespace browsertool {

// Renders the browser in its states (browse, tags page, tag editor, dialog) and each frame on
// its own (folder column, detail column, drag ghost, tag cloud, dialog) into `folder`, made when
// missing, at display scale `scale`. Runs on a manual clock, so animations are pictured settled.
// Each file is replaced whole or not at all; false, after saying why, at the first that cannot
// be written.
bool renderShots(ovclap::PresetBrowser& browser, BrowserOwner& owner,
                 const std::filesystem::path& folder, float scale);

} // namespace browsertool
