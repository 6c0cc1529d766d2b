#include "editor/ComputerKeyboard.h"

#include <algorithm>
#include <string_view>

namespace zorvalinth {
namespace {

constexpr std::u32string_view kKeyMap = U"awsedftgyhujkolp;";
static_assert(kKeyMap.size() == ComputerKeyboard::kKeyCount);
constexpr int kCommandKeys =
    kit::kModifierControl | kit::kModifierAlt | kit::kModifierCommand | kit::kModifierMeta;

int mappedIndex(kit::KeyCode key) {
    const auto at = kKeyMap.find(key);
    return at == std::u32string_view::npos ? -1 : int(at);
}

bool isControlKey(kit::KeyCode key) {
    return key == U'z' || key == U'x' || key == U'c' || key == U'v';
}

} // namespace

bool ComputerKeyboard::keyPress(const kit::KeyEvent& event) {
    if ((event.modifiers & kCommandKeys) != 0) return false;
    if (const int i = mappedIndex(event.key); i >= 0) {
        if (event.isRepeat || held[std::size_t(i)] >= 0) return true;
        const auto note = short(baseNote + i);
        held[std::size_t(i)] = note;
        if (noteOn) noteOn(note, float(velocity) / 127.0f);
        return true;
    }
    switch (event.key) {
    case U'z':
        setOctave(-1);
        return true;
    case U'x':
        setOctave(1);
        return true;
    case U'c':
        setVelocity(-1);
        return true;
    case U'v':
        setVelocity(1);
        return true;
    default:
        return false;
    }
}

bool ComputerKeyboard::keyRelease(const kit::KeyEvent& event) {
    if (const int i = mappedIndex(event.key); i >= 0) {
        const short note = held[std::size_t(i)];
        if (note >= 0) {
            held[std::size_t(i)] = -1;
            if (noteOff) noteOff(note);
        }
        return true;
    }
    return isControlKey(event.key);
}

void ComputerKeyboard::setOctave(int direction) {
    const int b = baseNote + 12 * direction;
    if (b < 0 || b > 104) return;
    baseNote = short(b);
    if (showMessage) showMessage("Octave", noteName(b));
}

void ComputerKeyboard::setVelocity(int direction) {
    const int v = std::clamp(velocity + 20 * direction, 1, 127);
    if (v == velocity) return;
    velocity = v;
    if (showMessage) showMessage("Velocity", std::to_string(v));
}

void ComputerKeyboard::releaseAll() {
    for (short& note : held) {
        if (note < 0) continue;
        const short off = note;
        note = -1;
        if (noteOff) noteOff(off);
    }
}

bool ComputerKeyboard::anyHeld() const noexcept {
    return std::any_of(held.begin(), held.end(), [](short note) { return note >= 0; });
}

std::string ComputerKeyboard::noteName(int note) {
    static constexpr const char* kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                             "F#", "G",  "G#", "A",  "A#", "B"};
    return std::string(kNames[note % 12]) + std::to_string(note / 12 - 2);
}

} // namespace zorvalinth
