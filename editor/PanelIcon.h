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
// calls animate, at the editor's tick, by steps of two ticks: a software-drawn editor that
// redrew it at the display's rate would wake the host and its X server sixty times a second for
// one small picture, and the glyphs move slowly enough that a step moves them a pixel at most.
// The moving glyph repeats, so its poses are kept, one per step of its cycle, each as the
// coverage of the box it touches; a frame paints one, and once every pose is known only the box
// they sweep is redrawn, and only when the step changes. Main thread only.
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
    // Device pixels from the icon's top-left.
    struct PixelBox {
        int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
        [[nodiscard]] bool isEmpty() const { return right <= left || bottom <= top; }
        void join(const PixelBox& other);
    };
    struct Pose {
        kit::Coverage coverage;
        PixelBox box;
        bool drawn = false;
    };

    // The box of a picture's pixels that are not transparent.
    [[nodiscard]] static PixelBox paintedBox(const kit::Bitmap& picture);
    void drawGlyph(kit::Canvas& canvas, float a, float t) const;
    void drawMovingGlyph(kit::Canvas& canvas);
    // The pose at `index` of the current size, drawn and kept when not kept yet.
    const Pose& keptPose(std::size_t index, double step);
    void clearPoses();
    // Whether the kept poses were drawn at the icon's present size and scale.
    [[nodiscard]] bool posesFit(float dpi) const;
    // The index of the pose shown at `seconds` of the canvas clock; poses_ must not be empty.
    [[nodiscard]] std::size_t poseAt(double seconds) const;

    static constexpr std::size_t kNoPose = std::size_t(-1);

    PanelId id_;
    bool active_ = false;
    Transition hover_{80};
    std::vector<Pose> poses_; // all dropped on a new size or scale
    std::size_t posesDrawn_ = 0;
    std::size_t fillCursor_ = 0;      // where the search for a pose not yet kept goes on
    std::size_t shownPose_ = kNoPose; // the pose last drawn
    PixelBox sweep_;                  // the boxes of the poses drawn so far, joined
    int posesWidth_ = 0;              // device pixels
    int posesHeight_ = 0;
    float posesDpi_ = 1;
    float posesScale_ = 1;
};

} // namespace zorvalinth
