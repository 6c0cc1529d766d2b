// How the perform surface looks: pad corners, ripples, nodes, info cards and the transport bar.
#include "panels/PerformSurface.h"

#include "controls/EditorFonts.h"
#include "core/GestureLoop.h"
#include "core/ParameterRig.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace zorvalinth {
namespace {

using ovclap::FontWeight;
// Colours below are packed ARGB words, the form kit::Color and alpha() take; alpha() then replaces
// their opacity.
constexpr float kPi = std::numbers::pi_v<float>;

constexpr uint32_t kSurfaceAmber = 0xFFFFC44D;
constexpr uint32_t kGrey = 0xFF8C8C8C;
constexpr uint32_t kBright = 0xFFDCDCDC;
constexpr uint32_t kRed = 0xFFC24444;
constexpr uint32_t kOrange = 0xFFFF8A2A;
constexpr uint32_t kControl = 0xFF141414;
constexpr uint32_t kControlPressed = 0xFF232323;
constexpr uint32_t kOutline = 0xFF333333;
constexpr uint32_t kButtonOutline = 0xFF5A5A5A;
// Indexed by axis 0..3, the same order as coordinates_ and the loop's target ids.
constexpr std::array<const char*, 4> kAxisLabels{"1X", "1Y", "2X", "2Y"};

// Replaces the colour's opacity with a, so one constant serves every faded variant.
kit::Color alpha(uint32_t argb, float a) {
    return kit::Color(argb).withAlpha(a);
}

// Maps a sine of rate·t into 0..1; at rate 10 one cycle lasts 2π/10 ≈ 0.63 units of t.
float sine01(double t, double rate) {
    return float(0.5 + 0.5 * std::sin(rate * t));
}

// The length of the loop as the bar shows it.
std::string barsText(int bars) {
    // One measure gives "1 BAR", any other count the plural, e.g. 4 gives "4 BARS".
    return std::to_string(bars) + (bars == 1 ? " BAR" : " BARS");
}

// Percent of a coordinate, halves away from zero.
std::string percentText(float coordinate) {
    // The coordinate is scaled to 0..100 before rounding, e.g. 0.125 gives 12.5, rounded up to
    // "13%".
    return std::to_string(std::lround(coordinate * 100.0f)) + "%";
}

} // namespace

// Draws an L-shaped bracket at each corner of the pad, which begins 12 units in and 52 units down
// and spans padWidth() by padHeight().
void PerformSurface::drawPadCorners(kit::Canvas& canvas) const {
    const float x0 = units(12), y0 = units(52), w = padWidth(), h = padHeight();
    const float len = units(18), thick = units(1.2f);
    canvas.setColor(alpha(kSurfaceAmber, 0.3f));
    for (const bool right : {false, true})
        for (const bool bottom : {false, true}) {
            // On the right or bottom edge each bar starts len or thick back from the corner, so
            // every bracket points into the pad rather than out of it.
            const float x = right ? x0 + w : x0, y = bottom ? y0 + h : y0;
            canvas.fillRect(right ? x - len : x, bottom ? y - thick : y, len, thick);
            canvas.fillRect(right ? x - thick : x, bottom ? y - len : y, thick, len);
        }
}

// Not const: it stamps start times and retires ripples that have finished, so drawing is what
// advances the ripple slots.
void PerformSurface::drawRipples(kit::Canvas& canvas) {
    for (Ripple& ripple : ripples_) {
        if (!ripple.active) continue;
        // A ripple flagged startPending takes the frame time of its first draw as its start, so
        // its animation counts from when it first appears.
        if (std::exchange(ripple.startPending, false)) ripple.start = now_;
        // Each ripple lives 0.6 units of now_, and f runs from 0 to 1 over that span.
        const float f = float((now_ - ripple.start) / 0.6);
        if (f >= 1.0f) {
            ripple.active = false;
            continue;
        }
        // The radius eases out from 34 to 96 units; at f = 0.5 it is 34 + 62·0.75 = 80.5 units.
        const float radius = units(34 + 62 * (1 - (1 - f) * (1 - f)));
        // Opacity falls linearly from 0.6 at the start to 0 at the end.
        canvas.setColor(alpha(kSurfaceAmber, std::clamp(0.6f * (1 - f), 0.0f, 1.0f)));
        canvas.ring(ripple.x - radius, ripple.y - radius, 2 * radius, units(1.4f));
    }
}

