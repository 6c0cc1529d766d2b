// One of the five page buttons of the top bar.
#pragma once

#include "controls/ScaledFrame.h"
#include "controls/Transition.h"
#include "editor/PanelId.h"
#include "platform/gui/graphics/bitmap.h"

#include <functional>
#include <vector>

namespace zorvalinth {

// Draws its page's glyph with canvas shapes: amber and moving while its page is the current
// one, still and grey otherwise, brightening on hover. The moving glyph advances when its owner
// calls animate, at the editor's tick: a software-drawn editor that redrew it at the display's
// rate would wake the host sixty times a second for one small picture. The moving glyph repeats,
// so its poses are kept, one per tick-long step of its cycle, and a tick only copies one.
// Main thread only.
class PanelIcon : public ScaledFrame {
public:
    explicit PanelIcon(PanelId id) : ScaledFrame("panel_icon"), id_(id) {}

    // Called on the press with the icon's page.
    std::function<void(PanelId)> onClick;

    void setActive(bool active);
    [[nodiscard]] bool isActive() const noexcept { return active_; }
    // Redraws the glyph of the current page, which moves with the canvas time.
    void animate();
    [[nodiscard]] PanelId id() const noexcept { return id_; }

    void draw(kit::Canvas& canvas) override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;

private:
    void drawGlyph(kit::Canvas& canvas, float a, float t) const;
    void drawMovingGlyph(kit::Canvas& canvas);

    PanelId id_;
    bool active_ = false;
    Transition hover_{80};
    std::vector<kit::Bitmap> poses_; // each empty until drawn; all dropped on a new size
    int posesWidth_ = 0;             // device pixels
    int posesHeight_ = 0;
};

} // namespace zorvalinth
