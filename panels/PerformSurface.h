// The perform surface: two nodes on a pad, each moving two controls, and the transport bar of the
// gesture recorder that loops their movements.
#pragma once

#include "controls/ScaledFrame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {

class GestureLoop;
class ParameterRig;

// One control an axis can be aimed at; an empty label shows the parameter's display name.
struct AxisTarget {
    std::string label;
    uint32_t id = 0;
};

// The 29 controls the axis selectors offer, in menu order (built once per process).
[[nodiscard]] const std::vector<AxisTarget>& axisTargets();
// The text shown for a target: "None" for 0, the list's label, else the display name.
[[nodiscard]] std::string axisTargetName(const ParameterRig& rig, uint32_t id);

// A node does not turn its controls: it writes their gesture overrides, which the engine and
// every read-out take in place of the stored value. Main thread only; the recorder's fields are
// shared with the audio thread as relaxed atomics.
class PerformSurface : public ScaledFrame {
public:
    // Transport bar items, in hit-test order.
    enum Item : int { None = 0, Loop, Stop, Shorter, Longer, Axis1X, Axis1Y, Axis2X, Axis2Y };
    static constexpr int kAxes = 4;
    static constexpr int kTargetMenuItems = 30; // "None" and the 29 targets

    using ChoiceList =
        std::function<void(const std::vector<std::string>& items, int selected, kit::Point anchor,
                           std::function<void(int)> onPick, float width)>;

    PerformSurface(ParameterRig& rig, GestureLoop& loop);
    // Ends what a closing editor leaves behind: held nodes are let go and a recording or a
    // pending loop press is stopped, keeping what was recorded.
    ~PerformSurface() override;

    // Asks the owner to show a choice list at a window position.
    ChoiceList onChoiceList;

    // Per-tick poll: follows the loop and the targets, redraws when a node or a target moved.
    void refresh();
    // Lets both nodes go and forgets a pressed button (the surface is hidden).
    void releaseAll();
    void openAxisMenu(int axis);
    void aimAxis(int axis, int row);

    // Node positions 0..1 in axis order 1X, 1Y, 2X, 2Y (y = 1 at the top of the pad).
    [[nodiscard]] float coordinate(int axis) const { return coordinates_[size_t(axis)]; }
    [[nodiscard]] bool isHeld(int node) const { return nodes_[size_t(node)].pointer >= 0; }
    [[nodiscard]] bool nodeEngaged(int node) const;
    [[nodiscard]] kit::Point nodeCentre(int node) const;
    [[nodiscard]] Item itemAt(kit::Point point) const;
    [[nodiscard]] kit::Bounds itemBounds(Item item) const;
    [[nodiscard]] Item pressedItem() const { return pressedItem_; }

    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

    void draw(kit::Canvas& canvas) override;
    void visibilityChanged() override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;

private:
    struct Node {
        int pointer = -1; // the pointer holding it; -1 = free
        double pressTime = -10.0;
        bool pressPending = false;
    };
    struct Ripple {
        float x = 0, y = 0;
        double start = 0.0;
        bool active = false;
        bool startPending = false;
    };

    // Pad and bar geometry in units.
    [[nodiscard]] float units(float v) const { return v * scale(); }
    [[nodiscard]] float padWidth() const;
    [[nodiscard]] float padHeight() const;
    [[nodiscard]] bool inTransportBar(kit::Point p) const;

    void syncNodes();
    void moveNode(int node, kit::Point point);
    void releaseNode(int node);
    void pressItem(Item item, int pointer);
    void grabNearest(int pointer, kit::Point point);
    void addRipple(kit::Point centre);
    [[nodiscard]] int nodeHeldBy(int pointer) const;
    [[nodiscard]] bool needsAnotherFrame() const;

    // Drawing (PerformSurfaceDrawing.cpp).
    void drawPadCorners(kit::Canvas& canvas) const;
    void drawRipples(kit::Canvas& canvas);
    void drawNode(kit::Canvas& canvas, int node) const;
    void drawInfoCard(kit::Canvas& canvas, int node) const;
    void drawTransport(kit::Canvas& canvas) const;
    void drawButtons(kit::Canvas& canvas, kit::Color stateColour, float blink) const;
    void drawSelectors(kit::Canvas& canvas) const;

    ParameterRig& rig_;
    GestureLoop& loop_;
    std::array<Node, 2> nodes_{};
    std::array<Ripple, 8> ripples_{};
    int nextRipple_ = 0;
    std::array<float, kAxes> coordinates_{0.3f, 0.5f, 0.7f, 0.5f};
    std::array<float, kAxes> lastCoordinates_{};
    std::array<uint32_t, kAxes> lastTargetIds_{};
    Item pressedItem_ = None;
    int pressingPointer_ = -1;
    double pressStart_ = 0.0;
    bool pressStartPending_ = false;
    bool longPressDone_ = false;
    double now_ = 0.0;
    int redrawCountdown_ = 0;
};

} // namespace zorvalinth
