// The Genetics page: breeds new sounds from the current one and owns the perform surface.
#pragma once

#include "editor/Panel.h"
#include "panels/PerformSurface.h"

#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {

class GestureLoop;
class ParameterRig;

// Main thread only.
class GeneticsPanel : public Panel {
public:
    // Arguments of the editor's choice list: items, selected index, anchor point (window
    // coordinates), pick callback, width in units.
    using ChoiceList = PerformSurface::ChoiceList;

    GeneticsPanel(ParameterRig& rig, GestureLoop& gestureLoop);

    // The current preset name (the editor answers with its preset session's).
    std::function<std::string()> currentName;
    // A bred sound was written into the rig under this name.
    std::function<void(const std::string& name)> onChildApplied;
    ChoiceList onShowChoiceList;

    // While the genetics overlay shows, starts a new tree from the live sound under `name`.
    void restartTree(const std::string& name);
    // Per-tick refresh while the page is visible.
    void tick();

    [[nodiscard]] PerformSurface& performSurface() noexcept { return performSurface_; }

    void resized() override;

private:
    [[maybe_unused]] ParameterRig& rig_;
    [[maybe_unused]] GestureLoop& gestureLoop_;
    PerformSurface performSurface_;
};

} // namespace zorvalinth
