// The band along the editor's top edge: logos, page icons, preset display, keyboard toggle.
#pragma once

#include "controls/ScaledFrame.h"
#include "editor/PanelId.h"
#include "platform/gui/ui/svg_frame.h"
#include "presets/ActionFailure.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace zorvalinth {

class KeyboardToggle;
class PanelIcon;
class PresetDisplay;

// Turns its children's clicks into five callbacks and offers setters through which the editor
// keeps the display current; it decides nothing itself. It draws only its lower edge, the rest
// transparent over the editor's background. Main thread only.
class TopBar : public ScaledFrame {
public:
    TopBar();
    ~TopBar() override;

    std::function<void(PanelId)> onPanelSelected;
    std::function<void()> onFavoriteToggle;
    std::function<void()> onPresetClicked;
    std::function<void(int direction)> onPresetStep;
    std::function<void(bool on)> onKeyboardToggle;

    // Lights the icon of one page (a PanelId); any other number lights none.
    void setActivePanel(int page);
    void setPresetName(std::string name);
    void setFavoriteState(bool favorite, bool available);
    void showTouched(const std::string& name, const std::string& value);
    // A failure in the display, in the touched view's place, until cleared or replaced.
    void showFailure(ovclap::FailureLines lines);
    void clearTouched();
    // The toggle exists only while shown (the standalone host).
    void setKeyboardToggleVisible(bool show);
    void setKeyboardToggleOn(bool on);
    // Per editor tick: the current page's icon moves on.
    void animate();

    [[nodiscard]] int activePanel() const noexcept { return activePanel_; }
    [[nodiscard]] const std::string& presetName() const;
    [[nodiscard]] bool favoriteFilled() const;
    [[nodiscard]] bool favoriteAvailable() const;
    [[nodiscard]] bool isShowingTouched() const;
    // The display tells a failure (showFailure) and nothing has replaced it.
    [[nodiscard]] bool isShowingFailure() const;
    // That failure as one sentence; empty without one.
    [[nodiscard]] std::string failureText() const;
    [[nodiscard]] const std::string& touchedName() const;
    [[nodiscard]] const std::string& touchedValue() const;
    [[nodiscard]] PanelIcon& icon(int page) const { return *icons_.at(std::size_t(page)); }
    [[nodiscard]] PresetDisplay& display() const noexcept { return *display_; }
    // Null while the toggle is hidden.
    [[nodiscard]] KeyboardToggle* keyboardToggle() const noexcept { return keyboard_.get(); }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void scaleChanged() override { resized(); }

private:
    kit::SvgFrame logo_;
    kit::SvgFrame makerLogo_;
    std::array<std::unique_ptr<PanelIcon>, kPanelCount> icons_;
    std::unique_ptr<PresetDisplay> display_;
    std::unique_ptr<KeyboardToggle> keyboard_;
    int activePanel_ = -1;
};

} // namespace zorvalinth
