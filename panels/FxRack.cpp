/*
 * Lays effect blocks on a rail inside a masked viewport and scrolls them by shifting the rail
 * left, with a scroll bar frame below. positions_ runs parallel to blocks_ and holds each block's
 * x in unscaled units. At rest layoutBlocks snaps positions_ to targetPositions; during a drag or
 * a settle, the 16 ms timer glides the blocks toward their targets instead. A title drag runs
 * through startDrag, dragBlockTo and endDrag, and reports each slot change at once. Panning, thumb
 * drags, track presses and the wheel all scroll through setScroll. Geometry is kept in units and
 * multiplied by scale() only when frame bounds are set.
 */
#include "panels/FxRack.h"

#include "panels/FxBlock.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

// The thumb is never narrower than a tenth of the track, however long the content.
constexpr float kMinThumbShare = 0.1f;
constexpr float kBarRadius = 7;
constexpr std::uint32_t kTrackColor = 0x11ffffff;
constexpr std::uint32_t kThumbColor = 0x33ffffff;
constexpr std::uint32_t kThumbHotColor = 0x55ffffff;
constexpr float kGlide = 0.35f;     // share of the way to the target per 16 ms tick
// A block this close to its target jumps onto it, so the glide ends in a finite number of ticks.
constexpr float kGlideSnap = 0.25f; // units
constexpr float kEdgeSpeed = 0.25f; // share of the overlap scrolled per tick
// The edge-scroll step per tick stays between these bounds, in units.
constexpr float kEdgeMinStep = 4;
constexpr float kEdgeMaxStep = 40;

} // namespace

// Track and thumb in a frame of their own, so a scroll repaints the bar and not the rack. The
// rack hit-tests the bar itself.
class FxRack::ScrollBar : public ScaledFrame {
public:
    // The rack's own mouseDown hit-tests trackBounds and thumbBounds, so the bar needs no handlers
    // of its own.
    explicit ScrollBar(const FxRack& rack) : ScaledFrame("fx_scroll_bar"), rack_(rack) {
        setIgnoresMouseEvents(true, false);
    }

    void draw(kit::Canvas& canvas) override {
        if (rack_.maxScroll() <= 0) return;
        const float s = scale();
        const kit::Bounds track = rack_.trackBounds();
        const kit::Bounds thumb = rack_.thumbBounds();
        canvas.setColor(kit::Color(kTrackColor));
        canvas.fillRoundedRect(0, 0, width(), height(), kBarRadius * s);
        canvas.setColor(
            kit::Color(rack_.barHovered_ || rack_.thumbDragging_ ? kThumbHotColor : kThumbColor));
        // Subtracting track.x turns the thumb's rack-unit x into the bar frame's own coordinates.
        canvas.fillRoundedRect((thumb.x - track.x) * s, 0, thumb.width * s, height(),
                               kBarRadius * s);
    }

private:
    // The bar is owned by the rack through bar_, so this reference never outlives the rack.
    const FxRack& rack_;
};

FxRack::FxRack()
    : ScaledFrame("fx_rack"), viewport_(std::make_unique<ScaledFrame>("fx_viewport")),
      rail_(std::make_unique<ScaledFrame>("fx_rail")), bar_(std::make_unique<ScrollBar>(*this)) {
    viewport_->setIgnoresMouseEvents(true, true);
    // The mask clips blocks that the rail's shift pushes past the viewport's edges.
    viewport_->setMasked(true);
    rail_->setIgnoresMouseEvents(true, true);
    addChild(viewport_.get());
    viewport_->addChild(rail_.get());
    addChild(bar_.get());
    // These listeners let the rack follow presses, drags and releases that land on its blocks,
    // which keeps a pan going across them.
    mouseListeners.down.add([this](const kit::MouseEvent& e) { descendantDown(e); });
    mouseListeners.drag.add([this](const kit::MouseEvent& e) { descendantDrag(e); });
    mouseListeners.up.add([this](const kit::MouseEvent& e) { descendantUp(e); });
}

