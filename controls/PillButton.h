// A rounded push button, optionally with previous and next arrow zones at its ends.
#pragma once

#include "controls/ScaledFrame.h"

#include <functional>
#include <string>

namespace zorvalinth {

// Acts on the press, not on the release. Main thread only.
class PillButton : public ScaledFrame {
public:
    // Unscaled width of each arrow zone; zoneAt and draw multiply it by scale().
    static constexpr float kArrowWidth = 22;
    // The values index mouseDown's table of null, onPrevious, onClick and onNext, so their order
    // must match it.
    enum Zone : int { None = 0, Previous = 1, Body = 2, Next = 3 };

    explicit PillButton(std::string label);

    // Called on the press of the body, or of the whole button without arrows; an empty function is
    // skipped.
    std::function<void()> onClick;
    std::function<void()> onPrevious;
    std::function<void()> onNext;

    void setSize(float width, float height);
    void setStepArrows(bool arrows);
    void setActive(bool active);
    void setLabel(std::string label);
    [[nodiscard]] bool isActive() const noexcept { return active_; }
    [[nodiscard]] const std::string& label() const noexcept { return label_; }
    [[nodiscard]] float naturalWidth() const noexcept { return width_; }
    [[nodiscard]] float naturalHeight() const noexcept { return height_; }
    [[nodiscard]] Zone zoneAt(float x, float y) const;

    void draw(kit::Canvas& canvas) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;

private:
    std::string label_;
    // Unscaled size, multiplied by scale() when drawing and hit testing.
    float width_ = 130;
    float height_ = 24;
    bool stepArrows_ = false;
    bool active_ = false;
    // Set by mouseMove and read by draw for the border, arrow and label colours.
    Zone hoverZone_ = None;
    // The zone under the press, cleared by mouseUp and mouseExit.
    Zone pressedZone_ = None;
};

} // namespace zorvalinth
