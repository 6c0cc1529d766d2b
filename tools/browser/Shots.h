// Headless PNG pictures of every preset-browser frame, for a person to look at.
#pragma once

#include "platform/commandline/RunFiles.h"
#include "tools/browser/BrowserOwner.h"

#include <filesystem>
#include <string_view>

namespace browsertool {

// The pictures renderShots writes into its folder, the files of --shots.
inline constexpr std::string_view kShotFiles[] = {
    "browser_browse.png", "browser_tag_editor.png", "browser_dialog.png",
    "browser_tags.png",   "folder_column.png",      "detail_column.png",
    "drag_ghost.png",     "tag_cloud.png",          "browser_dialog_frame.png"};

// Renders the browser in its states (browse, tags page, tag editor, dialog) and each frame on
// its own (folder column, detail column, drag ghost, tag cloud, dialog) into `folder`, as the
// option `option` gives it (made when missing where the check judged it), each picture one of
// kShotFiles, written through what `files` proved, at display scale `scale`. Runs on a manual
// clock, so animations are pictured settled. Each file is replaced whole or not at all; false,
// after saying why, at the first that cannot be written.
bool renderShots(ovclap::PresetBrowser& browser, BrowserOwner& owner, ovcli::RunFiles& files,
                 std::string_view option, const std::filesystem::path& folder, float scale);

} // namespace browsertool
