// What the on-screen keyboard plays: touches, held and latched keys, slides, and the note
// messages they send through the UI note queue. The keyboard module owns one and turns pointer
// positions into keys, velocities, Y values and bends. Main thread only.
#pragma once

#include "platform/gui/graphics/geometry.h"

#include <array>

namespace zorvalinth {

class UiNoteQueue;
struct ParameterState;

class KeyboardPlayer {
public:
    static constexpr int kTouchCount = 10;
    static constexpr int kKeyCount = 128;
    // Pitch offset limits of a sideways slide, semitones.
    static constexpr float kBendRange = 2.0f;
    static constexpr float kMpeBendRange = 12.0f;

    struct KeyTouch {
        int pointerId = -1; // -1: the slot is free
        int note = -1;      // -1: the touch no longer plays a key
        kit::Point start;
        float y = 0.5f; // last Y value sent
        float x = 0.0f; // last pitch offset sent, semitones
    };

    // `mpe` is the global MPE setting; null counts as off.
    KeyboardPlayer(UiNoteQueue& queue, const ParameterState* mpe);
    // Releases every key still held or latched: no note outlives the keyboard.
    ~KeyboardPlayer();
    KeyboardPlayer(const KeyboardPlayer&) = delete;
    KeyboardPlayer& operator=(const KeyboardPlayer&) = delete;

    [[nodiscard]] bool mpeOn() const noexcept;
    [[nodiscard]] float bendRange() const noexcept { return mpeOn() ? kMpeBendRange : kBendRange; }
    [[nodiscard]] bool latch() const noexcept { return latch_; }
    [[nodiscard]] bool held(int note) const noexcept;
    [[nodiscard]] const std::array<KeyTouch, kTouchCount>& touches() const noexcept {
        return touches_;
    }
    [[nodiscard]] const KeyTouch* touchOf(int pointerId) const noexcept;

    // Turning latch off releases every key. True when the picture changed.
    bool setLatch(bool on);
    // A press by `pointerId` on `note` at `at` with `velocity` (0.1..1). With latch on, a
    // latched key struck again is released; with latch off a key held by another touch plays
    // nothing, as does an eleventh touch. True when the picture changed.
    bool strike(int pointerId, int note, kit::Point at, float velocity);
    // The touch of `pointerId` slid: Y value 0..1, pitch offset in semitones (already limited to
    // bendRange). Sends what moved enough; true when the bend changed (the picture shows it).
    bool slide(int pointerId, float yValue, float bend);
    // The pointer left: the key stops unless latched; a bend is taken back without MPE. True
    // when the picture changed.
    bool release(int pointerId);
    // Every touch freed and every key held on screen released (note-off 0). True when a note
    // was released.
    bool releaseAllNotes();

private:
    KeyTouch* findTouch(int pointerId) noexcept;
    void resetBend(KeyTouch& touch);

    UiNoteQueue& queue_;
    const ParameterState* mpe_;
    bool latch_ = false;
    std::array<bool, kKeyCount> screenHeld_{};
    std::array<KeyTouch, kTouchCount> touches_{};
};

} // namespace zorvalinth
