// The editor's pages in page order.
#pragma once

namespace zorvalinth {

// Stored in ParameterRig::viewPanel, so the numbers never change.
enum PanelId : int {
    Genetics = 0,
    Synthesizer = 1,
    Effects = 2,
    Settings = 3,
    About = 4,
};

inline constexpr int kPanelCount = 5;

} // namespace zorvalinth
