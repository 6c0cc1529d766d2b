/*
 * Drives an XY performance pad with two nodes, each moving two target parameters through a
 * GestureLoop, plus a transport bar with loop buttons and four axis-target menus. A press either
 * hits a transport item or grabs the nearest free node. moveNode then sends the node's coordinates
 * to the loop as touch values and to the targets as gesture overrides, and releaseNode hands the
 * node back to the loop. syncNodes pulls the coordinates of free nodes from loop playback or from
 * the target parameter. draw stamps press times from the canvas clock, fires the long-press clear,
 * and keeps requesting frames while needsAnotherFrame reports activity.
 */
#include "panels/PerformSurface.h"

#include "core/GestureLoop.h"
#include "core/Operators.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zorvalinth {
namespace {

constexpr int kNoPointer = -1;
constexpr int kRedrawAfterInput = 30; // draws still asked for after an input event
// Holding Stop this long fires the clear.
constexpr double kClearHoldSeconds = 1.0;
constexpr double kPulseSeconds = 0.22;
constexpr double kRippleSeconds = 0.6;
constexpr float kMenuWidth = 150.0f;

constexpr HelpEntry kLoopHelp{
    "Loop", "On an empty loop this starts recording. On a stopped loop with something in it, it "
            "starts playback. During playback it switches to overdub and back. Presses land on "
            "the next bar line."};
constexpr HelpEntry kStopHelp{"Stop", "Stops the loop immediately. To empty the loop, press and "
                                      "hold until the red arc winds all the way around."};
constexpr HelpEntry kLengthHelp{
    "Loop Length", "One to eight bars, in your host's time signature. It changes "
                   "only while the loop is stopped, and changing it empties the loop."};
constexpr HelpEntry kAxisHelp{
    "Node Axis", "Connects one axis of a node to a control, or to NONE. A node doesn't turn the "
                 "knob it is aimed at: it modulates it, and holds it there until you move the "
                 "node or aim the axis elsewhere."};
constexpr HelpEntry kPadHelp{
    "Perform", "Touch the page and the nearer node jumps to your finger; drag, and it follows. "
               "Each node moves two controls at once, and holds them where you leave it until "
               "you move it again."};

// The ids are the rig's parameter ids. The four entries with empty labels get their names from
// rig.displayName through axisTargetName. Operator ids step by 16 per operator, and the effect mix
// ids step by 32 per slot.
std::vector<AxisTarget> buildAxisTargets() {
    std::vector<AxisTarget> list;
    for (uint32_t macro = 0; macro < 4; ++macro)
        list.push_back({"", 6000 + macro});
    list.insert(
        list.end(),
        {{"Xmod", 2129}, {"Regen", 2152}, {"Fold", 2134}, {"Detune", 2131}, {"Spread", 2153}});
    for (uint32_t op = 0; op < kOperatorCount; ++op)
        list.push_back({"Level " + std::to_string(op + 1), 2001 + 16 * op});
    for (uint32_t op = 0; op < kOperatorCount; ++op)
        list.push_back({"Warp " + std::to_string(op + 1), 2002 + 16 * op});
    list.insert(list.end(), {{"Sub Level", 2145},
                             {"Noise Level", 2147},
                             {"Noise Color", 2148},
                             {"Filter Freq", 3002},
                             {"Filter Q", 3003},
                             {"Filter Drive", 3004}});
    for (int slot = 0; slot < 6; ++slot)
        list.push_back({effectName(slot) + " Mix", 5001 + 32 * uint32_t(slot)});
    return list;
}

} // namespace

const std::vector<AxisTarget>& axisTargets() {
    // The list is built once, on first use, and shared by every caller.
    static const std::vector<AxisTarget> list = buildAxisTargets();
    return list;
}

std::string axisTargetName(const ParameterRig& rig, uint32_t id) {
    // Id 0 means the axis aims at nothing.
    if (id == 0) return "None";
    for (const AxisTarget& target : axisTargets())
        if (target.id == id && !target.label.empty()) return target.label;
    // Ids that are not in the list, or whose label is empty, fall back to the rig's display name.
    return rig.displayName(id);
}

PerformSurface::PerformSurface(ParameterRig& rig, GestureLoop& loop)
    : ScaledFrame("perform_surface"), rig_(rig), loop_(loop) {}

PerformSurface::~PerformSurface() {
    onChoiceList = nullptr;
    // Held nodes are handed back to the loop, so it does not keep treating them as touched.
    releaseNode(0);
    releaseNode(1);
    // Nobody is left to play into a recording or to see a pending press land.
    const GestureLoop::Mode mode = loop_.mode();
    if (mode == GestureLoop::Recording || mode == GestureLoop::Overdubbing || loop_.armed())
        loop_.pressStop();
}

// ---- geometry --------------------------------------------------------------------------------

