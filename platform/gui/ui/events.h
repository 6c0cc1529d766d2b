// Input events of the GUI kit and the mouse cursors frames can ask for.
#pragma once

#include "platform/gui/graphics/geometry.h"

namespace kit {

class Frame;

/// Mouse buttons: MouseEvent::button names one, MouseEvent::buttonState holds their bits.
enum MouseButton : int {
    kMouseButtonNone = 0,
    kMouseButtonLeft = 1,
    kMouseButtonMiddle = 2,
    kMouseButtonRight = 4,
    kMouseButtonTouch = 8, ///< the press came from a touch screen
};

/// Modifier keys held during an event (bits of MouseEvent::modifiers and KeyEvent::modifiers).
/// On this platform the secondary-click and command bits are never set; the Super key is Meta.
enum Modifier : int {
    kModifierShift = 0x01,
    kModifierControl = 0x02,
    kModifierSecondaryClick = 0x04,
    kModifierAlt = 0x08,
    kModifierCommand = 0x10,
    kModifierMeta = 0x20,
};

/// A mouse, wheel or touch event as a frame receives it.
struct MouseEvent {
    Point position;                ///< in the receiving frame (the target for listeners)
    Point windowPosition;          ///< in the window
    int button = kMouseButtonNone; ///< the button that went down or up
    int buttonState = 0;           ///< buttons held, as MouseButton bits
    int modifiers = 0;             ///< Modifier bits
    int clickCount = 0;            ///< presses in quick succession: 2 on a double click
    float wheelDeltaX = 0;         ///< wheel notches, positive to the left
    float wheelDeltaY = 0;         ///< wheel notches, positive upwards
    bool preciseWheel = false;     ///< deltas come from a touchpad rather than notches
    bool reversedWheel = false;    ///< the system reverses wheel direction ("natural" scrolling)
    int pointerId = 0;             ///< which pointer (always 0 for the mouse)
    Frame* target = nullptr;       ///< the frame the event was delivered to

    [[nodiscard]] bool isLeftButton() const { return button == kMouseButtonLeft; }
    [[nodiscard]] bool isRightButton() const { return button == kMouseButtonRight; }
    [[nodiscard]] bool isShiftDown() const { return (modifiers & kModifierShift) != 0; }
    [[nodiscard]] bool isControlDown() const { return (modifiers & kModifierControl) != 0; }
};

/// Key code: the Unicode value of the key's unshifted character ('a', ';', '1'), or one of the
/// values in keys:: for keys without a character.
using KeyCode = char32_t;

namespace keys {
inline constexpr KeyCode kUnknown = 0;
// Above the last Unicode value, so they never collide with a character.
inline constexpr KeyCode kEscape = 0x110001;
inline constexpr KeyCode kReturn = 0x110002;
inline constexpr KeyCode kTab = 0x110003;
inline constexpr KeyCode kBackspace = 0x110004;
inline constexpr KeyCode kDelete = 0x110005;
inline constexpr KeyCode kLeft = 0x110006;
inline constexpr KeyCode kRight = 0x110007;
inline constexpr KeyCode kUp = 0x110008;
inline constexpr KeyCode kDown = 0x110009;
inline constexpr KeyCode kHome = 0x11000a;
inline constexpr KeyCode kEnd = 0x11000b;
inline constexpr KeyCode kPageUp = 0x11000c;
inline constexpr KeyCode kPageDown = 0x11000d;
inline constexpr KeyCode kInsert = 0x11000e;
} // namespace keys

/// A key going down or up.
struct KeyEvent {
    KeyCode key = keys::kUnknown;
    int modifiers = 0;     ///< Modifier bits
    bool isRepeat = false; ///< auto-repeat of a held key

    [[nodiscard]] bool isShiftDown() const { return (modifiers & kModifierShift) != 0; }
    [[nodiscard]] bool isControlDown() const { return (modifiers & kModifierControl) != 0; }
    /// Control, Alt, Command or Meta held: a shortcut rather than typing.
    [[nodiscard]] bool hasShortcutModifier() const {
        return (modifiers & (kModifierControl | kModifierAlt | kModifierCommand | kModifierMeta)) !=
               0;
    }
};

/// Mouse cursor shapes.
enum class MouseCursor : int {
    Arrow = 1,
    IBeam = 2,    ///< text
    Grabbing = 3, ///< a closed hand, while dragging
    Pointing = 4, ///< a pointing hand, over something clickable
    Resize = 5,   ///< diagonal resize, over a resize grip
};

} // namespace kit
