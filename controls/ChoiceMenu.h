// The editor's shared popup list of a few texts to pick one from.
#pragma once

#include "controls/ScaledFrame.h"

#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {

// Owned once by the editor, which sizes it from naturalWidth/naturalHeight, places it and
// shows it. It picks on the press and never hides itself: onChoose's handler does. Main thread
// only.
class ChoiceMenu : public ScaledFrame {
public:
    static constexpr float kMargin = 12;
    static constexpr float kRowHeight = 22;
    static constexpr float kRowInset = 6;

    ChoiceMenu() : ScaledFrame("choice_menu") {}

    // An item was picked (its index).
    std::function<void(int)> onChoose;
    // A press landed in the margin outside the panel.
    std::function<void()> onDismiss;

    void setItems(std::vector<std::string> items, int selected, float width);
    [[nodiscard]] float naturalWidth() const noexcept { return width_ + 2 * kMargin; }
    [[nodiscard]] float naturalHeight() const noexcept {
        return kRowHeight * float(items_.size()) + 2 * (kMargin + kRowInset);
    }
    // The item row under a point in frame coordinates, or -1.
    [[nodiscard]] int itemAt(kit::Point point) const;
    [[nodiscard]] const std::vector<std::string>& items() const noexcept { return items_; }
    [[nodiscard]] int selected() const noexcept { return selected_; }
    [[nodiscard]] int hovered() const noexcept { return hovered_; }

    void draw(kit::Canvas& canvas) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;

private:
    std::vector<std::string> items_;
    float width_ = 150;
    int selected_ = -1;
    int hovered_ = -1;
};

} // namespace zorvalinth
