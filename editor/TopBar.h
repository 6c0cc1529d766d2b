// The band along the editor's top edge: logos, preset display, page icons.
#pragma once

#include "editor/ScaledFrame.h"

#include <string>

namespace zorvalinth {

// Its children arrive with the top bar's own work; until then it marks the page and draws its
// lower edge, the rest transparent over the editor's background. Main thread only.
class TopBar : public ScaledFrame {
public:
    TopBar() : ScaledFrame("top_bar") {}

    // Marks the page the editor shows (a PanelId).
    void setActivePanel(int page);
    [[nodiscard]] int activePanel() const noexcept { return activePanel_; }

    // The preset display's state, pushed by the editor's tick; drawn by the preset display.
    void setPresetName(std::string name);
    void setFavoriteState(bool filled, bool available);
    // The touched control's name and value shown in place of the preset name.
    void showTouched(std::string name, std::string value);
    void clearTouched();
    [[nodiscard]] const std::string& presetName() const noexcept { return presetName_; }
    [[nodiscard]] bool favoriteFilled() const noexcept { return favoriteFilled_; }
    [[nodiscard]] bool favoriteAvailable() const noexcept { return favoriteAvailable_; }
    [[nodiscard]] bool isShowingTouched() const noexcept { return touchedShown_; }
    [[nodiscard]] const std::string& touchedName() const noexcept { return touchedName_; }
    [[nodiscard]] const std::string& touchedValue() const noexcept { return touchedValue_; }

    void draw(kit::Canvas& canvas) override;

private:
    int activePanel_ = -1;
    std::string presetName_;
    bool favoriteFilled_ = false;
    bool favoriteAvailable_ = false;
    bool touchedShown_ = false;
    std::string touchedName_;
    std::string touchedValue_;
};

} // namespace zorvalinth
