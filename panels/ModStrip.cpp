/*
 * Lays the modules side by side on a rail inside a masked viewport and scrolls the rail by
 * shifting it left by scroll_ units, kept within 0..maxScroll() by every setter. A module's layout
 * change reaches relayout() through the callbacks set in wire(). The slide timer eases scroll_
 * toward a module's offset and recomputes that offset on every tick. A pan begins either from a
 * press on a module (via onPanStart) or from a press on the strip's own module area, and continues
 * through listeners that see the whole subtree. The scroll bar is drawn and answers presses only
 * while the content is wider than the viewport.
 */
#include "panels/ModStrip.h"

#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

constexpr float kTrackY = 183.5f;
constexpr float kTrackHeight = 14;
constexpr float kTrackRadius = 7;
// The thumb never shrinks below a tenth of the track width, however long the content gets.
constexpr float kMinThumbShare = 0.1f;
constexpr std::uint32_t kTrack = 0x11ffffff;
constexpr std::uint32_t kThumb = 0x33ffffff;
constexpr std::uint32_t kThumbLit = 0x55ffffff;

} // namespace

ModStrip::ModStrip() : ScaledFrame("mod_strip") {
    viewport_.setIgnoresMouseEvents(true, true);
    rail_.setIgnoresMouseEvents(true, true);
    // Masking clips the modules that are scrolled outside the viewport.
    viewport_.setMasked(true);
    viewport_.addChild(&rail_);
    addChild(&viewport_);
    listenToDescendants();
}

ModStrip::~ModStrip() = default;

// ---- modules ----

ModModule* ModStrip::addModule(std::unique_ptr<ModModule> module, bool atFront) {
    // A null module consumes no running index.
    if (!module) return nullptr;
    ModModule& m = *module;
    wire(m);
    m.setScale(scale());
    // Fitting needs a laid-out strip; a strip without a size fits its modules later in resized().
    if (scale() > 0 && width() > 0) m.fitToWidth(innerWidth());
    rail_.addChild(&m);
    // The running index counts additions, not positions, so a module added at the front keeps its
    // own bit in the open mask.
    m.setRunningIndex(nextIndex_++);
    modules_.insert(atFront ? modules_.begin() : modules_.end(), std::move(module));
    relayout();
    return &m;
}

void ModStrip::wire(ModModule& m) {
    m.onLayoutChanged = [this] {
        relayout();
        // The strip always relays itself out, but the outward notification is held back while
        // setOpenMask() applies a whole mask.
        if (!batch_ && onLayoutChanged) onLayoutChanged();
    };
    m.onSourceDragStart = [this](dsp::ModSource s, kit::Point at) {
        if (onSourceDragStart) onSourceDragStart(s, at);
    };
    m.onSourceDragMove = [this](dsp::ModSource s, kit::Point at) {
        if (onSourceDragMove) onSourceDragMove(s, at);
    };
    m.onSourceDrop = [this](dsp::ModSource s, kit::Point at) {
        if (onSourceDrop) onSourceDrop(s, at);
    };
    m.onSourceDragEnd = [this] {
        if (onSourceDragEnd) onSourceDragEnd();
    };
    m.onSourcePopup = [this](dsp::ModSource s) {
        if (onSourcePopup) onSourcePopup(s);
    };
    m.onParamPopup = [this](unsigned id, kit::Point at) {
        if (onParamPopup) onParamPopup(id, at);
    };
    m.onParamTouch = [this](unsigned id) {
        if (onParamTouch) onParamTouch(id);
    };
    m.onParamRelease = [this] {
        if (onParamRelease) onParamRelease();
    };
    // Pan starts are handled by the strip itself and are not exposed to the owner.
    m.onPanStart = [this](const kit::MouseEvent& event) { startPan(event); };
}

void ModStrip::setOpenMask(unsigned mask) {
    batch_ = true;
    for (const auto& m : modules_) {
        const int bit = m->runningIndex();
        // A clear bit collapses the module. For example, mask 0b101 opens running indices 0 and 2
        // and collapses index 1.
        if (bit >= 0 && bit < 32) m->setCollapsed((mask >> bit & 1u) == 0);
    }
    batch_ = false;
    relayout();
}