// Draws one node as rotating rings around its centre, amber while engaged and grey otherwise.
void PerformSurface::drawNode(kit::Canvas& canvas, int node) const {
    const kit::Point c = nodeCentre(node);
    const bool engaged = nodeEngaged(node);
    const uint32_t colour = engaged ? kSurfaceAmber : kGrey;
    // d flips the spin direction, so node 1 turns opposite to node 0.
    const float d = node == 0 ? 1.0f : -1.0f;
    const float t = float(now_);
    const float q =
        1.0f - std::clamp(float((now_ - nodes_[size_t(node)].pressTime) / 0.22), 0.0f, 1.0f);
    // m scales the rings: q = 1 gives 1.9, q = 0 gives 1.0, so a freshly pressed node jumps to
    // nearly twice its size and shrinks back along a cubic curve.
    const float m = 1.9f - 0.9f * (1.0f - q * q * q);
    const auto disc = [&](float radius) { canvas.circle(c.x - radius, c.y - radius, 2 * radius); };
    const auto arc = [&](float radius, float thickness, float centre, float half) {
        canvas.arc(c.x - radius, c.y - radius, 2 * radius, thickness, centre, half);
    };
    const auto spoke = [&](float angle, float from, float to, float thickness) {
        const float dx = std::cos(angle), dy = std::sin(angle);
        canvas.line({c.x + dx * from, c.y + dy * from}, {c.x + dx * to, c.y + dy * to}, thickness,
                    kit::LineCap::Flat);
    };

    // A translucent dark disc behind the rings, growing with the press scale.
    canvas.setColor(kit::Color(0x80000000));
    disc(units(62 * m));

    // The additive glow has a fixed radius of 64 units and ignores m; the blend mode is reset to
    // Alpha straight after it.
    const float glow = units(64);
    canvas.setBlendMode(kit::BlendMode::Add);
    canvas.setColor(alpha(colour, engaged ? 0.16f : 0.07f));
    canvas.fadeCircle(c.x - glow, c.y - glow, 2 * glow, 0.9f * glow);
    canvas.setBlendMode(kit::BlendMode::Alpha);

    // Only an engaged node breathes: the main ring swells by up to ±3.5% at 5 radians per unit of
    // time.
    const float breathe = engaged ? 1.0f + 0.035f * std::sin(5 * t) : 1.0f;
    const float ring = units(34 * m * breathe);
    canvas.setColor(alpha(colour, 0.95f));
    canvas.ring(c.x - ring, c.y - ring, 2 * ring, units(1.6f));

    canvas.setColor(alpha(colour, 0.8f));
    // Two arcs on opposite sides (0 and π apart), each spanning ±0.55 rad, turning at 1.5 rad per
    // unit of time.
    for (const float offset : {0.0f, kPi})
        arc(units(42 * m), units(2.2f), 1.5f * d * t + offset, 0.55f);

    canvas.setColor(alpha(colour, 0.55f));
    // Three shorter arcs 120° apart, turning faster and against the outer pair.
    for (int k = 0; k < 3; ++k)
        arc(units(24 * m), units(1.4f), float(k) * 2 * kPi / 3 - 2.3f * d * t, 0.32f);

    canvas.setColor(alpha(colour, 0.45f));
    // Twelve tick marks slowly rotating; every third one (k % 3 == 0) reaches 57 units instead of
    // 53.
    for (int k = 0; k < 12; ++k)
        spoke(float(k) * 2 * kPi / 12 + 0.35f * d * t, units(48 * m),
              units((k % 3 == 0 ? 57 : 53) * m), units(1.2f));

    canvas.setColor(alpha(colour, 0.9f));
    // A fixed crosshair from 8 to 17 units out. It is unscaled by m, so it stays still while the
    // rings pulse.
    for (int k = 0; k < 4; ++k)
        spoke(float(k) * kPi / 2, units(8), units(17), units(1.2f));
    canvas.text(node == 0 ? "1" : "2", makeFont(FontWeight::Semibold, units(12), dpiScale()),
                kit::Justification::Center, c.x - units(8), c.y - units(8), units(16), units(16));
}

