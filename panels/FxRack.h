// The effects page's horizontally scrolling rack of effect blocks, left to right in the chain's
// processing order, reordered by dragging a block's title.
#pragma once

#include "controls/ScaledFrame.h"
#include "platform/gui/ui/event_timer.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zorvalinth {

class FxBlock;
class Knob;
struct MeterSource;

// The rack keeps no order of its own the rig does not know: a drag reports every new slot
// through onOrderChanged at once, and an order from the patch arrives through applyOrder. Its
// timer drives the blocks' glide and the edge scroll during a drag. Main thread only.
class FxRack : public ScaledFrame, private kit::EventTimer {
public:
    static constexpr float kInset = 14;
    static constexpr float kBlockHeight = 345;
    static constexpr float kGap = 10;
    static constexpr float kTrackGap = 4.5f; // between the viewport and the scroll bar
    static constexpr float kTrackHeight = 14;
    static constexpr float kWheelStep = 40;
    static constexpr float kEdgeZone = 32;
    static constexpr float kDeadBand = 6;
    static constexpr int kTimerMs = 16;

    FxRack();
    // A drag still running (the editor closing) is cancelled: the order before it is reported.
    ~FxRack() override;

    std::function<void(const std::array<int, 6>&)> onOrderChanged;
    // A block's width or collapsed state changed (not while setOpenMask runs).
    std::function<void()> onLayoutChanged;
    std::function<void(unsigned paramId, kit::Point)> onParamPopup;
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    std::function<void(unsigned paramId, kit::Point)> onChoiceMenu;

    // Wires and owns the block, appended at the right end; null for a null block.
    FxBlock* addBlock(std::unique_ptr<FxBlock> block);
    // Bit i open for the block of effect slot i, whatever its place in the rack.
    void setOpenMask(unsigned mask);
    [[nodiscard]] unsigned openMask() const;
    void setMeterSource(const MeterSource* source);
    // Follows an order from the patch with a glide; waits while a drag runs; an order that does
    // not name every block exactly once changes nothing.
    void applyOrder(const std::array<int, 6>& order);
    void refreshBlocks();
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const;
    [[nodiscard]] std::array<int, 6> currentOrder() const;

    // Geometry in units.
    [[nodiscard]] float contentWidth() const;
    [[nodiscard]] float maxScroll() const;
    [[nodiscard]] float scrollPosition() const noexcept { return scroll_; }
    void setScroll(float x);
    [[nodiscard]] kit::Bounds trackBounds() const;
    [[nodiscard]] kit::Bounds thumbBounds() const;
    [[nodiscard]] std::vector<float> targetPositions() const;
    [[nodiscard]] const std::vector<float>& positions() const noexcept { return positions_; }
    [[nodiscard]] const std::vector<std::unique_ptr<FxBlock>>& blocks() const noexcept {
        return blocks_;
    }
    [[nodiscard]] bool isDragging() const noexcept { return dragIndex_ >= 0; }
    [[nodiscard]] bool isSettling() const noexcept { return settling_; }
    [[nodiscard]] const kit::Frame& viewport() const noexcept { return *viewport_; }

    // Pans from a press (the rack's own background or a block's), when the rack can scroll.
    void startPan(const kit::MouseEvent& event);
    // The dragged block follows a window point and takes the nearest slot.
    void dragBlockTo(kit::Point p);

    void resized() override;
    void scaleChanged() override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    bool mouseWheel(const kit::MouseEvent& event) override;

private:
    class ScrollBar;

    void timerCallback() override;
    void layoutBlocks();
    void placeBlocks();
    void relayout();
    void clampScroll();
    void startDrag(const FxBlock& block, kit::Point pressPoint);
    void endDrag();
    // Puts the blocks in `order` keeping each one's position; false when the order does not
    // name every block exactly once.
    bool reorder(const std::array<int, 6>& order);
    void settle();
    [[nodiscard]] float railLeftInWindow() const;
    [[nodiscard]] bool scrollable() const;
    void descendantDown(const kit::MouseEvent& event);
    void descendantDrag(const kit::MouseEvent& event);
    void descendantUp(const kit::MouseEvent& event);

    std::unique_ptr<ScaledFrame> viewport_;
    std::unique_ptr<ScaledFrame> rail_;
    std::unique_ptr<ScrollBar> bar_;
    std::vector<std::unique_ptr<FxBlock>> blocks_; // rack order; the chain order at rest
    std::vector<float> positions_;                 // x of each block on the rail (units)
    bool batch_ = false;
    float scroll_ = 0;
    bool barHovered_ = false;
    bool thumbDragging_ = false;
    float thumbStartX_ = 0;
    float thumbStartScroll_ = 0;
    bool panning_ = false;
    float panStartX_ = 0;
    float panStartScroll_ = 0;
    int panPointer_ = -1;
    int dragIndex_ = -1;
    float grabOffset_ = 0;
    bool settling_ = false;
    kit::Point lastPointer_;
    int direction_ = 0;
    float anchorX_ = 0;
    std::optional<std::array<int, 6>> orderBeforeDrag_;
};

} // namespace zorvalinth
