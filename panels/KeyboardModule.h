// The on-screen keyboard at the front of the modulation strip: all 128 keys in a scrolling,
// zoomable row, played by mouse or up to ten touches, with latch, octave and key-size controls
// in its header, and the keys held by MIDI and the computer keyboard lit.
#pragma once

#include "panels/KeyboardPlayer.h"
#include "panels/ModModule.h"

#include <array>

namespace zorvalinth {

class ParameterRig;
class UiNoteQueue;
struct MidiActivity;

// Notes leave through the UI note queue only. Where a key is struck sets the velocity; sliding a
// touch up and down sends Y, sideways bends the note. Held and latched notes are released when
// the module is destroyed (the editor closing). Nothing is saved: latch, key size and scroll
// start afresh. Main thread only.
class KeyboardModule : public ModModule {
public:
    static constexpr float kOpenWidth = 1052;
    static constexpr float kMinKeyWidth = 30;
    static constexpr float kMaxKeyWidth = 84;
    static constexpr float kStartKeyWidth = 40;
    static constexpr int kFirstShownKey = 48;
    enum Button { OctaveDown = 0, OctaveUp = 1, Smaller = 2, Bigger = 3 };

    KeyboardModule(ParameterRig& rig, UiNoteQueue& noteQueue);
    ~KeyboardModule() override;

    // Per editor tick: lights the keys held by host and MIDI notes.
    void syncHeldKeys(const MidiActivity& activity);
    // A key held or let go on the computer keyboard; nothing outside 0..127.
    void setKeyHeld(int note, bool held);
    // Frees every touch and stops every key held or latched on screen.
    void releaseAllNotes();

    // ---- geometry, in module coordinates ----
    [[nodiscard]] kit::Bounds keyArea() const;     // K
    [[nodiscard]] kit::Bounds headerStrip() const; // T
    [[nodiscard]] kit::Bounds latchBounds() const;
    [[nodiscard]] kit::Bounds buttonBounds(int button) const;
    [[nodiscard]] kit::Bounds scrollTrack() const;
    [[nodiscard]] kit::Bounds scrollThumb() const;
    [[nodiscard]] float keyPitch() const noexcept; // P: one key's width in frame coordinates
    [[nodiscard]] float maxScroll() const;
    [[nodiscard]] float scrollOffset() const noexcept { return scroll_; }
    [[nodiscard]] float keyWidth() const noexcept { return keyWidth_; }
    [[nodiscard]] bool latch() const noexcept { return player_.latch(); }
    [[nodiscard]] const KeyboardPlayer& player() const noexcept { return player_; }
    [[nodiscard]] bool keyLit(int note) const;

    void setScroll(float v);
    void setKeySize(float size, float anchorNote, float anchorX);
    void zoomSteps(int n);

    void resized() override;
    void fitToWidth(float availableWidth) override;
    [[nodiscard]] kit::Bounds headerBounds() const override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

    void draw(kit::Canvas& canvas) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;

private:
    // Takes the key now at the left edge as the one to keep in view across sizes.
    void rememberFirstKey();
    void pressStrip(const kit::MouseEvent& event);
    void pressKey(const kit::MouseEvent& event);
    void dragStrip(kit::Point p);
    void drawStrip(kit::Canvas& canvas) const;
    void drawKeys(kit::Canvas& canvas) const;
    void repaintIf(bool changed) {
        if (changed) redraw();
    }

    KeyboardPlayer player_;
    float keyWidth_ = kStartKeyWidth;
    float scroll_ = 0;
    float firstKey_ = kFirstShownKey; // key position (in keys) wanted at the left edge
    bool scrolledOnce_ = false;
    int stripPointer_ = -1;
    kit::Point stripStart_;
    float stripKeyWidth_ = 0;
    float anchorNote_ = 0;
    int pressedButton_ = -1;
    int pressedButtonPointer_ = -1;
    std::array<bool, KeyboardPlayer::kKeyCount> midiHeld_{};
    std::array<bool, KeyboardPlayer::kKeyCount> computerHeld_{};
};

} // namespace zorvalinth