// Places a two-row card next to the node, naming the node's two targets and their values.
void PerformSurface::drawInfoCard(kit::Canvas& canvas, int node) const {
    const kit::Point c = nodeCentre(node);
    const float w = units(168), h = units(46);
    // The card prefers the right of the node. If that would cross the right edge (4-unit margin),
    // it flips to the left side.
    float x = c.x + units(52);
    if (x + w > width() - units(4)) x = c.x - units(52) - w;
    // The upper limit 172 is the card width plus the margin. std::max keeps the limit from falling
    // below 4 on a narrow panel, since std::clamp needs lo ≤ hi.
    x = std::clamp(x, units(4), std::max(width() - units(172), units(4)));
    // The card prefers to sit above the node. If it would rise past the pad top at 52 units, it
    // drops below the node instead.
    float y = c.y - units(52) - h;
    if (y < units(52)) y = c.y + units(52);
    // With 124 units held back, the card's bottom edge (46 units tall) stays 6 units above the
    // transport bar, which starts at height − 72.
    y = std::clamp(y, units(52), std::max(height() - units(124), units(52)));

    canvas.setColor(alpha(kSurfaceAmber, 0.7f));
    // The leader line runs from the node centre to the nearest point of the card, found by
    // clamping the centre into the card box.
    canvas.line(c, {std::clamp(c.x, x, x + w), std::clamp(c.y, y, y + h)}, units(1),
                kit::LineCap::Flat);
    canvas.setColor(kit::Color(0xD9000000));
    canvas.fillRoundedRect(x, y, w, h, units(4));
    canvas.setColor(alpha(kSurfaceAmber, 0.9f));
    canvas.roundedRectBorder(x, y, w, h, units(4), units(1));
    canvas.fillRect(x, y, units(10), units(2));

    const kit::Font label = makeFont(FontWeight::Regular, units(10), dpiScale());
    const kit::Font value = makeFont(FontWeight::Semibold, units(12), dpiScale());
    // Node n owns axes 2n and 2n+1, so node 1 lists 2X and 2Y.
    for (int k = 0; k < 2; ++k) {
        const int axis = 2 * node + k;
        // An id the rig does not know, 0 included, leaves target null. The row then shows "None"
        // and the node's raw coordinate as a percentage.
        const ParameterState* target = rig_.find(loop_.targetId(axis));
        const float rowY = y + units(6 + 17 * float(k));
        const std::string name =
            target ? axisTargetName(rig_, loop_.targetId(axis)) : std::string("None");
        canvas.setColor(kit::Color(kBright));
        canvas.text(std::string(kAxisLabels[size_t(axis)]) + "  " + name, label,
                    kit::Justification::Left, x + units(6), rowY, units(156), units(17));
        // A known target shows its effectiveValue() formatted by its descriptor, so the row
        // follows the override the node writes.
        const std::string shown = target ? target->descriptor->formatValue(target->effectiveValue())
                                         : percentText(coordinates_[size_t(axis)]);
        canvas.setColor(kit::Color(kSurfaceAmber));
        canvas.text(shown, value, kit::Justification::Right, x + units(6), rowY, units(156),
                    units(17));
    }
}