FxRack::~FxRack() {
    // The timer is stopped first so that no tick runs during destruction. Only the pre-drag order
    // is reported; the blocks are not reordered.
    stop();
    if (dragIndex_ >= 0 && orderBeforeDrag_ && *orderBeforeDrag_ != currentOrder() &&
        onOrderChanged)
        onOrderChanged(*orderBeforeDrag_);
}

// ---- blocks ----

FxBlock* FxRack::addBlock(std::unique_ptr<FxBlock> block) {
    if (!block) return nullptr;
    FxBlock& b = *block;
    b.onLayoutChanged = [this] { relayout(); };
    // Capturing b by reference is sound because blocks_ keeps the block for the rack's lifetime.
    b.onTitleDragStart = [this, &b](kit::Point press) { startDrag(b, press); };
    b.onTitleDragMove = [this](kit::Point p) { dragBlockTo(p); };
    b.onTitleDragEnd = [this] { endDrag(); };
    b.onPanStart = [this](const kit::MouseEvent& e) { startPan(e); };
    b.onParamPopup = [this](unsigned id, kit::Point p) {
        if (onParamPopup) onParamPopup(id, p);
    };
    b.onParamTouch = [this](unsigned id) {
        if (onParamTouch) onParamTouch(id);
    };
    b.onParamRelease = [this] {
        if (onParamRelease) onParamRelease();
    };
    b.onChoiceMenu = [this](unsigned id, kit::Point p) {
        if (onChoiceMenu) onChoiceMenu(id, p);
    };
    b.setScale(scale());
    rail_->addChild(&b);
    blocks_.push_back(std::move(block));
    // A placeholder: layoutBlocks replaces it with the block's target unless a drag or settle is
    // running.
    positions_.push_back(0);
    clampScroll();
    layoutBlocks();
    redraw();
    return &b;
}

void FxRack::setOpenMask(unsigned mask) {
    // relayout skips onLayoutChanged while batch_ is set, so the collapses that follow do not
    // report one layout change per block.
    batch_ = true;
    for (auto& block : blocks_) {
        const int i = block->effectIndex();
        // A clear bit collapses the block. With mask 0b101, effects 0 and 2 open and every other
        // effect in 0 to 31 collapses; indices outside that range are left alone.
        if (i >= 0 && i < 32) block->setCollapsed(((mask >> unsigned(i)) & 1u) == 0);
    }
    batch_ = false;
    clampScroll();
    layoutBlocks();
    redraw();
}

unsigned FxRack::openMask() const {
    unsigned mask = 0;
    for (const auto& block : blocks_) {
        const int i = block->effectIndex();
        if (i >= 0 && i < 32 && !block->isCollapsed()) mask |= 1u << unsigned(i);
    }
    return mask;
}

void FxRack::setMeterSource(const MeterSource* source) {
    for (auto& block : blocks_)
        block->setMeterSource(source);
}

void FxRack::refreshBlocks() {
    for (auto& block : blocks_)
        block->refresh();
}

Knob* FxRack::knobAt(kit::Point windowPoint) const {
    if (!isVisible()) return nullptr;
    for (const auto& block : blocks_)
        if (Knob* knob = block->knobAt(windowPoint)) return knob;
    return nullptr;
}

std::array<int, 6> FxRack::currentOrder() const {
    std::array<int, 6> order{};
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i < blocks_.size() ? blocks_[i]->effectIndex() : int(i);
    return order;
}

// ---- order ----

bool FxRack::reorder(const std::array<int, 6>& order) {
    std::vector<std::size_t> picks;
    std::vector<bool> taken(blocks_.size(), false);
    // Each entry takes the first block with that effect that has not been picked yet. Entries that
    // match no free block are skipped, so a padded order such as {3, 1, 2, 3, 4, 5} still succeeds
    // with two blocks.
    for (const int effect : order) {
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            if (taken[i] || blocks_[i]->effectIndex() != effect) continue;
            taken[i] = true;
            picks.push_back(i);
            break;
        }
    }
    if (picks.size() != blocks_.size()) return false;
    std::vector<std::unique_ptr<FxBlock>> blocks;
    std::vector<float> positions;
    for (const std::size_t i : picks) {
        blocks.push_back(std::move(blocks_[i]));
        // Positions travel with their blocks, so a later glide starts from where each block stood.
        positions.push_back(positions_[i]);
    }
    blocks_ = std::move(blocks);
    positions_ = std::move(positions);
    return true;
}

