// Screenshots of X11 windows as the server shows them.
#pragma once

#include "platform/gui/graphics/bitmap.h"

#include <cstdint>

namespace kitshot {

/// The window's pixels read back from the X server (empty when it cannot be read).
[[nodiscard]] kit::Bitmap captureWindow(std::uint64_t window);

} // namespace kitshot
