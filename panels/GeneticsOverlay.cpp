/*
 * Shows a tree of descendant sounds over the Genetics page and lets the user audition, regrow,
 * keep or discard them. startTree captures the live sound from the rig as the ancestor and has the
 * DescendantTree grow and lay out nodes. A click auditions a node by writing its genome into the
 * rig, a double-click regrows from it, and the three buttons end or restart the session. The
 * ancestor and the rig's custom graph fields are kept so restoreAncestor can put the sound back on
 * regen, on cancel, or when the panel switches away. Drawing reads each node's appear progress and
 * keeps asking for partial redraws until every node has fully appeared.
 */
#include "panels/GeneticsOverlay.h"

#include "controls/EditorFonts.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zorvalinth {
namespace {

using ovclap::FontWeight;
using Tree = genetics::DescendantTree;

// Button size in unscaled units; resized multiplies by scale() when placing the buttons.
constexpr float kButtonWidth = 84;
constexpr float kButtonHeight = 24;
// Node geometry in unscaled units, shared by drawNodes and nodeArea so the redraw box matches what
// is painted.
constexpr float kNodeRadius = 8;
constexpr float kNameWidth = 140;
constexpr float kNameTop = 11; // below the node's centre
constexpr float kNameHeight = 17;

// Colours as packed 32-bit values passed straight to kit::Color.
constexpr uint32_t kScrim = 0xBF000000;
constexpr uint32_t kOverlayAmber = 0xFFFFC44D;
constexpr uint32_t kTeal = 0xFF3FADAE;
constexpr uint32_t kGreyHover = 0xFF5A5A5A;
constexpr uint32_t kGreyOff = 0xFF333333;
constexpr uint32_t kEdgeGrey = 0xFF464646;
constexpr uint32_t kNodeFill = 0xFF232323;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kLabel = 0xFFDCDCDC;
constexpr uint32_t kDescription = 0xFF8C8C8C;

// Indexed by category number, the same index used by categoryEnabled_ and the toggle rows, so
// entry i must describe the row drawToggles labels with categoryName(i).
const HelpEntry kCategoryHelp[genetics::kCategoryCount] = {
    {"Operators", "Lets Genetics change the operators. Turn it off to leave them alone. The change "
                  "takes effect the next time a tree grows."},
    {"Oscillator", "Lets Genetics change the algorithm and the section controls. Turn it off to "
                   "leave them alone. The change takes effect the next time a tree grows."},
    {"Sub & Noise", "Lets Genetics change the sub oscillator and the noise. Turn it off to leave "
                    "them alone. The change takes effect the next time a tree grows."},
    {"Filter", "Lets Genetics change the filter. Turn it off to leave it alone. The change takes "
               "effect the next time a tree grows."},
    {"Envelopes", "Lets Genetics change the envelopes. Turn it off to leave them alone. The "
                  "change takes effect the next time a tree grows."},
    {"Modulation", "Lets Genetics change the modulators and their routings. Turn it off to leave "
                   "them alone. The change takes effect the next time a tree grows."},
    {"Effects", "Lets Genetics change the effects and switch them in and out. Turn it off to "
                "leave them alone. The change takes effect the next time a tree grows."},
    {"Voice", "Lets Genetics change the voice mode, the portamento and the output stage. Turn it "
              "off to leave them alone. The change takes effect the next time a tree grows."},
};
// Returned by helpAt for a point over any node, whichever node it is.
constexpr HelpEntry kNodeHelp{"Descendant",
                              "Click to hear this sound, without interrupting notes you are "
                              "holding. Double-click to make it the ancestor of a new tree."};

// Smoothstep-like ease of an edge's vertical travel: leaves and arrives horizontally, turning
// between 20 % and 80 % of the way.
float edgeEase(float t) {
    // Worked: t = 0.2 gives u = 0, t = 0.5 gives u = 0.5 and an eased 0.5, and t of 0.8 or more
    // gives 1.
    const float u = std::clamp((t - 0.2f) / 0.6f, 0.0f, 1.0f);
    // The quintic 6u^5 - 15u^4 + 10u^3 in Horner form; its slope is zero at u = 0 and u = 1, which
    // gives the flat start and end.
    return u * u * u * (u * (6 * u - 15) + 10);
}

kit::Bounds unite(const kit::Bounds& a, const kit::Bounds& b) {
    // An a with no positive width or height counts as empty, so an accumulator that starts empty
    // simply takes b.
    if (a.width <= 0 || a.height <= 0) return b;
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
            std::max(a.y + a.height, b.y + b.height) - y};
}