void FxRack::settle() {
    // With settling_ set, layoutBlocks stops snapping positions_, and the timer glides the blocks
    // until they all arrive.
    settling_ = true;
    start(kTimerMs);
    redraw();
}

void FxRack::applyOrder(const std::array<int, 6>& order) {
    // An order that arrives during a drag is dropped, not queued.
    if (dragIndex_ >= 0 || order == currentOrder()) return;
    if (!reorder(order)) return;
    // A rack not laid out yet has nothing to glide from: its blocks start in place.
    if (width() <= 0) {
        layoutBlocks();
        return;
    }
    settle();
}

// ---- geometry ----

float FxRack::contentWidth() const {
    if (blocks_.empty()) return 0;
    float sum = 0;
    for (const auto& block : blocks_)
        sum += block->currentWidth() + kGap;
    // This sums widths plus the gaps between blocks; widths 100 and 200 give 100 + 10 + 200 = 310.
    return sum - kGap;
}

float FxRack::maxScroll() const {
    if (scale() <= 0) return 0;
    // The visible width in units is the frame width over scale minus both insets. At width 600 and
    // scale 1 that is 572, so content of 800 gives a maximum scroll of 228.
    return std::max(0.0f, contentWidth() - (width() / scale() - 2 * kInset));
}

bool FxRack::scrollable() const {
    return maxScroll() > 0 && width() / scale() - 2 * kInset > 0;
}

std::vector<float> FxRack::targetPositions() const {
    std::vector<float> targets;
    float x = 0;
    for (const auto& block : blocks_) {
        targets.push_back(x);
        // Each target is the running sum of the widths and gaps of the blocks before it.
        x += block->currentWidth() + kGap;
    }
    return targets;
}

kit::Bounds FxRack::trackBounds() const {
    const float w = scale() > 0 ? width() / scale() : 0;
    // The track sits kTrackGap below the viewport and spans the viewport's width.
    return {kInset, kInset + kBlockHeight + kTrackGap, w - 2 * kInset, kTrackHeight};
}

kit::Bounds FxRack::thumbBounds() const {
    const kit::Bounds track = trackBounds();
    const float content = contentWidth();
    const float most = maxScroll();
    // When scrolling is possible, content - most equals the visible width. Content 800 over 572
    // visible gives 0.715; content 10000 gives 0.057, which is clamped to 0.1.
    const float share =
        std::clamp((content - most) / std::max(content, 1.0f), kMinThumbShare, 1.0f);
    const float thumbWidth = track.width * share;
    // Places the thumb by scroll fraction over the free travel. Track 572 and thumb 409 leave 163,
    // so a scroll of 114 out of 228 puts the thumb 81.5 units along the track.
    const float x = most > 0 ? track.x + scroll_ / most * (track.width - thumbWidth) : track.x;
    return {x, track.y, thumbWidth, track.height};
}

float FxRack::railLeftInWindow() const {
    return rail_->positionInWindow().x;
}

void FxRack::clampScroll() {
    scroll_ = std::clamp(scroll_, 0.0f, maxScroll());
}

void FxRack::setScroll(float x) {
    const float next = std::clamp(x, 0.0f, maxScroll());
    // When clamping leaves the value unchanged, nothing is laid out or redrawn.
    if (next == scroll_) return;
    scroll_ = next;
    layoutBlocks();
    // layoutBlocks has already moved the rail, so only the bar needs a redraw.
    bar_->redraw();
}

// ---- layout ----

void FxRack::resized() {
    clampScroll();
    layoutBlocks();
}

void FxRack::scaleChanged() {
    clampScroll();
    layoutBlocks();
}

