// The Genetics page: breeds new sounds from the current one, and holds the perform surface.
#pragma once

#include "controls/Panel.h"
#include "controls/PillButton.h"
#include "panels/GeneticsOverlay.h"
#include "panels/PerformSurface.h"

#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {

class GestureLoop;
class ParameterRig;

// Two full-page layers, the perform surface and the tree of descendants, switched by the PERFORM
// and GENETICS buttons in the upper left corner; at most one shows. Showing the tree always
// starts a new one from the live sound. Main thread only.
class GeneticsPanel : public Panel {
public:
    // Arguments of the editor's choice list: items, selected index, anchor point (window
    // coordinates), pick callback, width in units.
    using ChoiceList = PerformSurface::ChoiceList;

    GeneticsPanel(ParameterRig& rig, GestureLoop& gestureLoop);
    ~GeneticsPanel() override;

    // The current preset name (the editor answers with its preset session's).
    std::function<std::string()> currentName;
    // A bred sound was kept with APPLY under this name.
    std::function<void(const std::string& name)> onChildApplied;
    ChoiceList onShowChoiceList;

    // While the tree shows, starts a new one from the live sound under `name`.
    void restartTree(const std::string& name);
    // Per-tick refresh while the page is visible.
    void tick();
    // Shows the tree (growing a new one) or hides it, keeping the sound last auditioned.
    void showGenetics(bool on);

    [[nodiscard]] PerformSurface& performSurface() noexcept { return performSurface_; }
    [[nodiscard]] GeneticsOverlay& overlay() noexcept { return overlay_; }
    [[nodiscard]] PillButton& performButton() noexcept { return performButton_; }
    [[nodiscard]] PillButton& geneticsButton() noexcept { return geneticsButton_; }

    void resized() override;

private:
    void performClicked();

    PerformSurface performSurface_;
    GeneticsOverlay overlay_;
    PillButton performButton_{"PERFORM"};
    PillButton geneticsButton_{"GENETICS"};
};

} // namespace zorvalinth
