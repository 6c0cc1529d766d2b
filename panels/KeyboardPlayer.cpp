/*
 * Implements the player's state: ten touch slots, one screen-held flag per key and a latch flag,
 * with note-on, note-off, Y and X messages pushed to the UI note queue. strike claims the first
 * free slot, slide updates it, and release frees it. With latch on, a key's held flag outlives its
 * touch until the key is struck again or latch goes off.
 */
#include "panels/KeyboardPlayer.h"

#include "core/ParameterState.h"
#include "core/UiNoteQueue.h"

#include <cmath>

namespace zorvalinth {

namespace {
// Smaller changes are not sent, which limits queue traffic on slow slides.
constexpr float kYStep = 1.0f / 256; // smallest Y change worth a message
constexpr float kXStep = 0.01f;      // smallest bend change worth a message, semitones

bool isKey(int note) {
    return note >= 0 && note < KeyboardPlayer::kKeyCount;
}
} // namespace

KeyboardPlayer::KeyboardPlayer(UiNoteQueue& queue, const ParameterState* mpe)
    : queue_(queue), mpe_(mpe) {}

KeyboardPlayer::~KeyboardPlayer() {
    releaseAllNotes();
}

bool KeyboardPlayer::mpeOn() const noexcept {
    // The parameter's plain value is rounded; any nonzero result means MPE is on.
    return mpe_ && std::lround(mpe_->plain()) != 0;
}

bool KeyboardPlayer::held(int note) const noexcept {
    return isKey(note) && screenHeld_[size_t(note)];
}

const KeyboardPlayer::KeyTouch* KeyboardPlayer::touchOf(int pointerId) const noexcept {
    for (const KeyTouch& t : touches_)
        if (t.pointerId == pointerId && pointerId != -1) return &t;
    return nullptr;
}

KeyboardPlayer::KeyTouch* KeyboardPlayer::findTouch(int pointerId) noexcept {
    return const_cast<KeyTouch*>(touchOf(pointerId));
}

void KeyboardPlayer::resetBend(KeyTouch& touch) {
    // With MPE on, a bend is left as it is; otherwise a bent note gets an X of 0 pushed before its
    // touch forgets it.
    if (mpeOn() || touch.note == -1 || touch.x == 0.0f) return;
    touch.x = 0.0f;
    queue_.pushX(uint16_t(touch.note), 0.0f);
}

bool KeyboardPlayer::setLatch(bool on) {
    if (on == latch_) return false;
    latch_ = on;
    if (!on) releaseAllNotes();
    return true;
}

bool KeyboardPlayer::strike(int pointerId, int note, kit::Point at, float velocity) {
    if (!isKey(note)) return false;
    // Any touch this pointer already owns is released first.
    bool changed = release(pointerId);
    if (screenHeld_[size_t(note)]) {
        // The key was already held on screen. With latch on, striking it again turns it off.
        // Touches on it stop playing (note -1) but keep their slot until their pointer goes up.
        if (!latch_) return changed; // another touch holds the key
        screenHeld_[size_t(note)] = false;
        queue_.pushNoteOff(uint16_t(note), true);
        for (KeyTouch& t : touches_) {
            if (t.note != note) continue;
            resetBend(t);
            t.note = -1;
            t.x = 0.0f;
        }
        return true;
    }
    for (KeyTouch& t : touches_) {
        if (t.pointerId != -1) continue;
        // New touches start with Y 0.5 and no bend, matching mouseDrag's starting Y.
        t = KeyTouch{pointerId, note, at, 0.5f, 0.0f};
        screenHeld_[size_t(note)] = true;
        queue_.pushNoteOn(uint16_t(note), velocity);
        return true;
    }
    return changed; // all ten touches in use
}

bool KeyboardPlayer::slide(int pointerId, float yValue, float bend) {
    KeyTouch* t = findTouch(pointerId);
    if (!t || t->note == -1) return false;
    // Y is sent when it moved enough but does not affect the return value; only a bend change is
    // redrawn.
    if (std::fabs(yValue - t->y) >= kYStep) {
        t->y = yValue;
        queue_.pushY(uint16_t(t->note), yValue);
    }
    if (std::fabs(bend - t->x) < kXStep) return false;
    t->x = bend;
    queue_.pushX(uint16_t(t->note), bend);
    return true;
}

bool KeyboardPlayer::release(int pointerId) {
    KeyTouch* t = findTouch(pointerId);
    if (!t) return false;
    const bool bent = t->x != 0.0f;
    // A bent touch counts as a change because its drawn marker disappears; the note-off's flag
    // also carries whether it was bent.
    bool changed = bent;
    if (!latch_ && isKey(t->note) && screenHeld_[size_t(t->note)]) {
        screenHeld_[size_t(t->note)] = false;
        queue_.pushNoteOff(uint16_t(t->note), bent);
        changed = true;
    }
    resetBend(*t);
    *t = KeyTouch{};
    return changed;
}

bool KeyboardPlayer::releaseAllNotes() {
    // Bends are reset while slots still know their notes; the slots are cleared only after the
    // loop below.
    for (KeyTouch& t : touches_)
        resetBend(t);
    bool released = false;
    for (int k = 0; k < kKeyCount; ++k) {
        if (!screenHeld_[size_t(k)]) continue;
        screenHeld_[size_t(k)] = false;
        queue_.pushNoteOff(uint16_t(k), false);
        released = true;
    }
    touches_.fill(KeyTouch{});
    return released;
}

} // namespace zorvalinth
