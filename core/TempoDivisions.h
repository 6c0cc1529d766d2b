#pragma once

#include <string>
#include <vector>

namespace zorvalinth {

// The 19 tempo-synced note lengths shared by LFO sync, delay sync and the sequencer. A bar is
// always four quarter notes, whatever the host's time signature.
inline constexpr int kTempoDivisionCount = 19;

// Length of division `index` in quarter notes; 1.0 for any index outside 0..18. Audio-safe.
[[nodiscard]] double tempoDivisionBeats(int index) noexcept;
// Labels in index order, "8 bars" .. "1/32T"; built once on first use.
[[nodiscard]] const std::vector<std::string>& tempoDivisionLabels();
// First index of a quarter note (8, "1/4"); 0 if none.
[[nodiscard]] int quarterDivisionIndex() noexcept;
// First index of an eighth note (11, "1/8"); else the quarter note; else 0.
[[nodiscard]] int eighthDivisionIndex() noexcept;

} // namespace zorvalinth