void FxRack::layoutBlocks() {
    const float s = scale();
    const float w = s > 0 ? width() / s : 0;
    viewport_->setBounds(kInset * s, kInset * s, (w - 2 * kInset) * s, kBlockHeight * s);
    // Moving the rail by -scroll_ scrolls every block at once; the blocks' own bounds stay
    // relative to the rail.
    rail_->setBounds(-scroll_ * s, 0, contentWidth() * s, kBlockHeight * s);
    const kit::Bounds track = trackBounds();
    bar_->setBounds(track.x * s, track.y * s, track.width * s, track.height * s);
    bar_->setVisible(scrollable());
    // Snapping here would cut a running glide or a drag short, so positions_ is left alone then.
    if (dragIndex_ < 0 && !settling_) positions_ = targetPositions();
    placeBlocks();
}

void FxRack::placeBlocks() {
    const float s = scale();
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        blocks_[i]->setBounds(positions_[i] * s, 0, blocks_[i]->currentWidth() * s,
                              kBlockHeight * s);
}

// Called from a block's onLayoutChanged when its width or collapsed state changes.
void FxRack::relayout() {
    clampScroll();
    layoutBlocks();
    bar_->redraw();
    if (!batch_ && onLayoutChanged) onLayoutChanged();
}

// ---- title drag ----

void FxRack::startDrag(const FxBlock& block, kit::Point pressPoint) {
    const auto it = std::find_if(blocks_.begin(), blocks_.end(),
                                 [&](const auto& b) { return b.get() == &block; });
    if (it == blocks_.end()) return;
    const auto i = std::size_t(it - blocks_.begin());
    orderBeforeDrag_ = currentOrder();
    dragIndex_ = int(i);
    const float s = scale();
    // grabOffset_ is the press's distance from the block's left edge in units, so the block keeps
    // its grip point as it follows the pointer.
    grabOffset_ = s > 0 ? (pressPoint.x - railLeftInWindow()) / s - positions_[i] : -positions_[i];
    lastPointer_ = pressPoint;
    anchorX_ = pressPoint.x;
    direction_ = 0;
    // Raises the dragged block above its neighbours while it passes over them.
    blocks_[i]->setOnTop(true);
    // The timer runs for the whole drag, gliding the other blocks and scrolling at the edges.
    start(kTimerMs);
}

void FxRack::dragBlockTo(kit::Point p) {
    if (dragIndex_ < 0) return;
    // The direction, with a dead band, decides which edge may scroll the rack.
    if (direction_ == 0) {
        // Direction stays 0 until the pointer leaves a kDeadBand window around where the drag
        // began. Afterwards the anchor follows the pointer in the current direction, and the
        // direction flips only after a kDeadBand move back. From anchor 100: 107 sets direction 1,
        // 120 moves the anchor, 116 keeps direction 1, and 113 flips it to -1.
        if (std::fabs(p.x - anchorX_) > kDeadBand) {
            direction_ = p.x > anchorX_ ? 1 : -1;
            anchorX_ = p.x;
        }
    } else if (direction_ == 1) {
        if (p.x > anchorX_) {
            anchorX_ = p.x;
        } else if (p.x < anchorX_ - kDeadBand) {
            anchorX_ = p.x;
            direction_ = -1;
        }
    } else {
        if (p.x < anchorX_) {
            anchorX_ = p.x;
        } else if (p.x > anchorX_ + kDeadBand) {
            anchorX_ = p.x;
            direction_ = 1;
        }
    }
    lastPointer_ = p;

    const auto dragged = std::size_t(dragIndex_);
    const float s = scale();
    // The block is kept within the rail, from 0 to content width minus its own width.
    const float maxX = std::max(0.0f, contentWidth() - blocks_[dragged]->currentWidth());
    const float x = s > 0 ? (p.x - railLeftInWindow()) / s - grabOffset_ : -grabOffset_;
    positions_[dragged] = std::clamp(x, 0.0f, maxX);

    // The nearest slot by the left edge; a tie keeps the lower slot.
    const float left = positions_[dragged];
    int best = 0;
    float bestDistance = std::fabs(left);
    float sum = 0;
    int k = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        if (i == dragged) continue;
        // Slot k begins after the widths and gaps of the other blocks before it. With other widths
        // of 100 and 200, the slots start at 0, 110 and 320; a left edge at 150 is 40 from slot 1,
        // so slot 1 wins.
        sum += blocks_[i]->currentWidth() + kGap;
        ++k;
        if (std::fabs(left - sum) < bestDistance) {
            best = k;
            bestDistance = std::fabs(left - sum);
        }
    }
    if (best != dragIndex_) {
        auto block = std::move(blocks_[dragged]);
        const float position = positions_[dragged];
        blocks_.erase(blocks_.begin() + dragIndex_);
        positions_.erase(positions_.begin() + dragIndex_);
        blocks_.insert(blocks_.begin() + best, std::move(block));
        positions_.insert(positions_.begin() + best, position);
        dragIndex_ = best;
        // Every slot change is reported at once, so the rig follows the drag live.
        if (onOrderChanged) onOrderChanged(currentOrder());
    }
    // placeBlocks leaves positions_ alone, whereas layoutBlocks could snap them.
    placeBlocks();
    redraw();
}