// Shared by nodeLabel and drawNodes, so names are shortened with the same font they are drawn in.
kit::Font nameFont(float s, float dpi) {
    return makeFont(FontWeight::Regular, 13 * s, dpi);
}

} // namespace

// The buttons get unscaled sizes here; resized gives them their scaled positions.
GeneticsOverlay::GeneticsOverlay(ParameterRig& rig) : ScaledFrame("genetics_overlay"), rig_(rig) {
    regenButton_.help = {"Regen", "Goes back to the original ancestor and grows a fresh tree "
                                  "from it."};
    applyButton_.help = {"Apply", "Closes the tree and keeps the sound, renamed after the node "
                                  "you chose. It is not saved yet, so save it from the preset "
                                  "browser if you want to keep it."};
    cancelButton_.help = {"Cancel", "Closes the tree and brings the original sound back."};
    regenButton_.onClick = [this] { regenerate(); };
    applyButton_.onClick = [this] { apply(); };
    cancelButton_.onClick = [this] { cancel(); };
    for (PillButton* button : {&regenButton_, &applyButton_, &cancelButton_}) {
        button->setSize(kButtonWidth, kButtonHeight);
        addChild(button);
    }
}

// Builds the buttons through the other constructor, then replaces the default tree with one seeded
// from overlaySeed and nameSeed.
GeneticsOverlay::GeneticsOverlay(ParameterRig& rig, uint64_t overlaySeed, uint32_t nameSeed)
    : GeneticsOverlay(rig) {
    tree_ = Tree(overlaySeed, nameSeed);
}

bool GeneticsOverlay::categoryEnabled(int category) const {
    // A category out of range reads as disabled instead of indexing past the array.
    return category >= 0 && category < genetics::kCategoryCount &&
           categoryEnabled_[size_t(category)];
}

// ---- the tree ----

void GeneticsOverlay::startTree(const std::string& name) {
    // Captures whatever the rig holds now, so unsaved edits become part of the ancestor.
    ancestor_ = genetics::captureGenome(rig_);
    ancestor_.name = name.empty() ? "Init" : name;
    // Saved for restoreAncestor. Relaxed loads take only the values, with no ordering against
    // other rig fields.
    ancestorCustomEdges_ = rig_.customEdges.load(std::memory_order_relaxed);
    ancestorCustomAudible_ = rig_.customAudible.load(std::memory_order_relaxed);
    // The ancestor itself is the root, grown with a fresh seed from the tree.
    growTree(ancestor_, tree_.freshSeed());
}

void GeneticsOverlay::growTree(const genetics::Genome& root, uint64_t seed) {
    // Growth reads the current toggles and the steady clock time, the same clock draw later passes
    // to appearProgress.
    tree_.growTree(root, seed, genetics::Context{&rig_, categoryEnabled_}, kit::steadyUs());
    // Layout runs at once so nodeCentre and the hit tests are valid before the next draw.
    tree_.layoutTree(width(), height(), scale());
    // The old hover index refers to the replaced node list, so it is cleared.
    hoveredNode_ = -1;
    redraw();
}

void GeneticsOverlay::audition(int node) {
    // Indices out of range, including -1 from a click that hit nothing, are ignored.
    if (node < 0 || node >= tree_.size()) return;
    genetics::applyGenome(rig_, tree_.nodes()[size_t(node)].genome);
    // The selection drives the amber fill in drawNodes and the teal path in drawEdges.
    tree_.select(node);
    redraw();
}

void GeneticsOverlay::restoreAncestor() {
    // The custom graph fields go back first, then the genome is applied over them.
    rig_.customEdges.store(ancestorCustomEdges_, std::memory_order_relaxed);
    rig_.customAudible.store(ancestorCustomAudible_, std::memory_order_relaxed);
    genetics::applyGenome(rig_, ancestor_);
}

void GeneticsOverlay::regenerate() {
    // The rig returns to the ancestor before growing, so a node auditioned earlier stops sounding
    // when the new tree appears.
    restoreAncestor();
    growTree(ancestor_, tree_.freshSeed());
}