unsigned ModStrip::openMask() const {
    unsigned mask = 0;
    for (const auto& m : modules_) {
        const int bit = m->runningIndex();
        // isCollapsed() reports the target state, so a module that is mid-animation is counted by
        // where it is heading.
        if (bit >= 0 && bit < 32 && !m->isCollapsed()) mask |= 1u << bit;
    }
    return mask;
}

void ModStrip::revealKind(ModModule::Icon kind) {
    const auto ofKind = [kind](const auto& m) { return m->icon() == kind; };
    const auto first = std::find_if(modules_.begin(), modules_.end(), ofKind);
    if (first == modules_.end()) return;
    const bool allOpen = std::all_of(modules_.begin(), modules_.end(), [&](const auto& m) {
        // Every module of the kind must be open and at rest; a single one still animating counts
        // as not open.
        return !ofKind(m) || (!m->isCollapsed() && !m->isAnimating());
    });
    const float target = std::clamp(moduleOffset(first->get()), 0.0f, maxScroll());
    // The strip "stands" at the kind when no slide is running and scroll_ is within half a unit of
    // the clamped target.
    const bool standing = !slideModule_ && std::abs(scroll_ - target) < 0.5f;
    for (const auto& m : modules_)
        if (ofKind(m)) m->setCollapsed(allOpen && standing);
    if (allOpen && standing) return;
    slideFrom_ = scroll_;
    slideModule_ = first->get();
    slide_.progress = 0;
    slide_.run(true);
    start(kSlideTickMs);
}

void ModStrip::timerCallback() {
    if (!slideModule_) {
        stop();
        return;
    }
    slide_.step();
    const float limit = maxScroll();
    // The target is recomputed on every tick because animating widths move the module's offset and
    // change maxScroll().
    const float target = std::clamp(moduleOffset(slideModule_), 0.0f, limit);
    // For example, sliding from 0 toward a target of 300 with an eased value of 0.5 puts the
    // scroll at 150.
    const float pos = std::clamp(slideFrom_ + (target - slideFrom_) * slide_.value(), 0.0f, limit);
    if (pos != scroll_) {
        scroll_ = pos;
        layoutModules();
        redraw();
    }
    const bool widthsMoving = std::any_of(modules_.begin(), modules_.end(),
                                          [](const auto& m) { return m->isAnimating(); });
    // The slide keeps running until the widths settle, so the target can still follow modules that
    // are growing or shrinking.
    if (slide_.settled() && !widthsMoving) stopSlide();
}

// Called by presses, pans and the wheel, so any user scroll cancels a running slide.
void ModStrip::stopSlide() {
    slideModule_ = nullptr;
    stop();
}

// ---- look-ups ----

ModModule* ModStrip::moduleForSource(dsp::ModSource source) const {
    for (const auto& m : modules_)
        if (m->hasSource(source)) return m.get();
    return nullptr;
}

kit::Point ModStrip::tokenCentre(dsp::ModSource source) const {
    const ModModule* m = moduleForSource(source);
    return m ? m->tokenCentre(source) : kit::Point{};
}

ModModule* ModStrip::dropTargetAt(kit::Point windowPoint, unsigned& targetId) const {
    targetId = 0;
    if (!isShowing()) return nullptr;
    for (const auto& m : modules_) {
        // The first module that reports a non-zero target wins; the modules are searched in strip
        // order.
        if (const unsigned id = m->targetAt(windowPoint); id != 0) {
            targetId = id;
            return m.get();
        }
    }
    return nullptr;
}

Knob* ModStrip::knobAt(kit::Point windowPoint) const {
    if (!isShowing()) return nullptr;
    for (const auto& m : modules_)
        if (Knob* knob = m->knobAt(windowPoint)) return knob;
    return nullptr;
}

void ModStrip::markConnectedSources(const std::vector<ModRouting>& routings) {
    for (const auto& m : modules_)
        m->markConnectedSources(routings);
}

void ModStrip::refreshModules() {
    for (const auto& m : modules_)
        m->refresh();
}

// ---- geometry ----