// A release outside the rack puts the blocks back in the order they had before the drag.
void FxRack::endDrag() {
    if (dragIndex_ < 0) return;
    blocks_[std::size_t(dragIndex_)]->setOnTop(false);
    dragIndex_ = -1;
    // The drag index is cleared first, so the settle below also glides the dropped block home.
    const std::array<int, 6> before = orderBeforeDrag_.value_or(currentOrder());
    orderBeforeDrag_.reset();
    // lastPointer_ is the last drag point seen. Restoring through reorder keeps the current
    // positions, so the blocks glide back from where they were.
    if (!boundsInWindow().contains(lastPointer_) && before != currentOrder() && reorder(before) &&
        onOrderChanged)
        onOrderChanged(before);
    settle();
}

void FxRack::timerCallback() {
    const float s = scale();
    if (dragIndex_ >= 0 && s > 0 && maxScroll() > 0 && direction_ != 0) {
        const float p = positions_[std::size_t(dragIndex_)];
        const float w = blocks_[std::size_t(dragIndex_)]->currentWidth();
        const float visible = width() / s - 2 * kInset;
        // over is positive when the block's right edge passes within kEdgeZone of the visible
        // right edge while moving right, and negative for the left. With 572 visible, scroll 0, p
        // = 500 and w = 100, over = 600 - 540 = 60, so the step is clamp(15, 4, 40) = 15.
        const float over = direction_ > 0 ? std::max(0.0f, p + w - (scroll_ + visible - kEdgeZone))
                                          : std::min(0.0f, p - (scroll_ + kEdgeZone));
        if (over != 0) {
            const float step = std::copysign(
                std::clamp(std::fabs(over) * kEdgeSpeed, kEdgeMinStep, kEdgeMaxStep), over);
            const float before = scroll_;
            setScroll(scroll_ + step);
            // The rail has moved under a still pointer, so the drag is rerun to keep the block
            // under it and to update its slot.
            if (scroll_ != before) dragBlockTo(lastPointer_);
        }
    }
    const std::vector<float> targets = targetPositions();
    bool settled = true;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        if (int(i) == dragIndex_) continue;
        const float gap = targets[i] - positions_[i];
        if (std::fabs(gap) < kGlideSnap) {
            positions_[i] = targets[i];
        } else {
            // Each block covers 35 percent of its remaining gap per tick: a gap of 100 becomes 65,
            // then about 42.
            positions_[i] += gap * kGlide;
            settled = false;
        }
    }
    // The timer keeps running through a drag even when every other block has arrived, for the edge
    // scroll.
    if (settled && dragIndex_ < 0) {
        settling_ = false;
        stop();
    }
    placeBlocks();
    redraw();
}

// ---- mouse ----

void FxRack::startPan(const kit::MouseEvent& event) {
    if (maxScroll() <= 0) return;
    panning_ = true;
    panPointer_ = event.pointerId;
    // Window coordinates keep the pan consistent when later events arrive through different
    // frames.
    panStartX_ = event.windowPosition.x;
    panStartScroll_ = scroll_;
}

