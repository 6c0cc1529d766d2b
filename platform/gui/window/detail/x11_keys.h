// X11 key symbols to the kit's key codes and characters; internal to the kit.
#pragma once

#include "platform/gui/ui/events.h"

namespace kit::detail {

/// The kit key code of an unshifted key symbol (keys::kUnknown for keys the kit does not name).
[[nodiscard]] KeyCode keyCodeOfKeysym(unsigned long keysym);

/// The character a key symbol types (0 for none): Latin-1 symbols and the Unicode range.
[[nodiscard]] char32_t characterOfKeysym(unsigned long keysym);

/// Kit modifier bits of an X11 event state.
[[nodiscard]] int modifiersOfState(unsigned int state);

} // namespace kit::detail
