// The screen of the genetics page: the tree of descendants over the page, with the category
// toggles on the left and REGEN, APPLY and CANCEL on the right.
#pragma once

#include "controls/PillButton.h"
#include "controls/ScaledFrame.h"
#include "genetics/DescendantTree.h"
#include "genetics/Genome.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zorvalinth {

class ParameterRig;

// A click on a node auditions it (its sound goes into the rig at once, held notes keep
// sounding); a double-click regrows the tree from it; APPLY keeps the auditioned sound and
// CANCEL brings the ancestor back. The owner decides when the overlay shows and starts trees.
// Main thread only.
class GeneticsOverlay : public ScaledFrame {
public:
    using Tree = genetics::DescendantTree;

    explicit GeneticsOverlay(ParameterRig& rig);
    // Fixed generators for the names and the fresh tree seeds (tests).
    GeneticsOverlay(ParameterRig& rig, uint64_t overlaySeed, uint32_t nameSeed);
    ~GeneticsOverlay() override = default;

    // APPLY or CANCEL closed the tree; the owner also calls it when the perform surface takes
    // over.
    std::function<void()> onClose;
    // APPLY kept the sound of the node with this name.
    std::function<void(const std::string& name)> onApply;

    // Makes the live sound the ancestor (named `name`, "Init" when empty) and grows a tree.
    void startTree(const std::string& name);
    // Replaces the tree with one grown from `root` and `seed` with the current toggles.
    void growTree(const genetics::Genome& root, uint64_t seed);
    // Writes node i's sound into the rig and selects it; an index outside the tree is ignored.
    void audition(int node);
    // Writes the ancestor back exactly as it was captured, custom graph included.
    void restoreAncestor();

    // The three buttons' actions.
    void regenerate();
    void apply();
    void cancel();

    [[nodiscard]] const Tree& tree() const noexcept { return tree_; }
    [[nodiscard]] const genetics::Genome& ancestor() const noexcept { return ancestor_; }
    [[nodiscard]] bool categoryEnabled(int category) const;
    [[nodiscard]] int hoveredNode() const noexcept { return hoveredNode_; }
    [[nodiscard]] PillButton& regenButton() noexcept { return regenButton_; }
    [[nodiscard]] PillButton& applyButton() noexcept { return applyButton_; }
    [[nodiscard]] PillButton& cancelButton() noexcept { return cancelButton_; }
    // Centre of node i in the overlay's coordinates.
    [[nodiscard]] kit::Point nodeCentre(int node) const;
    // Node i's name as drawn under it: shortened at the end with an ellipsis to its box.
    [[nodiscard]] std::string nodeLabel(int node) const;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void scaleChanged() override { resized(); }
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

private:
    [[nodiscard]] int nodeAt(kit::Point point) const;
    [[nodiscard]] int categoryAt(kit::Point point) const;
    // What one node or one toggle row covers when drawn, in the overlay's coordinates.
    [[nodiscard]] kit::Bounds nodeArea(int node) const;
    [[nodiscard]] kit::Bounds toggleArea(int category) const;
    // Asks for the next frame of the appear animation over the nodes still appearing.
    void redrawAppearing(int64_t now);

    void drawToggles(kit::Canvas& canvas) const;
    void drawEdges(kit::Canvas& canvas, int64_t now) const;
    void drawNodes(kit::Canvas& canvas, int64_t now) const;
    void drawDescription(kit::Canvas& canvas, int64_t now) const;

    ParameterRig& rig_;
    std::array<bool, genetics::kCategoryCount> categoryEnabled_{true, true, true, true,
                                                                true, true, true, true};
    genetics::Genome ancestor_;
    // The rig's custom graph when the ancestor was captured: the Genome holds the graph in
    // force, which is not the custom one while a stock algorithm is chosen.
    uint8_t ancestorCustomEdges_ = 0;
    uint8_t ancestorCustomAudible_ = 0;
    Tree tree_;
    int hoveredNode_ = -1;
    int hoveredCategory_ = -1;
    PillButton regenButton_{"REGEN"};
    PillButton applyButton_{"APPLY"};
    PillButton cancelButton_{"CANCEL"};
};

} // namespace zorvalinth