// Draws the loop transport bar, 58 units tall and starting 72 units above the bottom. It holds the
// bar ruler with the playhead, the state word, the lane squares, the buttons and the axis
// selectors.
void PerformSurface::drawTransport(kit::Canvas& canvas) const {
    const int state = loop_.mode();
    const bool pending = loop_.armed();
    const int mask = loop_.laneMask();
    const bool idle = state == GestureLoop::Idle && !pending;
    const double t = now_;
    const float W = width(), T = height() - units(72);

    // Red while recording or while idle with no lane recorded, orange while overdubbing, amber
    // otherwise (playing, or stopped with something recorded).
    uint32_t k = kSurfaceAmber;
    if (state == GestureLoop::Recording || (state == GestureLoop::Idle && mask == 0)) k = kRed;
    if (state == GestureLoop::Overdubbing) k = kOrange;
    const kit::Color K(k);
    // While a loop press is armed but not yet taken up, the state colour blinks between 0.35 and
    // 1.0 opacity.
    const float blink = pending ? 0.35f + 0.65f * sine01(t, 10) : 1.0f;

    canvas.setColor(kit::Color(0xA6000000));
    canvas.fillRoundedRect(units(14), T, W - units(28), units(58), units(8));
    // A nonzero mode counts as running throughout this function; the border takes the state colour
    // only then.
    canvas.setColor(state != 0 ? K.withAlpha(0.7f) : kit::Color(kOutline));
    canvas.roundedRectBorder(units(14), T, W - units(28), units(58), units(8), units(1));

    // The bars of the loop and the playhead.
    const int bars = std::max(1, state != 0 ? loop_.measures() : loop_.requestedMeasures());
    const float left = units(26), span = W - units(52), lineY = T + units(11);
    canvas.setColor(alpha(kGrey, 0.35f));
    canvas.fillRect(left, lineY - units(0.5f), span, units(1));
    // bars + 1 ticks mark the measure boundaries; 4 bars give ticks at 0, ¼, ½, ¾ and the full
    // span.
    for (int r = 0; r <= bars; ++r)
        canvas.fillRect(left + float(r) * span / float(bars) - units(0.5f), lineY - units(4),
                        units(1), units(8));
    if (state != 0) {
        // The playhead's position is the loop phase clamped to 0..1 across the span, with a filled
        // trail from the left edge.
        const float head = left + std::clamp(loop_.phase(), 0.0f, 1.0f) * span;
        canvas.setColor(K.withAlpha(0.9f));
        canvas.fillRect(left, lineY - units(1), head - left, units(2));
        canvas.setBlendMode(kit::BlendMode::Add);
        canvas.setColor(K.withAlpha(0.5f));
        canvas.fadeCircle(head - units(9), lineY - units(9), units(18), units(9));
        canvas.setBlendMode(kit::BlendMode::Alpha);
        canvas.setColor(K);
        canvas.circle(head - units(3.5f), lineY - units(3.5f), units(7));
    }

    // Indexed by the running mode, so modes 1..3 map to RECORD, PLAY and OVERDUB in that order.
    static constexpr std::array<const char*, 4> kRunning{"", "RECORD", "PLAY", "OVERDUB"};
    // When idle, the word depends on whether a lane holds a recording and on the armed flag.
    // Recorded lanes give PLAY or STOPPED; empty ones give RECORD or EMPTY.
    const char* word = state != 0  ? kRunning[size_t(state)]
                       : mask != 0 ? (pending ? "PLAY" : "STOPPED")
                                   : (pending ? "RECORD" : "EMPTY");
    canvas.setColor(idle ? kit::Color(kGrey) : K.withAlpha(blink));
    canvas.text(word, makeFont(FontWeight::Regular, units(11), dpiScale()),
                kit::Justification::Left, units(26), T + units(22), units(90), units(28));

    // One square per lane, lane 0 leftmost at 13-unit pitch. A square is filled where its laneMask
    // bit is set and outlined otherwise.
    for (int lane = 0; lane < 4; ++lane) {
        const float x = W - units(72) + units(13) * float(lane), y = T + units(32.5f);
        if (mask & (1 << lane)) {
            canvas.setColor(kit::Color(kSurfaceAmber));
            canvas.fillRoundedRect(x, y, units(7), units(7), units(1.5f));
        } else {
            canvas.setColor(alpha(kGrey, 0.5f));
            canvas.roundedRectBorder(x, y, units(7), units(7), units(1.5f), units(1));
        }
    }
    drawButtons(canvas, K, blink);
    drawSelectors(canvas);
}