float PerformSurface::padWidth() const {
    // The pad is inset 12 units on each side, 24 in all. Vertically it loses 52 units at the top
    // and 82 at the bottom, 134 in all.
    return std::max(width() - units(24), 0.0f);
}

float PerformSurface::padHeight() const {
    return std::max(height() - units(134), 0.0f);
}

bool PerformSurface::inTransportBar(kit::Point p) const {
    // The transport bar is the band from 72 to 14 units above the bottom, inset 14 units left and
    // right.
    return p.x >= units(14) && p.x < width() - units(14) && p.y >= height() - units(72) &&
           p.y < height() - units(14);
}

kit::Bounds PerformSurface::itemBounds(Item item) const {
    // Each row is indexed by Item value and gives an offset from the base b and a width, both in
    // units. Row 0 belongs to None and is never used for bounds.
    static constexpr std::array<std::array<float, 2>, 9> kOffsetAndWidth{{{0, 0},
                                                                          {0, 48},
                                                                          {56, 48},
                                                                          {126, 26},
                                                                          {224, 26},
                                                                          {-286, 128},
                                                                          {-150, 128},
                                                                          {272, 128},
                                                                          {408, 128}}};
    if (item == None) return {};
    const float s = scale();
    // b centres a 250-unit group inside 14-unit margins. At s = 1 and width 900, b = 325: Loop
    // spans 325..373, Stop 381..429, the first axis menu 39..167, and the last 733..861. Every
    // item is 28 units tall and starts 50 units above the bottom.
    const float b = (width() / s - 28 - 250) / 2 + 14;
    const auto& [offset, w] = kOffsetAndWidth[size_t(item)];
    return {(b + offset) * s, height() - units(50), w * s, units(28)};
}

PerformSurface::Item PerformSurface::itemAt(kit::Point point) const {
    // The test is half-open on the right and bottom edges. The first item that matches wins.
    for (int i = Loop; i <= Axis2Y; ++i) {
        const kit::Bounds r = itemBounds(Item(i));
        if (point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height)
            return Item(i);
    }
    return None;
}

kit::Point PerformSurface::nodeCentre(int node) const {
    const auto n = size_t(node);
    // y is inverted: a coordinate of 1 puts the node at the pad's top, 52 units down.
    return {units(12) + padWidth() * coordinates_[2 * n],
            units(52) + padHeight() * (1.0f - coordinates_[2 * n + 1])};
}

HelpEntry PerformSurface::helpAt(kit::Point point) const {
    switch (itemAt(point)) {
    case Loop:
        return kLoopHelp;
    case Stop:
        return kStopHelp;
    case Shorter:
    case Longer:
        return kLengthHelp;
    case Axis1X:
    case Axis1Y:
    case Axis2X:
    case Axis2Y:
        return kAxisHelp;
    case None:
        break;
    }
    // This pad rectangle is the same one nodeCentre and moveNode map coordinates into.
    const bool inPad = point.x >= units(12) && point.x < units(12) + padWidth() &&
                       point.y >= units(52) && point.y < units(52) + padHeight();
    return inPad ? kPadHelp : HelpEntry{};
}

// ---- nodes -----------------------------------------------------------------------------------

bool PerformSurface::nodeEngaged(int node) const {
    // A NaN output means the loop plays nothing on that axis. A node is engaged while it is held
    // or while either of its axes plays.
    return isHeld(node) || !std::isnan(loop_.output(2 * node)) ||
           !std::isnan(loop_.output(2 * node + 1));
}

void PerformSurface::syncNodes() {
    for (int axis = 0; axis < kAxes; ++axis) {
        // A held node keeps the coordinates the pointer gave it.
        if (isHeld(axis / 2)) continue;
        float& c = coordinates_[size_t(axis)];
        // The order of preference is loop playback first, then the target's gesture override, then
        // its stored value as a normalized position. An axis without a known target keeps its
        // coordinate.
        if (const float played = loop_.output(axis); !std::isnan(played)) {
            c = std::clamp(played, 0.0f, 1.0f);
        } else if (const ParameterState* target = rig_.find(loop_.targetId(axis))) {
            const float held = target->gestureOverride.load(std::memory_order_relaxed);
            const double position =
                std::isnan(held) ? target->descriptor->toNormalized(target->plain()) : held;
            if (!std::isnan(position)) c = std::clamp(float(position), 0.0f, 1.0f);
        }
    }
}

