// The band along the editor's top edge: logos, preset display, page icons.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

// Its children arrive with the top bar's own work; until then it marks the page and draws its
// lower edge, the rest transparent over the editor's background. Main thread only.
class TopBar : public ScaledFrame {
public:
    TopBar() : ScaledFrame("top_bar") {}

    // Marks the page the editor shows (a PanelId).
    void setActivePanel(int page);
    [[nodiscard]] int activePanel() const noexcept { return activePanel_; }

    void draw(kit::Canvas& canvas) override;

private:
    int activePanel_ = -1;
};

} // namespace zorvalinth