// Draws Loop, Stop, Shorter and Longer at their hit-test bounds. The pressed item takes the darker
// pressed fill.
void PerformSurface::drawButtons(kit::Canvas& canvas, kit::Color K, float blink) const {
    const int state = loop_.mode();
    const int mask = loop_.laneMask();
    const bool idle = state == GestureLoop::Idle && !loop_.armed();
    const auto button = [&](Item item, kit::Color outline) {
        const kit::Bounds r = itemBounds(item);
        canvas.setColor(kit::Color(pressedItem_ == item ? kControlPressed : kControl));
        canvas.fillRoundedRect(r.x, r.y, r.width, r.height, units(6));
        canvas.setColor(outline);
        canvas.roundedRectBorder(r.x, r.y, r.width, r.height, units(6), units(1));
        // Returns the button's centre, which anchors each glyph below.
        return kit::Point{r.x + r.width / 2, r.y + r.height / 2};
    };

    // Loop: what the next press will do.
    const kit::Point lc =
        button(Loop, idle ? kit::Color(kButtonOutline) : K.withAlpha(0.9f * blink));
    const float g = units(6.5f);
    const auto play = [&](uint32_t colour) {
        canvas.setColor(kit::Color(colour));
        canvas.triangle({lc.x - 0.75f * g, lc.y - g}, {lc.x - 0.75f * g, lc.y + g},
                        {lc.x + g, lc.y});
    };
    // The Loop glyph depends on the mode. Idle and empty gives a red ring, idle with lanes a
    // bright play triangle, playing an amber triangle, and overdub an orange disc with a plus. Any
    // other mode (recording) gets a pulsing red disc.
    if (state == GestureLoop::Idle && mask == 0) {
        canvas.setColor(kit::Color(kRed));
        canvas.ring(lc.x - g, lc.y - g, 2 * g, units(1.6f));
    } else if (state == GestureLoop::Idle) {
        play(kBright);
    } else if (state == GestureLoop::Playing) {
        play(kSurfaceAmber);
    } else if (state == GestureLoop::Overdubbing) {
        canvas.setColor(kit::Color(kOrange));
        canvas.circle(lc.x - g, lc.y - g, 2 * g);
        canvas.setColor(kit::Color(kControl));
        canvas.fillRect(lc.x - 0.55f * g, lc.y - units(0.8f), 1.1f * g, units(1.6f));
        canvas.fillRect(lc.x - units(0.8f), lc.y - 0.55f * g, units(1.6f), 1.1f * g);
    } else {
        canvas.setColor(alpha(kRed, std::clamp(0.65f + 0.35f * sine01(now_, 7), 0.0f, 1.0f)));
        canvas.circle(lc.x - g, lc.y - g, 2 * g);
    }

    // Stop, with the winding arc of the hold that empties the loop.
    const kit::Point sc = button(Stop, kit::Color(kButtonOutline));
    canvas.setColor(kit::Color(state != 0 ? kBright : kGrey));
    canvas.fillRect(sc.x - units(5.5f), sc.y - units(5.5f), units(11), units(11));
    // While Stop is held with something recorded and the long press has not yet fired, a red arc
    // winds around it. Its start stays at −π/2 (the top) and its end reaches −π/2 + 2π·q. At q =
    // 0.5 it covers half a turn; after one unit of hold it closes.
    if (pressedItem_ == Stop && !longPressDone_ && mask != 0) {
        const float q = std::clamp(float(now_ - pressStart_), 0.0f, 1.0f);
        const float r = units(11);
        canvas.setColor(kit::Color(kRed));
        canvas.arc(sc.x - r, sc.y - r, 2 * r, units(1.6f), kPi * q - kPi / 2, kPi * q);
    }

    // Loop length, dimmed while it cannot change.
    const float c = state != 0 ? 0.35f : 1.0f;
    const float h = units(4.5f);
    const kit::Point shorter = button(Shorter, alpha(kOutline, c));
    const kit::Point longer = button(Longer, alpha(kOutline, c));
    canvas.setColor(alpha(kBright, c));
    // Shorter's triangle points left, Longer's right.
    canvas.triangle({shorter.x + 0.6f * h, shorter.y - h}, {shorter.x + 0.6f * h, shorter.y + h},
                    {shorter.x - h, shorter.y});
    canvas.triangle({longer.x - 0.6f * h, longer.y - h}, {longer.x - 0.6f * h, longer.y + h},
                    {longer.x + h, longer.y});
    const kit::Bounds a = itemBounds(Shorter), b = itemBounds(Longer);
    const int bars = state != 0 ? loop_.measures() : loop_.requestedMeasures();
    // The length text is centred in the gap between the Shorter and Longer buttons.
    canvas.text(barsText(bars), makeFont(FontWeight::Regular, units(11), dpiScale()),
                kit::Justification::Center, a.x + a.width, a.y, b.x - (a.x + a.width), a.height);
}

// Draws each axis selector: its axis label in a 22-unit column, then the target's name from 30
// units in.
void PerformSurface::drawSelectors(kit::Canvas& canvas) const {
    const kit::Font font = makeFont(FontWeight::Regular, units(11), dpiScale());
    for (int axis = 0; axis < kAxes; ++axis) {
        const kit::Bounds r = itemBounds(Item(Axis1X + axis));
        canvas.setColor(kit::Color(kControl));
        canvas.fillRoundedRect(r.x, r.y, r.width, r.height, units(6));
        canvas.setColor(kit::Color(kOutline));
        canvas.roundedRectBorder(r.x, r.y, r.width, r.height, units(6), units(1));
        canvas.setColor(kit::Color(kGrey));
        canvas.text(kAxisLabels[size_t(axis)], font, kit::Justification::Left, r.x + units(8), r.y,
                    units(22), r.height);
        canvas.setColor(kit::Color(kBright));
        canvas.text(axisTargetName(rig_, loop_.targetId(axis)), font, kit::Justification::Left,
                    r.x + units(30), r.y, r.width - units(38), r.height);
    }
}

} // namespace zorvalinth
