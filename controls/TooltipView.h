// The floating box that shows a help entry's title and paragraph near the pointer.
#pragma once

#include "controls/ScaledFrame.h"
#include "platform/gui/graphics/text.h"

namespace zorvalinth {

// Owned once by the editor, which decides when it shows (its tick) and hides it. It ignores
// the mouse, so it never hides what it describes from the pointer. Main thread only.
class TooltipView : public ScaledFrame {
public:
    static constexpr float kInnerWidth = 270;
    static constexpr float kShadow = 8;
    static constexpr float kEdge = 6;

    TooltipView();

    // Lays the box out for `entry` near `pointer` (editor coordinates) inside the editor's
    // width and height, shows it and redraws.
    void showAt(HelpEntry entry, kit::Point pointer, float editorWidth, float editorHeight);
    [[nodiscard]] HelpEntry entry() const noexcept { return entry_; }

    void draw(kit::Canvas& canvas) override;

private:
    HelpEntry entry_;
    kit::Text paragraph_;
};

} // namespace zorvalinth
