// The small FM algorithm selector of the synthesizer page: a diagram of the operator graph
// between two step arrows, captioned "Algorithm".
#pragma once

#include "controls/ScaledFrame.h"
#include "core/Operators.h"

#include <array>
#include <cstdint>
#include <functional>

namespace zorvalinth {

// Owns no parameter: the owner feeds it the graph every tick and turns its callbacks into
// parameter changes. Main thread only.
class AlgorithmSlot : public ScaledFrame {
public:
    enum Zone : int { None = 0, LeftArrow = 1, Diagram = 2, RightArrow = 3 };

    AlgorithmSlot();
    ~AlgorithmSlot() override;

    // A press on the diagram.
    std::function<void()> onOpen;
    // A press on an arrow: -1 left, +1 right.
    std::function<void(int delta)> onStep;
    // Size factor of the whole slot.
    float diagramScale = 1.0f;

    // {edge byte, audible byte}: edge bit j connects operator pair j of (0,1), (0,2), (0,3),
    // (1,2), (1,3), (2,3), the first modulating the second; audible bit i marks a carrier.
    // Redraws only when either byte changed.
    void setGraph(std::array<std::uint8_t, 2> graph);
    [[nodiscard]] Zone zoneAt(kit::Point point) const;
    [[nodiscard]] Zone hoverZone() const noexcept { return hoverZone_; }

    // Unscaled size for diagram scale d.
    [[nodiscard]] static float naturalWidth(float d) { return 88 * d; }
    [[nodiscard]] static float naturalHeight(float d) { return 64 * d + 15; }

    // Rows of the diagram, top row the highest level: a carrier that modulates nothing is level
    // 0, any other operator one above the highest of its destinations.
    [[nodiscard]] static std::array<int, kOperatorCount> operatorLevels(std::uint8_t edges);
    // Centre of operator i's block in frame units of diagram scale k (as drawn).
    [[nodiscard]] std::array<kit::Point, kOperatorCount> operatorCentres(float k) const;

    void draw(kit::Canvas& canvas) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;

private:
    [[nodiscard]] float unit() const noexcept { return diagramScale * scale(); }
    void setHoverZone(Zone zone);

    std::uint8_t edges_ = 0;
    std::uint8_t audible_ = 0;
    Zone hoverZone_ = None;
};

} // namespace zorvalinth