float ModStrip::innerWidth() const {
    // For example, a strip 600 px wide at scale 2 is 300 units, minus two 14-unit margins gives
    // 272. A zero scale gives 0.
    return scale() > 0 ? width() / scale() - 2 * kSideMargin : 0;
}

float ModStrip::contentWidth() const {
    if (modules_.empty()) return 0;
    float sum = 0;
    for (const auto& m : modules_)
        sum += m->currentWidth() + kModuleGap;
    // Gaps lie only between modules. For example, three modules 100 units wide give 320.
    return sum - kModuleGap;
}

float ModStrip::maxScroll() const {
    if (scale() <= 0) return 0;
    return std::max(0.0f, contentWidth() - innerWidth());
}

float ModStrip::moduleOffset(const ModModule* module) const {
    float x = 0;
    for (const auto& m : modules_) {
        if (m.get() == module) return x;
        x += m->currentWidth() + kModuleGap;
    }
    // A module that is not on the strip gives offset 0.
    return 0;
}

void ModStrip::setScroll(float units) {
    const float x = std::clamp(units, 0.0f, maxScroll());
    if (x == scroll_) return;
    scroll_ = x;
    layoutModules();
    redraw();
}

void ModStrip::relayout() {
    // The clamp is needed because content or inner width may have shrunk since scroll_ was last
    // set.
    scroll_ = std::clamp(scroll_, 0.0f, maxScroll());
    layoutModules();
    redraw();
}

void ModStrip::layoutModules() {
    const float s = scale();
    viewport_.setBounds(kSideMargin * s, kTop * s, innerWidth() * s, kModuleHeight * s);
    // Modules keep content-space x positions on the rail; only the rail moves when the strip
    // scrolls.
    rail_.setBounds(-scroll_ * s, 0, contentWidth() * s, kModuleHeight * s);
    float x = 0;
    for (const auto& m : modules_) {
        const float w = m->currentWidth();
        m->setBounds(x * s, 0, w * s, kModuleHeight * s);
        x += w + kModuleGap;
    }
}

void ModStrip::fitModules() {
    if (scale() <= 0 || width() <= 0) return;
    for (const auto& m : modules_)
        m->fitToWidth(innerWidth());
}

void ModStrip::resized() {
    fitModules();
    relayout();
}

bool ModStrip::scrollBarActive() const {
    return maxScroll() > 0 && innerWidth() > 0;
}

kit::Bounds ModStrip::trackBounds() const {
    const float s = scale();
    return {kSideMargin * s, kTrackY * s, innerWidth() * s, kTrackHeight * s};
}

kit::Bounds ModStrip::thumbBounds() const {
    const float content = contentWidth();
    const float limit = maxScroll();
    const float share =
        std::clamp((content - limit) / std::max(content, 1.0f), kMinThumbShare, 1.0f);
    const kit::Bounds track = trackBounds();
    const float w = track.width * share;
    const float at = limit > 0 ? scroll_ / limit : 0;
    // The thumb's position is scroll_/limit of the free track length, so at maxScroll it touches
    // the track's right end.
    return {track.x + at * (track.width - w), track.y, w, track.height};
}

void ModStrip::draw(kit::Canvas& canvas) {
    if (!scrollBarActive()) return;
    const float r = kTrackRadius * scale();
    const kit::Bounds track = trackBounds();
    canvas.setColor(kit::Color(kTrack));
    canvas.fillRoundedRect(track.x, track.y, track.width, track.height, r);
    const kit::Bounds thumb = thumbBounds();
    canvas.setColor(kit::Color(barHovered_ || thumbDragging_ ? kThumbLit : kThumb));
    canvas.fillRoundedRect(thumb.x, thumb.y, thumb.width, thumb.height, r);
}

// ---- mouse ----

