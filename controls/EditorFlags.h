// Editor choices shared by every editor of the process.
#pragma once

#include <atomic>

namespace zorvalinth {

// -1 unset, 0 off, 1 on; loaded from the setting "tooltips" once per process. Main thread.
extern std::atomic<int> tooltipsEnabled;
// -1 unset, 0 modulation popups open by right click, 1 by long press; from the setting
// "modOpen". Main thread.
extern std::atomic<int> modOpenMode;

} // namespace zorvalinth
