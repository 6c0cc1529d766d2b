// The large view of the FM algorithm in which the user rewires the operators.
#pragma once

#include "controls/ScaledFrame.h"

#include <cstdint>
#include <functional>

namespace zorvalinth {

class ParameterRig;

// A matrix of switches for the six operator pairs (sources down the side, destinations across
// the top), a column of switches making each operator audible, and the ten factory algorithms.
// Editing a switch turns the sound's algorithm into the custom one, starting from the graph in
// force; picking a factory algorithm selects it and copies its graph into the custom bytes, so
// later edits start from it. The custom bytes are the rig's, which the engine reads. The editor
// places it (a 282 x 227 panel in a 12-unit margin) and refreshes it every tick while it shows.
// Main thread only.
class AlgorithmPopup : public ScaledFrame {
public:
    // What a point hits: kind 0 nothing, 1 a pair switch (index = pair 0..5: 1>2, 1>3, 1>4, 2>3,
    // 2>4, 3>4), 2 an audible switch (operator 0..3), 3 a factory algorithm (0..9), 4 close.
    struct Hit {
        int kind = 0;
        int index = -1;
        bool operator==(const Hit&) const = default;
    };

    explicit AlgorithmPopup(ParameterRig& rig) : ScaledFrame("algorithm_popup"), rig_(rig) {}

    std::function<void()> onClose;

    // Redraws when the algorithm or its graph changed elsewhere.
    void refresh();
    [[nodiscard]] Hit hitTest(kit::Point point) const;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

    void draw(kit::Canvas& canvas) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;

private:
    [[nodiscard]] int currentAlgorithm() const;
    [[nodiscard]] float matrixLeft() const;
    [[nodiscard]] float presetsLeft() const;
    [[nodiscard]] kit::Bounds cellBox(int row, int column) const;
    [[nodiscard]] kit::Bounds audibleBox(int row) const;
    [[nodiscard]] kit::Bounds algorithmBox(int index) const;
    [[nodiscard]] kit::Bounds closeBox() const;
    void setCustomGraph(std::uint8_t edges, std::uint8_t audible);
    void switchToCustom();
    void selectFactory(int index);

    ParameterRig& rig_;
    Hit hover_;
    int algorithm_ = -1;
    std::uint8_t edges_ = 0;
    std::uint8_t audible_ = 0;
};

} // namespace zorvalinth