// The rig already holds the auditioned sound, so keeping it only reports the name.
void GeneticsOverlay::apply() {
    const int chosen = tree_.selected();
    // Node 0 gets no edge and a teal fill; with it or nothing chosen, onApply is skipped but
    // onClose still runs.
    if (chosen > 0 && chosen < tree_.size() && onApply)
        onApply(tree_.nodes()[size_t(chosen)].genome.name);
    if (onClose) onClose();
}

void GeneticsOverlay::cancel() {
    // Unlike apply, the rig returns to the ancestor before closing.
    restoreAncestor();
    if (onClose) onClose();
}

// ---- geometry ----

kit::Point GeneticsOverlay::nodeCentre(int node) const {
    // Checked access; the callers here pass only indices already tested against tree_.size().
    const genetics::GenomeNode& n = tree_.nodes().at(size_t(node));
    const float s = scale();
    // Layout positions are unscaled and measured inside the margins. Adding the side and top
    // margins and then multiplying by scale gives overlay coordinates.
    return {s * (Tree::kSideMargin + n.x), s * (Tree::kTopMargin + n.y)};
}

int GeneticsOverlay::nodeAt(kit::Point point) const {
    // The tree does the hit test and is given the current time along with the point and scale.
    return tree_.nodeAt(point.x, point.y, scale(), kit::steadyUs());
}

int GeneticsOverlay::categoryAt(kit::Point point) const {
    // Toggle rows hang from a top that depends on the overlay height, so the tree needs height()
    // too.
    return Tree::categoryAt(point.x, point.y, height(), scale());
}

kit::Bounds GeneticsOverlay::nodeArea(int node) const {
    // Returns an empty box for -1 and any other index outside the tree.
    if (node < 0 || node >= tree_.size()) return {};
    const float s = scale();
    const kit::Point c = nodeCentre(node);
    // The box runs from 2 units above the disc's top edge to 1 unit below the name box. At scale 1
    // it is 140 wide and 10 + 11 + 17 + 1 = 39 tall.
    const float top = kNodeRadius + 2;
    return {c.x - s * kNameWidth / 2, c.y - s * top, s * kNameWidth,
            s * (top + kNameTop + kNameHeight + 1)};
}

kit::Bounds GeneticsOverlay::toggleArea(int category) const {
    if (category < 0 || category >= genetics::kCategoryCount) return {};
    const float s = scale();
    // Rows stack downward from togglesTop, so row i starts i * kToggleRow units lower.
    const float top = Tree::togglesTop(height(), s) + s * Tree::kToggleRow * float(category);
    // A row spans the whole left margin from x = 0, so it covers both the dot and the label.
    return {0, top, s * Tree::kSideMargin, s * Tree::kToggleRow};
}

void GeneticsOverlay::resized() {
    const float s = scale();
    const float w = width(), h = height();
    // Buttons sit 14 units in from the right edge (98 - 84). REGEN is at the top; APPLY and CANCEL
    // are 70 and 38 units above the bottom, leaving 8 units between them.
    regenButton_.setBounds(w - 98 * s, 14 * s, kButtonWidth * s, kButtonHeight * s);
    applyButton_.setBounds(w - 98 * s, h - 70 * s, kButtonWidth * s, kButtonHeight * s);
    cancelButton_.setBounds(w - 98 * s, h - 38 * s, kButtonWidth * s, kButtonHeight * s);
    // The tree lays out again, since node positions depend on both the size and the scale.
    tree_.layoutTree(w, h, s);
    redraw();
}

// ---- input ----

void GeneticsOverlay::mouseDown(const kit::MouseEvent& event) {
    const int node = nodeAt(event.position);
    // Nodes take priority; only a press that misses every node is tested against the toggle rows.
    if (node < 0) {
        const int category = categoryAt(event.position);
        if (category < 0) return;
        // A toggle affects only trees grown later, so only its own row is redrawn.
        categoryEnabled_[size_t(category)] = !categoryEnabled_[size_t(category)];
        redraw(toggleArea(category));
        return;
    }
    // Every press auditions. The second press of a double-click also regrows.
    audition(node);
    if (event.clickCount < 2) return;
    // A copy: growing replaces the node list the clicked node lives in.
    const genetics::Genome root = tree_.nodes()[size_t(node)].genome;
    // The regrown tree's seed comes from the root genome's own seed through regrownTreeSeed, not
    // from freshSeed.
    growTree(root, genetics::detail::regrownTreeSeed(root.seed));
}

