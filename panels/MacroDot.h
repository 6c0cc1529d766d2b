// A modulation source token: the small ring a user drags onto a control to make a routing, or
// clicks to open the routing popup of its source. The editor keeps one more as the ghost that
// follows a drag.
#pragma once

#include "controls/ScaledFrame.h"
#include "platform/gui/ui/event_timer.h"

#include <cstdint>
#include <functional>

namespace zorvalinth {

// Knows nothing of sources or routings: its owner wires the five callbacks and tags them with
// the source. Positions are window positions. A drag always ends with exactly one of onDrop,
// onDragEnd, or (a long press held still) onDragEnd followed by onClick. The pointer is hidden
// while dragging and shown again however the drag ends, the token's hiding and destruction
// included. Main thread only.
class MacroDot : public ScaledFrame, private kit::EventTimer {
public:
    static constexpr float kSize = 12;
    static constexpr float kGlowDiameter = 28; // the lit glow around a dragged token
    static constexpr int kLongPressMs = 650;
    static constexpr std::uint32_t kDefaultColour = 0xffffc44d;

    MacroDot();
    ~MacroDot() override;

    std::function<void(kit::Point)> onDragStart;
    std::function<void(kit::Point)> onDragMove;
    std::function<void(kit::Point)> onDrop;
    std::function<void()> onDragEnd;
    std::function<void()> onClick;

    // The ring takes the token colour while the source has a routing.
    void setConnected(bool connected);
    void setColour(std::uint32_t argb);
    // The ghost follows a drag instead of starting one: it ignores the mouse and is drawn lit.
    void setDragGhost(bool ghost);
    // Ends a drag whose release will never come (the pointer left the window, the editor lost
    // the focus): shows the pointer again and reports onDragEnd. Nothing when not dragging.
    void cancelDrag();

    [[nodiscard]] bool isDragging() const noexcept { return dragging_; }
    [[nodiscard]] bool isConnected() const noexcept { return connected_; }
    [[nodiscard]] std::uint32_t colour() const noexcept { return colour_; }
    [[nodiscard]] bool isLongPressArmed() const noexcept { return longPressArmed_; }

    void draw(kit::Canvas& canvas) override;
    // Clickable: the pointing hand while the pointer is over it.
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void visibilityChanged() override;

private:
    void timerCallback() override; // the long press
    void disarm();
    // dragging := false, pointer shown, redraw; returns whether a drag was in progress.
    bool finishDrag();

    bool dragging_ = false;
    bool ghost_ = false;
    bool connected_ = false;
    std::uint32_t colour_ = kDefaultColour;
    bool longPressArmed_ = false;
    kit::Point pressPosition_;
};

} // namespace zorvalinth
