// The record in which help texts travel to the tooltip.
#pragma once

namespace zorvalinth {

// Title and paragraph of a tooltip. Both point to string literals of the program and are never
// owned, so entries are copied by value. An entry gives help when `text` is set; both null means
// no help.
struct HelpEntry {
    const char* title = nullptr;
    const char* text = nullptr;

    [[nodiscard]] bool hasHelp() const noexcept { return text != nullptr; }
};

} // namespace zorvalinth
