// The top bar's preset display: the preset name with its step arrows and favourite star, or the
// name and value of the control being touched.
#pragma once

#include "controls/ScaledFrame.h"
#include "controls/Transition.h"
#include "platform/gui/graphics/svg.h"
#include "presets/ActionFailure.h"

#include <array>
#include <functional>
#include <string>

namespace zorvalinth {

// Zones: 1 the left arrow, 2 the name, 3 the star (only while the preset is a file), 4 the right
// arrow. The touched view cross-fades over the name view in 160 ms. Main thread only.
class PresetDisplay : public ScaledFrame {
public:
    static constexpr float kArrowWidth = 22; // units
    static constexpr float kStarWidth = 24;

    PresetDisplay();

    std::function<void()> onNameClicked;
    std::function<void(int direction)> onStep;
    std::function<void()> onFavoriteClicked;

    // Redraws always, even with the same name.
    void setName(std::string name);
    // Redraws when either flag changed.
    void setFavorite(bool favorite, bool available);
    void showTouched(const std::string& name, const std::string& value);
    // In the touched view's place, on two lines (failureRows) until cleared or replaced.
    void showFailure(ovclap::FailureLines lines);
    void clearTouched();

    [[nodiscard]] int zoneAt(kit::Point point) const;
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] bool favorite() const noexcept { return favorite_; }
    [[nodiscard]] bool favoriteAvailable() const noexcept { return favoriteAvailable_; }
    [[nodiscard]] bool touchedShown() const noexcept { return touchedShown_; }
    // The touched view shows a failure (showFailure), not a control's value.
    [[nodiscard]] bool failureShown() const noexcept { return touchedShown_ && failure_; }
    // The failure shown, as one sentence; empty when none is shown.
    [[nodiscard]] std::string failureText() const;
    // The failure's two lines as drawn between the arrows: what failed with the entry it failed
    // on ("Could not load "B":") over why, or, where the entry fits better beside why or is the
    // first of several, what failed alone ("Could not load 3 presets:") over the entry and why.
    // The entry gives way first, ending in an ellipsis; the rest stays whole where it fits.
    [[nodiscard]] std::array<std::string, 2> failureRows() const;
    [[nodiscard]] const std::string& touchedName() const noexcept { return touchedName_; }
    [[nodiscard]] const std::string& touchedValue() const noexcept { return touchedValue_; }

    void draw(kit::Canvas& canvas) override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

private:
    void drawArrows(kit::Canvas& canvas);
    void drawStar(kit::Canvas& canvas, float alpha);
    void drawTouched(kit::Canvas& canvas, float alpha);
    void drawFailure(kit::Canvas& canvas, float alpha);
    [[nodiscard]] kit::Font failureFont() const;
    // Between the dividers, a margin from each.
    [[nodiscard]] float failureRoom() const;
    // Starts the fade into the touched view; true when it was not shown.
    bool showTouchedView();

    int hoverZone_ = 0;
    std::string name_ = "Init";
    std::string touchedName_;
    std::string touchedValue_;
    bool hovered_ = false;
    bool touchedShown_ = false;
    bool failure_ = false;
    ovclap::FailureLines failureLines_;
    bool favorite_ = false;
    bool favoriteAvailable_ = false;
    Transition touchedFade_{160};
    kit::Svg starOutline_;
    kit::Svg starFilled_;
};

} // namespace zorvalinth
