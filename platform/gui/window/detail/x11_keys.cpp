/*
 * Translates X11 keysyms and modifier state into kit key codes, characters and modifier flags.
 * keyCodeOfKeysym maps named and keypad editing keys to kit constants and otherwise falls back to
 * characterOfKeysym. That function covers Latin-1, keypad digits and direct Unicode keysyms, and
 * returns 0 for anything else.
 */
#include "platform/gui/window/detail/x11_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace kit::detail {

KeyCode keyCodeOfKeysym(unsigned long keysym) {
    switch (keysym) {
    case XK_Escape:
        return keys::kEscape;
    case XK_Return:
    case XK_KP_Enter:
        return keys::kReturn;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return keys::kTab;
    case XK_BackSpace:
        return keys::kBackspace;
    case XK_Delete:
    case XK_KP_Delete:
        return keys::kDelete;
    case XK_Left:
    case XK_KP_Left:
        return keys::kLeft;
    case XK_Right:
    case XK_KP_Right:
        return keys::kRight;
    case XK_Up:
    case XK_KP_Up:
        return keys::kUp;
    case XK_Down:
    case XK_KP_Down:
        return keys::kDown;
    case XK_Home:
    case XK_KP_Home:
        return keys::kHome;
    case XK_End:
    case XK_KP_End:
        return keys::kEnd;
    case XK_Prior:
    case XK_KP_Prior:
        return keys::kPageUp;
    case XK_Next:
    case XK_KP_Next:
        return keys::kPageDown;
    case XK_Insert:
    case XK_KP_Insert:
        return keys::kInsert;
    default:
        break;
    }
    // Any other key is its character, or 0 when it has none; XK_A gives 'a'.
    const char32_t c = characterOfKeysym(keysym);
    // Letters by their lower case, as the unshifted key shows them.
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    return c;
}

char32_t characterOfKeysym(unsigned long keysym) {
    // Keysyms in these ranges equal their Latin-1 code points, so they pass through unchanged.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return char32_t(keysym);
    // Keypad digits count from XK_KP_0, so XK_KP_7 gives '7'.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return char32_t('0' + (keysym - XK_KP_0));
    if ((keysym & 0xff000000ul) == 0x01000000ul) // direct Unicode key symbols
        return char32_t(keysym & 0x00fffffful);
    return 0;
}

int modifiersOfState(unsigned int state) {
    // Lock and the Mod2, Mod3 and Mod5 masks are not checked, so they add no flag.
    int modifiers = 0;
    if (state & ShiftMask) modifiers |= kModifierShift;
    if (state & ControlMask) modifiers |= kModifierControl;
    if (state & Mod1Mask) modifiers |= kModifierAlt;
    if (state & Mod4Mask) modifiers |= kModifierMeta;
    return modifiers;
}

} // namespace kit::detail