void PerformSurface::moveNode(int node, kit::Point point) {
    const float w = padWidth(), h = padHeight();
    // An empty pad ignores the move rather than dividing by zero.
    if (w <= 0 || h <= 0) return;
    const auto n = size_t(node);
    coordinates_[2 * n] = std::clamp((point.x - units(12)) / w, 0.0f, 1.0f);
    // For example, at s = 1 with h = 200, a point at y = 152 gives (52 + 200 - 152) / 200 = 0.5.
    coordinates_[2 * n + 1] = std::clamp((units(52) + h - point.y) / h, 0.0f, 1.0f);
    for (int axis = 2 * node; axis <= 2 * node + 1; ++axis) {
        const float value = coordinates_[size_t(axis)];
        // Each axis is written both to the loop, for recording, and to the target parameter as a
        // gesture override.
        loop_.setTouchValue(axis, value);
        if (ParameterState* target = rig_.find(loop_.targetId(axis)))
            target->setGestureOverride(value);
    }
}

void PerformSurface::releaseNode(int node) {
    Node& held = nodes_[size_t(node)];
    // Releasing a node that is not held does nothing, so callers can release both nodes
    // unconditionally.
    if (held.pointer == kNoPointer) return;
    held.pointer = kNoPointer;
    loop_.releaseNode(node);
}

void PerformSurface::releaseAll() {
    releaseNode(0);
    releaseNode(1);
    // The pressed transport item is dropped as well, so a hidden surface keeps nothing pressed.
    pressedItem_ = None;
    pressingPointer_ = kNoPointer;
}

int PerformSurface::nodeHeldBy(int pointer) const {
    for (int n = 0; n < 2; ++n)
        if (nodes_[size_t(n)].pointer == pointer) return n;
    return -1;
}

void PerformSurface::addRipple(kit::Point centre) {
    Ripple& ripple = ripples_[size_t(nextRipple_)];
    // The ripples form a ring, so each new ripple overwrites the oldest slot.
    nextRipple_ = (nextRipple_ + 1) % int(ripples_.size());
    ripple = {centre.x, centre.y, 0.0, true, true};
}

void PerformSurface::grabNearest(int pointer, kit::Point point) {
    // A pointer that already holds a node keeps it.
    int node = nodeHeldBy(pointer);
    if (node < 0) {
        // Syncing first makes the distances use where the free nodes are now shown.
        syncNodes();
        const auto distance = [&](int n) {
            const kit::Point c = nodeCentre(n);
            return std::hypot(point.x - c.x, point.y - c.y);
        };
        // A held node is given the largest distance. Node 1 is chosen only when it is strictly
        // nearer, so a tie goes to node 0.
        const float d1 = isHeld(0) ? std::numeric_limits<float>::max() : distance(0);
        if (!isHeld(1) && d1 > distance(1))
            node = 1;
        else if (!isHeld(0))
            node = 0;
        else
            return; // both nodes are held
        nodes_[size_t(node)].pointer = pointer;
        // The press time is stamped in draw from the canvas clock. Until then, the pending flag
        // keeps the pulse going.
        nodes_[size_t(node)].pressPending = true;
        loop_.holdNode(node);
    }
    moveNode(node, point);
    addRipple(nodeCentre(node));
}

// ---- transport -------------------------------------------------------------------------------

void PerformSurface::pressItem(Item item, int pointer) {
    // Only one transport item is pressed at a time. The axis items open their menu without taking
    // the press.
    if (item == None || pressedItem_ != None) return;
    if (item >= Axis1X) {
        openAxisMenu(item - Axis1X);
        return;
    }
    pressedItem_ = item;
    pressingPointer_ = pointer;
    // draw stamps the start time from the canvas clock; that time drives the Stop long-press.
    pressStartPending_ = true;
    longPressDone_ = false;
    switch (item) {
    case Loop:
        loop_.pressRecord();
        break;
    case Stop:
        loop_.pressStop();
        break;
    case Shorter:
        loop_.measuresDown();
        break;
    case Longer:
        loop_.measuresUp();
        break;
    default:
        break;
    }
}

void PerformSurface::openAxisMenu(int axis) {
    if (!onChoiceList || axis < 0 || axis >= kAxes) return;
    const std::vector<AxisTarget>& list = axisTargets();
    // Row 0 is None, and row k is list[k - 1].
    std::vector<std::string> items{"None"};
    for (const AxisTarget& target : list)
        items.push_back(axisTargetName(rig_, target.id));
    const uint32_t id = loop_.targetId(axis);
    int selected = 0;
    if (id != 0) {
        const auto found = std::find_if(list.begin(), list.end(),
                                        [id](const AxisTarget& t) { return t.id == id; });
        // A target that is not in the list leaves no row selected (-1).
        selected = found == list.end() ? -1 : 1 + int(found - list.begin());
    }
    const kit::Bounds r = itemBounds(Item(Axis1X + axis));
    const kit::Point window = positionInWindow();
    // The menu opens just under the item, in window coordinates.
    onChoiceList(
        items, selected, {window.x + r.x, window.y + r.y + r.height},
        [this, axis](int row) { aimAxis(axis, row); }, kMenuWidth);
}