void GeneticsOverlay::mouseMove(const kit::MouseEvent& event) {
    const int node = nodeAt(event.position);
    const int category = categoryAt(event.position);
    // Nothing changed under the pointer, so no redraw is asked for.
    if (node == hoveredNode_ && category == hoveredCategory_) return;
    // The old and new hover targets are both redrawn, so the highlight leaves one and appears on
    // the other. The width test skips the empty boxes returned for -1.
    for (const kit::Bounds& area : {nodeArea(hoveredNode_), nodeArea(node),
                                    toggleArea(hoveredCategory_), toggleArea(category)})
        if (area.width > 0) redraw(area);
    hoveredNode_ = node;
    hoveredCategory_ = category;
    // The pointing cursor shows over anything clickable, node or toggle.
    setCursor(node < 0 && category < 0 ? kit::MouseCursor::Arrow : kit::MouseCursor::Pointing);
}

void GeneticsOverlay::mouseExit(const kit::MouseEvent&) {
    // Redraws whatever was highlighted before the hover state is cleared.
    redraw(nodeArea(hoveredNode_));
    redraw(toggleArea(hoveredCategory_));
    hoveredNode_ = -1;
    hoveredCategory_ = -1;
    setCursor(kit::MouseCursor::Arrow);
}

HelpEntry GeneticsOverlay::helpAt(kit::Point point) const {
    const int category = categoryAt(point);
    // Toggle rows are checked before nodes here, the reverse of mouseDown's order.
    if (category >= 0) return kCategoryHelp[category];
    if (nodeAt(point) >= 0) return kNodeHelp;
    return {};
}

// ---- drawing ----

void GeneticsOverlay::draw(kit::Canvas& canvas) {
    const int64_t now = kit::steadyUs();
    // The scrim covers the whole overlay first, so the page below shows only through it.
    canvas.setColor(kit::Color(kScrim));
    canvas.fill();
    drawToggles(canvas);
    // Edges come before nodes so each disc covers the end of its edge.
    drawEdges(canvas, now);
    drawNodes(canvas, now);
    drawDescription(canvas, now);
    // Runs after painting so the next frame is asked for only while some node is still appearing.
    redrawAppearing(now);
}

// A node still appearing, and its edge, which grows from the parent's centre: the parent's own
// drawing does not change, so only the stroke's reach around that centre is asked for.
void GeneticsOverlay::redrawAppearing(int64_t now) {
    // A half-width of 2 units around the parent's centre covers the 1.5-unit stroke where it
    // leaves the parent.
    const float reach = 2 * scale();
    kit::Bounds moving;
    for (int i = 0; i < tree_.size(); ++i) {
        // A node that has fully appeared needs no further frames.
        if (tree_.appearProgress(i, now) >= 1.0f) continue;
        moving = unite(moving, nodeArea(i));
        const int parent = tree_.nodes()[size_t(i)].parent;
        if (parent < 0 || parent >= tree_.size()) continue;
        const kit::Point from = nodeCentre(parent);
        moving = unite(moving, {from.x - reach, from.y - reach, 2 * reach, 2 * reach});
    }
    // Once every node has appeared nothing is asked for, which ends the animation.
    if (moving.width > 0) redraw(moving);
}

void GeneticsOverlay::drawToggles(kit::Canvas& canvas) const {
    const float s = scale();
    const kit::Font font = makeFont(FontWeight::Regular, 12 * s, dpiScale());
    for (int i = 0; i < genetics::kCategoryCount; ++i) {
        const kit::Bounds row = toggleArea(i);
        const bool hovered = i == hoveredCategory_;
        // An enabled toggle stays amber whether hovered or not; hover only lightens disabled ones.
        canvas.setColor(kit::Color(categoryEnabled_[size_t(i)] ? kOverlayAmber
                                   : hovered                   ? kGreyHover
                                                               : kGreyOff));
        // A 12-unit disc, 14 units from the left edge, centred vertically in the row.
        canvas.circle(14 * s, row.y + (row.height - 12 * s) / 2, 12 * s);
        canvas.setColor(kit::Color(hovered ? kWhite : kLabel));
        // The label starts at 34 units, past the disc, and is 116 units wide.
        canvas.text(genetics::categoryName(i), font, kit::Justification::Left, 34 * s, row.y,
                    116 * s, row.height);
    }
}

