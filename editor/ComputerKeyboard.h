// Notes played from the computer keyboard: two rows of letters laid out like a piano's keys.
#pragma once

#include "platform/gui/ui/events.h"

#include <array>
#include <functional>
#include <string>

namespace zorvalinth {

// "a w s e d f t g y h u j k o l p ;" play 17 semitones up from the base note; z and x move an
// octave down and up, c and v step the velocity. A note sounds from its key's press to its
// release and is released with the note it started, whatever the octave meanwhile. Main
// thread only.
struct ComputerKeyboard {
    static constexpr int kKeyCount = 17;

    std::function<void(short key, float velocity)> noteOn;
    std::function<void(short key)> noteOff;
    // A momentary message for the preset display ("Octave", "C3").
    std::function<void(const std::string& name, const std::string& value)> showMessage;

    short baseNote = 60;
    int velocity = 100; // 1..127
    std::array<short, kKeyCount> held = filled(-1);

    // Whether the key was used: a mapped or control key without Control, Alt, Command or Meta.
    bool keyPress(const kit::KeyEvent& event);
    bool keyRelease(const kit::KeyEvent& event);
    // An octave up (+1) or down (-1); nothing past notes 0 and 96.
    void setOctave(int direction);
    // Steps of 20 within 1..127.
    void setVelocity(int direction);
    // Every sounding note off (focus lost, editor closing).
    void releaseAll();
    [[nodiscard]] bool anyHeld() const noexcept;

    // "C3" for 60, "C-2" for 0.
    [[nodiscard]] static std::string noteName(int note);

private:
    static constexpr std::array<short, kKeyCount> filled(short v) {
        std::array<short, kKeyCount> a{};
        a.fill(v);
        return a;
    }
};

} // namespace zorvalinth