void PerformSurface::aimAxis(int axis, int row) {
    if (axis < 0 || axis >= kAxes) return;
    const std::vector<AxisTarget>& list = axisTargets();
    // Row 0 and any row outside the list aim the axis at id 0.
    const bool inList = row >= 1 && row <= int(list.size());
    // The recorder clears the old control's override once no axis aims at it.
    loop_.chooseTarget(axis, inList ? list[size_t(row - 1)].id : 0);
    // Syncing right away moves a free node to the new target's current value.
    syncNodes();
    redraw();
}

void PerformSurface::refresh() {
    if (!isVisible()) return;
    syncNodes();
    bool changed = false;
    for (int axis = 0; axis < kAxes; ++axis) {
        const auto a = size_t(axis);
        const uint32_t id = loop_.targetId(axis);
        // A redraw is requested only when a coordinate or a target changed since the last refresh.
        changed |= coordinates_[a] != lastCoordinates_[a] || id != lastTargetIds_[a];
        lastCoordinates_[a] = coordinates_[a];
        lastTargetIds_[a] = id;
    }
    if (changed) redraw();
}

// ---- input -----------------------------------------------------------------------------------

void PerformSurface::visibilityChanged() {
    // Hiding the surface releases every node and press, since no pointer-up may arrive for them.
    if (!isVisible()) releaseAll();
}

void PerformSurface::mouseDown(const kit::MouseEvent& event) {
    // The countdown keeps frames coming for 30 draws after each input.
    redrawCountdown_ = kRedrawAfterInput;
    redraw();
    // Presses inside the bar but off any item do nothing: they never grab a node.
    if (inTransportBar(event.position))
        pressItem(itemAt(event.position), event.pointerId);
    else
        grabNearest(event.pointerId, event.position);
}

void PerformSurface::mouseDrag(const kit::MouseEvent& event) {
    const int node = nodeHeldBy(event.pointerId);
    if (node < 0) return;
    moveNode(node, event.position);
    redraw();
}

void PerformSurface::mouseUp(const kit::MouseEvent& event) {
    // Only the pointer that pressed the item ends the press. Any other pointer can still release a
    // node it holds.
    if (pressedItem_ != None && event.pointerId == pressingPointer_) {
        pressedItem_ = None;
        pressingPointer_ = kNoPointer;
        redraw();
        return;
    }
    const int node = nodeHeldBy(event.pointerId);
    if (node < 0) return;
    // The ripple is added before the release, at the node's last position.
    addRipple(nodeCentre(node));
    releaseNode(node);
    redraw();
}

// ---- animation -------------------------------------------------------------------------------

bool PerformSurface::needsAnotherFrame() const {
    const bool rippling =
        std::any_of(ripples_.begin(), ripples_.end(), [](const Ripple& r) { return r.active; });
    const bool pulsing = std::any_of(nodes_.begin(), nodes_.end(), [this](const Node& n) {
        // A node pulses while its press is pending and for 0.22 s after its press time.
        return n.pressPending || now_ - n.pressTime < kPulseSeconds;
    });
    // Frames continue while a node is engaged, a pulse or ripple runs, the countdown is positive,
    // an item is pressed, or the loop reports itself busy.
    return nodeEngaged(0) || nodeEngaged(1) || pulsing || rippling || redrawCountdown_ > 0 ||
           pressedItem_ != None || loop_.isBusy();
}

void PerformSurface::draw(kit::Canvas& canvas) {
    now_ = canvas.time();
    for (Node& node : nodes_)
        if (std::exchange(node.pressPending, false)) node.pressTime = now_;
    if (std::exchange(pressStartPending_, false)) pressStart_ = now_;
    // After Stop has been held for 1 s, pressClear fires once. longPressDone_ blocks any repeat
    // until the next press.
    if (pressedItem_ == Stop && !longPressDone_ && now_ - pressStart_ >= kClearHoldSeconds) {
        longPressDone_ = true;
        loop_.pressClear();
        // The countdown is reset so the view keeps redrawing while the loop empties.
        redrawCountdown_ = kRedrawAfterInput;
    }
    // Free nodes are synced before drawing, so they show the loop's playback for this frame.
    syncNodes();

    drawPadCorners(canvas);
    drawRipples(canvas);
    drawNode(canvas, 0);
    drawNode(canvas, 1);
    for (int node = 0; node < 2; ++node)
        if (nodeEngaged(node)) drawInfoCard(canvas, node);
    drawTransport(canvas);

    // The check runs before the countdown drops, so a countdown of 1 still asks for one more
    // frame.
    const bool more = needsAnotherFrame();
    if (redrawCountdown_ > 0) --redrawCountdown_;
    if (more) redraw();
}

} // namespace zorvalinth
