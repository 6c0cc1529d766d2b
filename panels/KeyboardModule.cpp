/*
 * Implements the on-screen keyboard module: a header strip with a latch label, a scroll track with
 * thumb and four buttons sits above a row of 128 keys. Pointer events become strikes, slides and
 * releases on the owned KeyboardPlayer. Keys light when held on screen, by MIDI or by the computer
 * keyboard. Geometry is recomputed from contentBounds() and scale() on every call, so only
 * keyWidth_, scroll_ and firstKey_ carry position: scroll_ in scaled units, firstKey_ in keys. The
 * first draw with usable geometry sets the starting scroll. After that, mouseDrag and mouseUp
 * route each pointer id either to the strip drag or to that pointer's touch in the player.
 */
#include "panels/KeyboardModule.h"

#include "controls/EditorFonts.h"
#include "core/MidiActivity.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zorvalinth {

namespace {

constexpr std::uint32_t kLit = 0xff00d9d9;
constexpr std::uint32_t kKeyLabel = 0xffe2e2e4;
constexpr std::uint32_t kDark = 0xff1e1f24;
constexpr std::uint32_t kBlackKey = 0xff2c2d31;
constexpr std::uint32_t kWhiteKey = 0xff7a7b7d;
constexpr std::uint32_t kStripBack = 0x11ffffff;
constexpr std::uint32_t kThumb = 0x33ffffff;
constexpr std::uint32_t kThumbActive = 0x55ffffff;
constexpr std::uint32_t kGrip = 0xff6f7072;
constexpr std::uint32_t kButton = 0xff8c8c8c;
constexpr std::uint32_t kButtonPressed = 0xffe8e8e8;
// Scaled by scale() at each use; pullTowardsZero then subtracts it, so motion grows from zero at
// the edge of the zone instead of jumping by its width.
constexpr float kDeadZone = 4;     // units before a slide or a strip drag counts
// zoomSteps raises this to the number of presses, so two presses multiply the key width by about
// 1.30.
constexpr float kZoomStep = 1.14f; // key-size change of one button press

// Pitch classes 1, 3, 6, 8 and 10 of a C-based octave are the black keys; callers pass 0..127, so
// the remainder is never negative.
bool isBlack(int note) {
    switch (note % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

// Rectangle test with all four edges inside.
bool containsClosed(const kit::Bounds& r, kit::Point p) {
    // A press exactly on the right or bottom edge still counts as a key, and pressKey clamps the
    // note it computes there to 127.
    return p.x >= r.x && p.y >= r.y && p.x <= r.right() && p.y <= r.bottom();
}

// Shrinks the magnitude by `by` and keeps the sign, giving 0 inside the zone: v = -10, by = 4
// gives -6; v = 3 gives 0.
float pullTowardsZero(float v, float by) {
    return std::abs(v) <= by ? 0.0f : v - std::copysign(by, v);
}

// Help texts returned by helpAt for the latch, the buttons, the strip and the keys.
const HelpEntry kLatchHelp{"Latch",
                           "Holds notes after you let go of them, so you can build a chord and "
                           "take your hands away to work on the patch. Press a held key again to "
                           "release it, or turn this off to release them all."};
const HelpEntry kOctaveHelp{"Octave", "Moves the keyboard an octave at a time."};
const HelpEntry kKeySizeHelp{"Key Size", "Makes the keys bigger or smaller, one size at a time."};
const HelpEntry kStripHelp{"Keyboard Strip", "Drag sideways to scroll around the keyboard, or up "
                                             "and down to make the keys bigger or smaller."};
const HelpEntry kKeysHelp{"Keys", "Where you strike a key sets the velocity: full at the top, "
                                  "falling away toward the bottom. Once a note is down, sliding "
                                  "up and down sends controller 74, and sliding sideways bends "
                                  "its pitch."};

} // namespace

// The player gets the MPE parameter through rig.find; KeyboardPlayer treats a null result as MPE
// off.
KeyboardModule::KeyboardModule(ParameterRig& rig, UiNoteQueue& noteQueue)
    : ModModule(Keyboard, 0, dsp::ModSource{0}, kOpenWidth),
      player_(noteQueue, rig.find(param::kMpe)) {}

KeyboardModule::~KeyboardModule() = default; // the player releases its notes

// ---- geometry ----

kit::Bounds KeyboardModule::keyArea() const {
    const kit::Bounds body = contentBounds();
    // An empty key area makes mouseDown pass presses to the base class and makes draw skip the
    // keys.
    if (body.isEmpty()) return {};
    const float s = scale();
    return {body.x + 8 * s, body.y + 8 * s, body.width - 16 * s, body.height - 16 * s};
}

kit::Bounds KeyboardModule::headerStrip() const {
    const kit::Bounds body = contentBounds();
    if (isFullyCollapsed()) return {};
    const float s = scale();
    // Starts 26 scaled units in, right of the square that headerBounds returns when the module is
    // open. It ends 8 units short of the content's right edge, and its width is floored at 0.
    return {26 * s, 3 * s, std::max(body.x + body.width - 8 * s - 26 * s, 0.0f), 14 * s};
}

kit::Bounds KeyboardModule::latchBounds() const {
    const kit::Bounds t = headerStrip();
    return {t.x, t.y, 42 * scale(), t.height};
}

kit::Bounds KeyboardModule::buttonBounds(int button) const {
    const kit::Bounds t = headerStrip();
    const float s = scale();
    // The four 15-unit buttons fill the last 60 units of the strip in Button order: OctaveDown at
    // right - 60, Bigger at right - 15.
    return {t.right() - 60 * s + 15 * s * float(button), t.y, 15 * s, t.height};
}

kit::Bounds KeyboardModule::scrollTrack() const {
    const kit::Bounds t = headerStrip();
    const float s = scale();
    // Begins 4 units past the 42-unit latch and stops 64 units before the strip's right end, clear
    // of the buttons.
    return {t.x + 46 * s, t.y, std::max(t.width - 110 * s, 0.0f), t.height};
}

kit::Bounds KeyboardModule::scrollThumb() const {
    const kit::Bounds track = scrollTrack();
    const kit::Bounds k = keyArea();
    const float P = keyPitch();
    if (track.width <= 0 || k.width <= 0 || P <= 0) return {};
    const float s = scale();
    const float total = 128 * P;
    // Thumb width is the track width times the visible share of all 128 keys, at least 20 units.
    // Example: key area 800, P 40, track 300 gives 300 * 800 / 5120 ≈ 47.
    const float w = std::max(track.width * std::min(k.width / total, 1.0f), 20 * s);
    const float m = maxScroll();
    // Maps scroll_ from 0..maxScroll onto the part of the track the thumb can travel; with nothing
    // to scroll the thumb sits at the left.
    const float x = m > 0 ? track.x + scroll_ / m * (track.width - w) : track.x;
    return {x, track.y + 1.5f * s, w, 14 * s - 3 * s};
}

float KeyboardModule::keyPitch() const noexcept {
    // keyWidth_ is in unscaled units and keyPitch is in scaled ones; the scroll and all hit tests
    // use the scaled value.
    return keyWidth_ * scale();
}

float KeyboardModule::maxScroll() const {
    // The full row's width minus the visible width, or 0 when every key already fits.
    return std::max(128 * keyPitch() - keyArea().width, 0.0f);
}

bool KeyboardModule::keyLit(int note) const {
    if (note < 0 || note >= KeyboardPlayer::kKeyCount) return false;
    return player_.held(note) || midiHeld_[size_t(note)] || computerHeld_[size_t(note)];
}

// ---- scroll and zoom ----

void KeyboardModule::setScroll(float v) {
    // Clamping first means a repeated octave press at either end changes nothing and skips the
    // redraw.
    v = std::clamp(v, 0.0f, maxScroll());
    if (v == scroll_) return;
    scroll_ = v;
    rememberFirstKey();
    redraw();
}

void KeyboardModule::rememberFirstKey() {
    const float P = keyPitch();
    // firstKey_ keeps the fraction: a scroll of 100 with P = 40 gives 2.5 keys.
    if (P > 0) firstKey_ = scroll_ / P;
}

// The scroll is in scaled units: a new scale or width keeps the first key the user chose in
// view, as far as the ends allow.
void KeyboardModule::resized() {
    ModModule::resized();
    // Before the first draw has set the scroll there is nothing to restore, so scroll_ is left
    // alone.
    if (scrolledOnce_ && keyPitch() > 0)
        scroll_ = std::clamp(firstKey_ * keyPitch(), 0.0f, maxScroll());
}

void KeyboardModule::setKeySize(float size, float anchorNote, float anchorX) {
    size = std::clamp(size, kMinKeyWidth, kMaxKeyWidth);
    if (size == keyWidth_) return;
    keyWidth_ = size;
    // Keeps `anchorNote` (in keys) under `anchorX`. Example: anchor 60, new P 50, anchorX 400
    // units right of the key area gives a scroll of 60 * 50 - 400 = 2600, then clamped.
    scroll_ = std::clamp(keyPitch() * anchorNote - (anchorX - keyArea().x), 0.0f, maxScroll());
    rememberFirstKey();
    redraw();
}

void KeyboardModule::zoomSteps(int n) {
    const kit::Bounds k = keyArea();
    const float P = keyPitch();
    if (P <= 0) return;
    // Zooms around the key now at the centre of the key area, so that key stays centred.
    const float c = k.x + k.width / 2;
    setKeySize(keyWidth_ * std::pow(kZoomStep, float(n)), (c - k.x + scroll_) / P, c);
}

void KeyboardModule::fitToWidth(float availableWidth) {
    if (availableWidth > 0) setOpenWidth(availableWidth);
}

kit::Bounds KeyboardModule::headerBounds() const {
    // When open, the module's header is only this 26 x 20 corner; the strip to its right belongs
    // to the keyboard.
    if (isCollapsed()) return ModModule::headerBounds();
    const float s = scale();
    return {0, 0, 26 * s, 20 * s};
}

// ---- notes ----

void KeyboardModule::syncHeldKeys(const MidiActivity& activity) {
    bool changed = false;
    for (int k = 0; k < KeyboardPlayer::kKeyCount; ++k) {
        // A nonzero per-key channel value means some MIDI channel holds the key; the relaxed load
        // reads a value written elsewhere without ordering.
        const bool held = activity.heldKeyChannels[k].load(std::memory_order_relaxed) != 0;
        changed |= midiHeld_[size_t(k)] != held;
        midiHeld_[size_t(k)] = held;
    }
    // One redraw per tick at most, and only when some key changed.
    repaintIf(changed);
}

void KeyboardModule::setKeyHeld(int note, bool held) {
    // Out-of-range notes are ignored rather than indexing past the 128 flags.
    if (note < 0 || note >= KeyboardPlayer::kKeyCount) return;
    const bool changed = computerHeld_[size_t(note)] != held;
    computerHeld_[size_t(note)] = held;
    repaintIf(changed);
}

void KeyboardModule::releaseAllNotes() {
    repaintIf(player_.releaseAllNotes());
}

// ---- mouse ----

void KeyboardModule::mouseDown(const kit::MouseEvent& event) {
    // A press from a pointer id that still owns a touch first releases it, so a down without a
    // matching up cannot leave that touch's note sounding.
    repaintIf(player_.release(event.pointerId));
    // The strip is tested before the keys. Presses outside both, or with no usable geometry, go to
    // the base class.
    if (headerStrip().contains(event.position)) {
        pressStrip(event);
        return;
    }
    const kit::Bounds k = keyArea();
    if (k.isEmpty() || keyPitch() <= 0 || !containsClosed(k, event.position)) {
        ModModule::mouseDown(event);
        return;
    }
    pressKey(event);
}

void KeyboardModule::pressStrip(const kit::MouseEvent& event) {
    const kit::Point p = event.position;
    if (latchBounds().contains(p)) {
        // Turning latch off also releases every held key inside setLatch.
        player_.setLatch(!player_.latch());
        redraw();
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (!buttonBounds(i).contains(p)) continue;
        // The pointer is remembered so that its mouseUp clears the pressed highlight.
        pressedButton_ = i;
        pressedButtonPointer_ = event.pointerId;
        const float P = keyPitch();
        // An octave is 12 key pitches of scroll; setScroll clamps at the ends.
        if (i == OctaveDown) setScroll(scroll_ - 12 * P);
        if (i == OctaveUp) setScroll(scroll_ + 12 * P);
        if (i == Smaller) zoomSteps(-1);
        if (i == Bigger) zoomSteps(1);
        redraw();
        return;
    }
    const kit::Bounds track = scrollTrack();
    const float P = keyPitch();
    // A second pointer cannot start a strip drag while one is running.
    if (stripPointer_ != -1 || track.width <= 0 || P <= 0) return;
    const kit::Bounds thumb = scrollThumb();
    // A click off the thumb jumps so the thumb's centre lands on the click. Example: track at 0
    // and 300 wide, thumb 50, maxScroll 4000, click at 150 gives 4000 * 125 / 250 = 2000. The
    // width test keeps the divisor above zero.
    if ((p.x < thumb.x || p.x > thumb.right()) && track.width > thumb.width)
        setScroll(maxScroll() * (p.x - track.x - thumb.width / 2) / (track.width - thumb.width));
    stripPointer_ = event.pointerId;
    stripStart_ = p;
    stripKeyWidth_ = keyWidth_;
    // The key position under the press, in keys, which dragStrip keeps under the press x while
    // resizing.
    anchorNote_ = (p.x - keyArea().x + scroll_) / P;
    redraw();
}

void KeyboardModule::pressKey(const kit::MouseEvent& event) {
    const kit::Bounds k = keyArea();
    const kit::Point p = event.position;
    // Key index is the pointer's distance into the scrolled row divided by the key pitch.
    const int note = std::clamp(int((p.x - k.x + scroll_) / keyPitch()), 0, 127);
    // Velocity is 1 at the top edge and falls linearly toward the bottom, floored at 0.1: a press
    // three quarters down gives 0.25.
    const float velocity = k.height > 0 ? std::clamp(1 - (p.y - k.y) / k.height, 0.1f, 1.0f) : 1.0f;
    repaintIf(player_.strike(event.pointerId, note, p, velocity));
}

void KeyboardModule::mouseDrag(const kit::MouseEvent& event) {
    if (event.pointerId == stripPointer_) {
        dragStrip(event.position);
        return;
    }
    const KeyboardPlayer::KeyTouch* touch = player_.touchOf(event.pointerId);
    // Pointers without a touch, and touches whose key a latched strike released (note -1), send
    // nothing.
    if (!touch || touch->note == -1) return;
    const kit::Bounds k = keyArea();
    const float s = scale();
    const float P = keyPitch();
    const kit::Point p = event.position;
    const float y =
        k.height > 0 ? std::clamp((touch->start.y - p.y) / k.height + 0.5f, 0.0f, 1.0f) : touch->y;
    float bend = touch->x;
    if (P > 0) {
        const float range = player_.bendRange();
        const float dx = p.x - touch->start.x;
        // One key pitch of sideways travel beyond the dead zone is one semitone, clamped to the
        // player's bend range; inside the zone the bend is 0.
        bend = std::abs(dx) > kDeadZone * s
                   ? std::clamp(pullTowardsZero(dx, kDeadZone * s) / P, -range, range)
                   : 0.0f;
    }
    repaintIf(player_.slide(event.pointerId, y, bend));
}

// Up and down resizes the keys around the pressed key position, sideways scrolls like the thumb.
void KeyboardModule::dragStrip(kit::Point p) {
    const float s = scale();
    const float dx = p.x - stripStart_.x;
    const float dy = stripStart_.y - p.y;
    // Nothing happens until the pointer leaves the dead zone on either axis.
    if (std::abs(dx) < kDeadZone * s && std::abs(dy) < kDeadZone * s) return;
    if (scrollTrack().width <= 0 || keyArea().width <= 0) return;
    const float dxPulled = pullTowardsZero(dx, kDeadZone * s);
    const float dyPulled = pullTowardsZero(dy, kDeadZone * s);
    // Each scaled unit dragged up beyond the dead zone adds 2% to the width the keys had at the
    // press, so 25 units up gives 1.5 times. The size is anchored at the press point.
    setKeySize(stripKeyWidth_ * (1 + 0.02f * dyPulled / s), anchorNote_, stripStart_.x);
    // The scroll is then rebuilt from the anchor plus the sideways offset. maxScroll / travel per
    // unit makes the row follow the thumb, and the floor of 1 keeps the divisor positive.
    const float travel = std::max(scrollTrack().width - scrollThumb().width, 1.0f);
    setScroll(keyPitch() * anchorNote_ - (stripStart_.x - keyArea().x) +
              maxScroll() / travel * dxPulled);
}

void KeyboardModule::mouseUp(const kit::MouseEvent& event) {
    if (event.pointerId == pressedButtonPointer_) {
        // Clears only the button highlight; the same pointer may still be checked as the strip
        // pointer below.
        pressedButton_ = pressedButtonPointer_ = -1;
        redraw();
    }
    if (event.pointerId == stripPointer_) {
        stripPointer_ = -1;
        redraw();
        // A strip drag never owns a touch, so the player is not asked to release it.
        return;
    }
    repaintIf(player_.release(event.pointerId));
}

void KeyboardModule::mouseExit(const kit::MouseEvent&) {
    // The highlight goes, but pressedButtonPointer_ stays, so the later mouseUp still matches.
    pressedButton_ = -1;
}

// ---- help ----

HelpEntry KeyboardModule::helpAt(kit::Point point) const {
    if (isFullyCollapsed()) return ModModule::helpAt(point);
    // The latch and buttons lie inside the strip, so they are tested before the strip as a whole.
    if (latchBounds().contains(point)) return kLatchHelp;
    if (buttonBounds(OctaveDown).contains(point) || buttonBounds(OctaveUp).contains(point))
        return kOctaveHelp;
    if (buttonBounds(Smaller).contains(point) || buttonBounds(Bigger).contains(point))
        return kKeySizeHelp;
    if (headerStrip().contains(point)) return kStripHelp;
    if (keyArea().contains(point)) return kKeysHelp;
    return ModModule::helpAt(point);
}

// ---- drawing ----

void KeyboardModule::draw(kit::Canvas& canvas) {
    ModModule::draw(canvas);
    const kit::Bounds k = keyArea();
    if (isFullyCollapsed() || k.width <= 0 || k.height <= 0 || keyPitch() <= 0) return;
    // The starting scroll waits for the first draw with usable geometry, because keyPitch and
    // maxScroll depend on layout. Example: key width 40 at scale 1 puts key 48 at the left with a
    // scroll of 1920.
    if (!scrolledOnce_) {
        scroll_ = std::clamp(kFirstShownKey * keyPitch(), 0.0f, maxScroll());
        firstKey_ = float(kFirstShownKey);
        scrolledOnce_ = true;
    }
    drawStrip(canvas);
    drawKeys(canvas);
}

void KeyboardModule::drawStrip(kit::Canvas& canvas) const {
    const float s = scale();
    const kit::Bounds t = headerStrip();
    canvas.setColor(kit::Color(kStripBack));
    // A radius of 7 units is half the strip's 14-unit height, so the ends are round.
    canvas.fillRoundedRect(t.x, t.y, t.width, t.height, 7 * s);
    const kit::Bounds latch = latchBounds();
    canvas.setColor(kit::Color(player_.latch() ? kLit : kKeyLabel));
    canvas.text("LATCH", makeFont(ovclap::FontWeight::Regular, 8 * s, dpiScale()),
                kit::Justification::Center, latch.x, latch.y, latch.width, latch.height);

    const kit::Bounds thumb = scrollThumb();
    if (thumb.width > 0) {
        canvas.setColor(kit::Color(stripPointer_ != -1 ? kThumbActive : kThumb));
        canvas.fillRoundedRect(thumb.x, thumb.y, thumb.width, thumb.height, thumb.height / 2);
        canvas.setColor(kit::Color(kGrip));
        const float cx = thumb.x + thumb.width / 2;
        // Two grip lines, 2.4 units either side of the thumb's centre.
        for (float gx : {cx - 2.4f * s, cx + 2.4f * s})
            canvas.fillRect(gx - 0.5f * s, thumb.y + 3.6f * s, 1 * s, thumb.height - 7.2f * s);
    }

    for (int i = 0; i < 4; ++i) {
        const kit::Bounds b = buttonBounds(i);
        const float cx = b.x + b.width / 2, cy = b.y + b.height / 2;
        auto at = [&](float dx, float dy) { return kit::Point{cx + dx * s, cy + dy * s}; };
        canvas.setColor(kit::Color(i == pressedButton_ ? kButtonPressed : kButton));
        // Octave buttons point left and right; the size buttons point down for smaller and up for
        // bigger.
        if (i == OctaveDown) canvas.triangle(at(2, -4), at(2, 4), at(-2, 0));
        if (i == OctaveUp) canvas.triangle(at(-2, -4), at(-2, 4), at(2, 0));
        if (i == Smaller) canvas.triangle(at(-4, -2), at(4, -2), at(0, 2));
        if (i == Bigger) canvas.triangle(at(-4, 2), at(4, 2), at(0, -2));
    }
}

void KeyboardModule::drawKeys(kit::Canvas& canvas) const {
    const float s = scale();
    const kit::Bounds k = keyArea();
    const float P = keyPitch();
    // The epsilon keeps a key whose right edge rounds onto the left edge from being drawn.
    const int first = std::max(int(scroll_ / P + 1e-4f), 0);
    const int last = std::min(int((scroll_ + k.width) / P), 127);
    const kit::Font labelFont = makeFont(ovclap::FontWeight::Regular, 9 * s, dpiScale());
    for (int n = first; n <= last; ++n) {
        const bool held = keyLit(n);
        // Each key is inset 1.5 units on every side, leaving a 3-unit gap between neighbours.
        const float bx = k.x + float(n) * P - scroll_ + 1.5f * s;
        const float by = k.y + 1.5f * s;
        const float bw = P - 3 * s, bh = k.height - 3 * s;
        if (bw <= 0 || bh <= 0) continue;
        canvas.setColor(kit::Color(isBlack(n) ? kBlackKey : kWhiteKey));
        canvas.fillRoundedRect(bx, by, bw, bh, bw / 2);
        const float lineTop = by + bw / 2, lineBottom = by + bh - bw / 2;
        // The centre line runs between the rounded caps, so it is drawn only when a key is taller
        // than it is wide.
        if (bh > bw) {
            canvas.setColor(kit::Color(held ? kLit : kDark));
            canvas.fillRect(bx + bw / 2 - 0.6f * s, lineTop, 1.2f * s, lineBottom - lineTop);
        }
        if (held) {
            canvas.setColor(kit::Color(kLit));
            canvas.roundedRectBorder(bx, by, bw, bh, bw / 2, 1.2f * s);
        }
        if (n % 12 == 0 && keyWidth_ >= 22) {
            const float d = 22 * s;
            const float cx = bx + bw / 2;
            canvas.setColor(kit::Color(held ? kLit : kDark));
            canvas.circle(cx - d / 2, lineBottom - d / 2, d);
            canvas.setColor(kit::Color(held ? kDark : kKeyLabel));
            char name[16]; // "C" and any int
            // Octave numbering is n / 12 - 1, so note 60 is labelled C4 and note 0 C-1.
            std::snprintf(name, sizeof name, "C%d", n / 12 - 1);
            canvas.text(name, labelFont, kit::Justification::Center, cx - d / 2, lineBottom - d / 2,
                        d, d);
        }
    }
    canvas.setColor(kit::Color(kLit));
    const float mid = k.y + k.height / 2;
    for (const KeyboardPlayer::KeyTouch& t : player_.touches()) {
        // Touches that play no key or are unbent draw no marker.
        if (t.note == -1 || t.x == 0) continue;
        const float c = k.x + (float(t.note) + 0.5f) * P - scroll_;
        // The bend marker runs from the key's centre by x key pitches, the inverse of mouseDrag's
        // semitone mapping, and ends in a dot.
        const float b = c + t.x * P;
        canvas.fillRect(std::min(c, b), mid - 0.8f * s, std::abs(b - c), 1.6f * s);
        canvas.circle(b - 2.5f * s, mid - 2.5f * s, 5 * s);
    }
}

} // namespace zorvalinth
