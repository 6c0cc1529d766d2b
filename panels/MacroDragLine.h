// The line from a dragged modulation source's origin to the pointer.
#pragma once

#include "controls/ScaledFrame.h"

#include <cstdint>

namespace zorvalinth {

// Passes every mouse event through. The frame keeps itself to the line's box (plus the stroke)
// rather than the whole editor, so each pointer move repaints only what the old and the new
// line cover. Main thread only.
class MacroDragLine : public ScaledFrame {
public:
    static constexpr float kThickness = 1.5f;
    static constexpr std::uint32_t kColour = 0xb3ffc44d;

    MacroDragLine();

    // Both ends in the parent's coordinates (the editor's, which are window coordinates).
    void setEnds(kit::Point from, kit::Point to);
    [[nodiscard]] kit::Point from() const noexcept { return from_; }
    [[nodiscard]] kit::Point to() const noexcept { return to_; }

    void draw(kit::Canvas& canvas) override;

private:
    kit::Point from_;
    kit::Point to_;
};

} // namespace zorvalinth