// The strip's own presses arrive in mouseDown; the modules' and their children's drags and
// releases reach the pan through these listeners, which see every event of the subtree.
void ModStrip::listenToDescendants() {
    mouseListeners.down.add([this](const kit::MouseEvent& event) {
        // A press by another pointer anywhere below the strip ends the pan; the strip's own
        // presses are excluded and go through mouseDown instead.
        if (event.target != this && panning_ && event.pointerId != panPointer_) panning_ = false;
    });
    mouseListeners.drag.add([this](const kit::MouseEvent& event) {
        if (!panning_ || event.pointerId != panPointer_) return;
        // The content follows the pointer: moving 20 px right at scale 2 lowers the scroll by 10
        // units.
        setScroll(panStartScroll_ - (event.windowPosition.x - panStartX_) / scale());
    });
    mouseListeners.up.add([this](const kit::MouseEvent& event) {
        if (event.pointerId == panPointer_) panning_ = false;
    });
}

void ModStrip::startPan(const kit::MouseEvent& event) {
    stopSlide();
    // Nothing can be panned when the content fits, so no pan state is set.
    if (maxScroll() <= 0) return;
    panning_ = true;
    panPointer_ = event.pointerId;
    panStartX_ = event.windowPosition.x;
    panStartScroll_ = scroll_;
}

void ModStrip::mouseDown(const kit::MouseEvent& event) {
    stopSlide();
    if (maxScroll() <= 0) return;
    const kit::Point p = event.position;
    const kit::Bounds track = trackBounds();
    const kit::Bounds thumb = thumbBounds();
    // The thumb is tested before the track because it lies inside the track.
    if (thumb.contains(p)) {
        thumbDragging_ = true;
        thumbStartX_ = p.x;
        thumbStartScroll_ = scroll_;
        redraw();
        return;
    }
    if (track.contains(p)) {
        // One page is the inner width. A click left of the thumb pages back, a click right of it
        // pages forward, and setScroll() clamps the result.
        const float page = contentWidth() - maxScroll();
        setScroll(p.x < thumb.x ? scroll_ - page : scroll_ + page);
        redraw();
        return;
    }
    const float s = scale();
    const float ux = p.x / s;
    const float uy = p.y / s;
    // Only presses inside the module band between the margins start a pan; a press in a margin or
    // below the band does nothing.
    if (ux >= kSideMargin && ux < width() / s - kSideMargin && uy >= kTop &&
        uy < kTop + kModuleHeight)
        startPan(event);
}

void ModStrip::mouseDrag(const kit::MouseEvent& event) {
    if (!thumbDragging_) return;
    const float travel = trackBounds().width - thumbBounds().width;
    if (travel <= 0) return;
    // The scroll is proportional to thumb travel. For example, 200 px of travel, maxScroll 528 and
    // a 50 px drag add 132 units.
    setScroll(maxScroll() * (event.position.x - thumbStartX_) / travel + thumbStartScroll_);
}

void ModStrip::mouseUp(const kit::MouseEvent&) {
    thumbDragging_ = false;
    // A release ends both a thumb drag and any pan that was started from the strip itself.
    panning_ = false;
    redraw();
}

void ModStrip::mouseMove(const kit::MouseEvent& event) {
    const float s = scale();
    const float ux = event.position.x / s;
    const float uy = event.position.y / s;
    // The bar counts as hovered only over the track's vertical band and only while there is
    // something to scroll.
    const bool over = maxScroll() > 0 && ux >= kSideMargin && ux < width() / s - kSideMargin &&
                      uy >= kTrackY && uy < kTrackY + kTrackHeight;
    if (over == barHovered_) return;
    barHovered_ = over;
    setCursor(over ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void ModStrip::mouseExit(const kit::MouseEvent&) {
    if (!barHovered_) return;
    barHovered_ = false;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

bool ModStrip::mouseWheel(const kit::MouseEvent& event) {
    // Returns false when there is nothing to scroll or no delta, leaving the event unhandled by
    // the strip.
    if (maxScroll() <= 0 || (event.wheelDeltaX == 0 && event.wheelDeltaY == 0)) return false;
    // A horizontal delta takes precedence over a vertical one; each delta unit moves the scroll by
    // 40 units, and a positive delta scrolls back toward 0.
    const float d = event.wheelDeltaX != 0 ? event.wheelDeltaX : event.wheelDeltaY;
    stopSlide();
    setScroll(scroll_ - kWheelStep * d);
    return true;
}

} // namespace zorvalinth
