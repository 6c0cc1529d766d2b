// The Settings page: engine, MIDI, tuning and editor options, and the standalone device rows.
#pragma once

#include "editor/Panel.h"

namespace zorvalinth {

class MtsTuning;
class ParameterRig;

// Main thread only.
class SettingsPanel : public Panel {
public:
    explicit SettingsPanel(ParameterRig& rig) : Panel("Settings"), rig_(rig) {}

    // The tuning client whose state the page shows; null without one.
    void setMtsTuning(const MtsTuning* tuning) noexcept { mtsTuning_ = tuning; }

private:
    [[maybe_unused]] ParameterRig& rig_;
    const MtsTuning* mtsTuning_ = nullptr;
};

} // namespace zorvalinth
