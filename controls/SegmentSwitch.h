// A row of labelled segments of which one is selected.
#pragma once

#include "controls/ScaledFrame.h"

#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {

// Selects on the press. Main thread only.
class SegmentSwitch : public ScaledFrame {
public:
    static constexpr float kHeight = 20;

    SegmentSwitch(std::vector<std::string> labels, float segmentWidth);

    // A different segment was pressed, or with selectAgain any segment.
    std::function<void(int)> onSelect;
    bool selectAgain = false;

    // Shows `index` without calling onSelect.
    void setSelected(int index);
    [[nodiscard]] int selected() const noexcept { return selected_; }

    void draw(kit::Canvas& canvas) override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;

private:
    std::vector<std::string> labels_;
    float segmentWidth_;
    int selected_ = 0;
};

} // namespace zorvalinth
