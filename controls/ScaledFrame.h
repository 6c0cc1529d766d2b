// Base of every editor frame: a kit frame with a UI scale pushed down the tree and a help entry.
#pragma once

#include "controls/HelpEntry.h"
#include "platform/gui/ui/frame.h"

#include <string>

namespace zorvalinth {

// Editor frames keep their geometry, font sizes, stroke widths and radii in unscaled units of the
// 1080 x 750 design grid and multiply them by `scale()` (logical pixels per unit) when they lay
// out and draw. Main thread only.
class ScaledFrame : public kit::Frame {
public:
    explicit ScaledFrame(std::string name);
    ~ScaledFrame() override = default;

    // Stores `s`, passes it depth first to the direct children that are ScaledFrames (a plain
    // kit child is skipped with its subtree), then runs scaleChanged and redraws. The same value
    // again (exact comparison) does nothing.
    void setScale(float s);
    [[nodiscard]] float scale() const noexcept { return scale_; }

    // The help for a point in the frame's own coordinates; by default `help`, wherever it is.
    [[nodiscard]] virtual HelpEntry helpAt(kit::Point point) const;
    // Called by setScale after the frame and its scaled children took the new scale.
    virtual void scaleChanged() {}

    // Help of the frame as a whole, filled by the frame itself or by its owner.
    HelpEntry help;

private:
    float scale_ = 1.0f;
};

} // namespace zorvalinth