void FxRack::mouseDown(const kit::MouseEvent& event) {
    if (!scrollable()) return;
    const float s = scale();
    // u is the press in rack units, matching trackBounds and thumbBounds.
    const kit::Point u{event.position.x / s, event.position.y / s};
    const kit::Bounds thumb = thumbBounds();
    if (thumb.contains(u)) {
        thumbDragging_ = true;
        thumbStartX_ = event.position.x;
        thumbStartScroll_ = scroll_;
        bar_->redraw();
        return;
    }
    if (trackBounds().contains(u)) {
        // When scrolling is possible this page equals the visible width, so a track press moves
        // one screenful toward the press.
        const float page = contentWidth() - maxScroll();
        setScroll(u.x < thumb.x ? scroll_ - page : scroll_ + page);
        bar_->redraw();
        return;
    }
    const float w = width() / s;
    // A press inside the viewport area pans; a press in the insets does nothing.
    if (u.x >= kInset && u.x < w - kInset && u.y >= kInset && u.y < kInset + kBlockHeight)
        startPan(event);
}

void FxRack::mouseDrag(const kit::MouseEvent& event) {
    if (thumbDragging_) {
        const float s = scale();
        const float travel = (trackBounds().width - thumbBounds().width) * s;
        if (travel > 0)
            setScroll(maxScroll() * (event.position.x - thumbStartX_) / travel + thumbStartScroll_);
        return;
    }
    if (panning_ && event.pointerId == panPointer_)
        setScroll(panStartScroll_ - (event.windowPosition.x - panStartX_) / scale());
}

void FxRack::mouseUp(const kit::MouseEvent& event) {
    (void)event;
    // Any release ends both a thumb drag and a pan.
    thumbDragging_ = false;
    panning_ = false;
    bar_->redraw();
}

void FxRack::mouseMove(const kit::MouseEvent& event) {
    const float s = scale();
    const kit::Point u{event.position.x / s, event.position.y / s};
    // Only the track counts as the bar for hover, and only while the rack can scroll.
    const bool hovered = scrollable() && trackBounds().contains(u);
    if (hovered == barHovered_) return;
    barHovered_ = hovered;
    setCursor(hovered ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    bar_->redraw();
}

void FxRack::mouseExit(const kit::MouseEvent& event) {
    (void)event;
    if (!barHovered_) return;
    barHovered_ = false;
    setCursor(kit::MouseCursor::Arrow);
    bar_->redraw();
}

bool FxRack::mouseWheel(const kit::MouseEvent& event) {
    // Returns false, leaving the event unhandled, when there is nothing to scroll or no delta.
    if (maxScroll() <= 0 || (event.wheelDeltaX == 0 && event.wheelDeltaY == 0)) return false;
    // The horizontal delta wins when present; each unit of delta scrolls 40 units.
    const float d = event.wheelDeltaX != 0 ? event.wheelDeltaX : event.wheelDeltaY;
    setScroll(scroll_ - kWheelStep * d);
    return true;
}

// The rack also sees its descendants' events, after they handled them.
void FxRack::descendantDown(const kit::MouseEvent& event) {
    // The rack's own events reach mouseDown, mouseDrag and mouseUp directly, so they are skipped
    // here.
    if (event.target == this) return;
    // A press by another pointer cancels the pan.
    if (panning_ && event.pointerId != panPointer_) panning_ = false;
}

void FxRack::descendantDrag(const kit::MouseEvent& event) {
    if (event.target == this) return;
    // Lets a pan that started on a block continue while the pointer is over its descendants.
    if (panning_ && event.pointerId == panPointer_)
        setScroll(panStartScroll_ - (event.windowPosition.x - panStartX_) / scale());
}

void FxRack::descendantUp(const kit::MouseEvent& event) {
    if (event.target == this) return;
    // Only the panning pointer's release ends the pan.
    if (event.pointerId == panPointer_) panning_ = false;
}

} // namespace zorvalinth