void GeneticsOverlay::drawEdges(kit::Canvas& canvas, int64_t now) const {
    const auto& nodes = tree_.nodes();
    // Marks the selected node and each of its ancestors by walking parent links upward; a
    // selection of -1 marks nothing.
    std::vector<bool> onPath(nodes.size(), false);
    for (int i = tree_.selected(); i >= 0 && i < tree_.size(); i = nodes[size_t(i)].parent)
        onPath[size_t(i)] = true;

    std::vector<kit::Point> points;
    for (int j = 1; j < tree_.size(); ++j) {
        const float p = tree_.appearProgress(j, now);
        const int parent = nodes[size_t(j)].parent;
        // Edges start at node 1. A child whose progress is 0 or less, or NaN, gets no edge yet.
        if (!(p > 0.0f) || parent < 0 || parent >= tree_.size()) continue;
        canvas.setColor(
            kit::Color(onPath[size_t(j)] && onPath[size_t(parent)] ? kTeal : kEdgeGrey));
        const kit::Point from = nodeCentre(parent), to = nodeCentre(j);
        // The point count grows with progress, up to 32 segments when fully appeared; p = 0.5
        // gives 16.
        const int n = std::max(1, int(32 * p));
        points.assign(1, from);
        for (int k = 1; k <= n; ++k) {
            // t runs only up to p. A half-grown edge stops halfway across in x and at
            // edgeEase(0.5) = 0.5 of its vertical travel.
            const float t = float(k) * p / float(n);
            points.push_back(
                {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * edgeEase(t)});
        }
        canvas.polyline(points, 1.5f * scale());
    }
}

std::string GeneticsOverlay::nodeLabel(int node) const {
    if (node < 0 || node >= tree_.size()) return {};
    const float s = scale();
    // Names too wide for the 140-unit box are shortened by the font so they fit.
    return nameFont(s, dpiScale())
        .shortened(tree_.nodes()[size_t(node)].genome.name, s * kNameWidth);
}

void GeneticsOverlay::drawNodes(kit::Canvas& canvas, int64_t now) const {
    const float s = scale();
    const kit::Font font = nameFont(s, dpiScale());
    const float r = kNodeRadius * s;
    const float ring = 1.5f * s;
    for (int i = 0; i < tree_.size(); ++i) {
        const float p = tree_.appearProgress(i, now);
        if (!(p > 0.0f)) continue;
        const kit::Point c = nodeCentre(i);
        // Node 0 stays teal even when selected; any other selected node is amber.
        const uint32_t fill = i == 0 ? kTeal : i == tree_.selected() ? kOverlayAmber : kNodeFill;
        // The fill, the ring and the label all fade in with the node's appear progress.
        canvas.setColor(kit::Color(fill).withAlphaFactor(p));
        canvas.circle(c.x - r, c.y - r, 2 * r);
        canvas.setColor(kit::Color(i == hoveredNode_ ? kWhite : kGreyHover).withAlphaFactor(p));
        // The ring is centred on the disc's edge, starting half its thickness outside the disc.
        canvas.ring(c.x - r - ring / 2, c.y - r - ring / 2, 2 * r + ring, ring);
        // Labels stay at 0.8 of the node's alpha even once the node has fully appeared.
        canvas.setColor(kit::Color(kLabel).withAlphaFactor(0.8f * p));
        canvas.text(nodeLabel(i), font, kit::Justification::Center, c.x - s * kNameWidth / 2,
                    c.y + s * kNameTop, s * kNameWidth, s * kNameHeight);
    }
}

void GeneticsOverlay::drawDescription(kit::Canvas& canvas, int64_t now) const {
    const int chosen = tree_.selected();
    // Drawn only for a selection other than node 0, and only once that node has finished
    // appearing.
    if (chosen <= 0 || chosen >= tree_.size() || tree_.appearProgress(chosen, now) < 1.0f) return;
    const float s = scale();
    // The row's top lands at height - kBottomMargin * scale whenever the overlay is at least
    // (kTopMargin + kBottomMargin) * scale tall. A shorter overlay pins it at kTopMargin * scale.
    const float bottom = std::max(height() - (Tree::kTopMargin + Tree::kBottomMargin) * s, 0.0f);
    canvas.setColor(kit::Color(kDescription));
    canvas.text(tree_.nodes()[size_t(chosen)].genome.description,
                makeFont(FontWeight::Regular, 12 * s, dpiScale()), kit::Justification::Left,
                Tree::kSideMargin * s, Tree::kTopMargin * s + bottom,
                std::max(width() - 2 * Tree::kSideMargin * s, 0.0f), 18 * s);
}

} // namespace zorvalinth
