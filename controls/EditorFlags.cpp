/*
 * Defines both shared editor flags, each starting at -1, meaning unset.
 */
#include "controls/EditorFlags.h"

namespace zorvalinth {

std::atomic<int> tooltipsEnabled{-1};
std::atomic<int> modOpenMode{-1};

} // namespace zorvalinth
