// What the synthesizer page draws around its controls: the section furniture, the FM routing,
// the Level knobs' role colours and the two fading LED-dot displays.

#include "controls/EditorFonts.h"
#include "controls/Knob.h"
#include "core/ModRouting.h"
#include "core/Operators.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/LedDotDisplay.h"
#include "panels/StrokeLettering.h"
#include "panels/SynthDisplays.h"
#include "panels/SynthGlyphs.h"
#include "panels/SynthPanel.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorvalinth {
namespace {

constexpr std::uint32_t kDivider = 0xff2a2a2a;
constexpr std::uint32_t kBright = 0xffdcdcdc;
constexpr std::uint32_t kDim = 0xff8c8c8c;
constexpr std::uint32_t kLegend = 0x99ffffff;
constexpr std::uint32_t kGuide = 0x33ffffff;
constexpr std::uint32_t kArrowhead = 0xff404040;
constexpr std::uint32_t kDisplayAmber = 0xffffc44d;
constexpr std::uint32_t kModulatorOrange = 0xffff8a2a;
constexpr std::uint32_t kCarrierDot = 0xff00d9d9;

constexpr double kLedFadeSeconds = 0.4;
constexpr float kTitleUnit = 7.0f / 13.0f;

// Centre of operator i's knobs.
float operatorCentre(int op) {
    // Operator columns are 76.5 units apart from 90, so operator 0 sits at 90 and operator 3 at
    // 319.5; the routing lines are placed over the knobs with this.
    return 90 + 76.5f * float(op);
}

// Returns the decay factor for the time since `stamp` and moves `stamp` to now. On the first call
// dt is 0, so the factor is 1.
float fadeSince(std::int64_t& stamp, bool first) {
    const std::int64_t now = kit::steadyNs();
    const double dt = first ? 0.0 : double(now - stamp) * 1e-9;
    stamp = now;
    return float(std::exp(-dt / kLedFadeSeconds));
}

// The sub oscillator's shape at phase p: square (or 25 % pulse) morphing to a triangle of the
// same duty as warp g goes 0..1, as the engine plays it.
int subWaveRow(double p, double duty, double g) {
    constexpr double kRoot3 = 1.7320508;
    // l and h are the half-lengths of the high and low parts: for duty 0.5 both are 0.25, and for
    // 0.25, l is 0.125 and h is 0.375.
    const double l = duty / 2, h = (1 - duty) / 2;
    const double square = p < duty ? 1 : -1;
    // The triangle rises 0 to 1 over l, falls back to 0 at duty, drops to -1 over h and climbs
    // back to 0 at the cycle's end.
    const double tri = p < l          ? p / l
                       : p < duty     ? 1 - (p - l) / l
                       : p < duty + h ? -(p - duty) / h
                                      : (p - duty - h) / h - 1;
    // The divisor goes from 1 at g = 0 to root 3 at g = 1, so at g = 1 v equals tri exactly; in
    // between the blend is scaled down and clamped to -1..1.
    const double v =
        std::clamp(((kRoot3 * tri - square) * g + square) / (1 + (kRoot3 - 1) * g), -1.0, 1.0);
    // v = +1 maps to row 0 at the top, 0 to row 4 and -1 to row 8.
    return std::clamp(int(std::lround((1 - v) / 2 * 8)), 0, 8);
}

} // namespace

// The dots step by the display's pitch from the first dot, so column 0, row 0 is at (797.875,
// 50.4).
kit::Point SynthPanel::filterLedCentre(int column, int row) {
    return {kFilterDisplay.x + kFilterFirstDot.x + LedDotDisplay::kPitch * float(column),
            kFilterDisplay.y + kFilterFirstDot.y + LedDotDisplay::kPitch * float(row)};
}

// Column 0, row 0 of the sub display is at (683.575, 50.4).
kit::Point SynthPanel::subLedCentre(int column, int row) {
    return {kSubDisplay.x + kSubFirstDot.x + LedDotDisplay::kPitch * float(column),
            kSubDisplay.y + kSubFirstDot.y + LedDotDisplay::kPitch * float(row)};
}

int SynthPanel::filterLedRow(double magnitude) {
    // An undefined magnitude (0/0 at a pole) would poison max(), so it is bounded first.
    if (std::isnan(magnitude)) magnitude = 1e-6;
    // dB are inverted over a 60 dB span from +24. Magnitude 1 (0 dB) gives 0.4, so row round(3.2)
    // = 3; magnitude 10 gives row 1; 1e-6 (-120 dB) clamps to row 8.
    const double level = (24 - 20 * std::log10(std::max(magnitude, 1e-6))) / 60;
    return int(std::lround(std::clamp(level, 0.0, 1.0) * 8));
}

// ---- level knob roles ----

void SynthPanel::recolourLevelKnobs() {
    // The graph pair holds the edge bits first, then the mask of audible operators.
    const auto [edges, audible] = shownGraph_;
    for (int i = 0; i < kOperatorCount; ++i) {
        Knob* knob = levelKnobs_[std::size_t(i)];
        if (!knob) continue;
        const bool carrier = (audible >> i & 1) != 0;
        const bool modulator = hasOutgoingEdge(edges, i);
        // An operator that is both heard and modulating gets its own colour, apart from
        // carrier-only amber and modulator-only orange; an operator doing neither gets a fourth.
        const std::uint32_t colour = carrier && modulator ? 0xffc24444
                                     : carrier            ? kDisplayAmber
                                     : modulator          ? kModulatorOrange
                                                          : 0xff5a5a5a;
        knob->setColor(kit::Color(colour));
    }
}

// ---- LED displays ----

void SynthPanel::updateFilterLeds() {
    // The factor is taken before the settled check, so the clock keeps running while nothing
    // moves. An empty buffer counts as the first call and gets no decay.
    const float decay = fadeSince(filterLedsTime_, filterLeds_.empty());
    const std::array<double, 3> curve{double(shownFilterType_), shownCutoff_, shownResonance_};
    // Nothing is recomputed while the dots have reached the last curve and type, cutoff and
    // resonance are unchanged.
    if (filterLedsSettled_ && curve == settledFilterCurve_) return;
    std::array<int, kFilterColumns> lit{};
    for (int i = 0; i < kFilterColumns; ++i) {
        double m = 1;
        // Type 0 draws a flat line at magnitude 1, which is row 3. Other types sample the
        // response.
        if (shownFilterType_ >= 1) {
            // Columns are spaced logarithmically from 20 to 20000: column 22 is 20 × 1000^0.5 ≈
            // 632.
            const double f = 20 * std::pow(1000.0, double(i) / (kFilterColumns - 1));
            // A cutoff below 20 is raised to 20, and resonance is passed divided by 100.
            m = filterMagnitude(shownFilterType_, f, std::max(shownCutoff_, 20.0),
                                shownResonance_ / 100);
        }
        lit[std::size_t(i)] = filterLedRow(m);
    }
    // The filter display is redrawn only when decayLedColumns returns true; the call also writes
    // the settled flag through the pointer.
    if (decayLedColumns(filterLeds_, kFilterColumns, kLedRows, decay, lit.data(),
                        &filterLedsSettled_))
        filterDisplay_->redraw();
    // The settled check compares against the curve the dots were last moving toward.
    settledFilterCurve_ = curve;
}

void SynthPanel::updateSubLeds() {
    const float decay = fadeSince(subLedsTime_, subLeds_.empty());
    const std::array<double, 2> wave{double(shownSubType_), shownSubWarp_};
    if (subLedsSettled_ && wave == settledSubWave_) return;
    // Sub type 2 uses the 25 % pulse; every other type uses duty 0.5.
    const double duty = shownSubType_ == 2 ? 0.25 : 0.5;
    // Warp is read as a percentage: 50 gives g = 0.5, and values outside 0..100 clamp.
    const double g = std::clamp(shownSubWarp_ / 100, 0.0, 1.0);
    std::array<int, kSubColumns> row{}, first{}, last{};
    for (int i = 0; i < kSubColumns; ++i)
        row[std::size_t(i)] = subWaveRow(double(i) / kSubColumns, duty, g);
    for (int i = 0; i < kSubColumns; ++i) {
        // Each column joins its left neighbour, so the jumps of the square stay connected.
        const int a = row[std::size_t(i)];
        // Column 0's neighbour is column 11, wrapping around the cycle.
        const int b = row[std::size_t((i + kSubColumns - 1) % kSubColumns)];
        first[std::size_t(i)] = std::min(a, b);
        // For the plain square at g = 0, columns 0..5 are row 0 and 6..11 row 8. Columns 0 and 6
        // then span rows 0..8, drawing the edges.
        last[std::size_t(i)] = std::max(a, b);
    }
    // Unlike the filter display, a change here redraws the whole panel.
    if (decayLedSpans(subLeds_, kSubColumns, kLedRows, decay, first.data(), last.data(),
                      &subLedsSettled_))
        redraw();
    settledSubWave_ = wave;
}

// ---- FM routing ----

void SynthPanel::drawRouting(kit::Canvas& canvas) const {
    const float s = scale();
    // Points are given in page units; the dot spacing and size are scaled along with them.
    const auto dotted = [&](std::initializer_list<kit::Point> points) {
        std::vector<kit::Point> scaled;
        for (const kit::Point p : points)
            scaled.push_back({p.x * s, p.y * s});
        drawDottedPath(canvas, scaled, 6 * s, 4.5f * s, 1.4f * s);
    };
    // Returns the operator whose centre is farthest from `from`, and on a tie the earlier one.
    // `ops` must not be empty.
    const auto farthest = [](float from, const std::vector<int>& ops) {
        int best = ops.front();
        for (const int op : ops)
            if (std::abs(operatorCentre(op) - from) > std::abs(operatorCentre(best) - from))
                best = op;
        return best;
    };
    const auto [edges, audible] = shownGraph_;

    // The carriers' bus above the frequency knobs.
    int anchor = -1, mask = 0;
    std::vector<int> carriers;
    for (int i = 0; i < kOperatorCount; ++i) {
        if (!(audible >> i & 1)) continue;
        mask |= 1 << i;
        // The lowest audible operator anchors the bus, and each higher one goes into `carriers`. A
        // single carrier draws no bus, only its dot.
        if (anchor < 0)
            anchor = i;
        else
            carriers.push_back(i);
    }
    if (!carriers.empty()) {
        // The bus is drawn at full strength when any carrier's bit is set in freqMask_, and at
        // half strength otherwise.
        canvas.setColor(kit::Color(kDisplayAmber).withAlpha((mask & freqMask_) != 0 ? 1.0f : 0.5f));
        const float xa = operatorCentre(anchor);
        const int far = farthest(xa, carriers);
        const float xf = operatorCentre(far);
        // The bus runs from the anchor up to 111.5, across to the farthest carrier and down again.
        // Carriers 0 and 3 span 90 to 319.5, and the carriers in between drop stubs from 116.
        dotted({{xa, 125}, {xa, 111.5f}, {xf, 111.5f}, {xf, 125}});
        for (const int op : carriers)
            if (op != far) dotted({{operatorCentre(op), 116}, {operatorCentre(op), 125}});
    }
    canvas.setColor(kit::Color(kCarrierDot));
    for (int i = 0; i < kOperatorCount; ++i)
        if (audible >> i & 1)
            canvas.circle((operatorCentre(i) - 1.05f) * s, (98.2f - 1.05f) * s, 2.1f * s);

    // One bracket per modulating operator, each in its own lane below the frequency knobs.
    const auto pairs = customGraphEdges(edges);
    // Each source with edges takes the next lane, 9 units lower: the first bracket is at 198.5 and
    // the second at 207.5.
    int lane = 0;
    for (int source = 0; source < kOperatorCount; ++source) {
        std::vector<int> targets;
        // bits starts with the source and gains each target, so a bracket brightens when any
        // operator it joins is set in freqMask_.
        int bits = 1 << source;
        for (const auto& [from, to] : pairs)
            if (int(from) == source) {
                targets.push_back(int(to));
                bits |= 1 << to;
            }
        if (targets.empty()) continue;
        const float y = 198.5f + 9 * float(lane++);
        canvas.setColor(
            kit::Color(kModulatorOrange).withAlpha((bits & freqMask_) != 0 ? 1.0f : 0.5f));
        const float xs = operatorCentre(source);
        const int far = farthest(xs, targets);
        const float xf = operatorCentre(far);
        dotted({{xs, 185}, {xs, y}, {xf, y}, {xf, 185}});
        for (const int op : targets)
            if (op != far) dotted({{operatorCentre(op), y - 4.5f}, {operatorCentre(op), 185}});
    }
}

// ---- the page ----

void SynthPanel::draw(kit::Canvas& canvas) {
    const float s = scale();
    canvas.setColor(kit::Color(kDivider));
    // These are three dividers, each 1 unit wide, centred between the page's sections.
    for (const float x : {523.55f, 650.95f, 778.35f})
        canvas.fillRect((x - 0.5f) * s, 10 * s, s, 374 * s);
    // The order sets the stacking, so the drop-target frames are drawn over everything else.
    drawRowIcons(canvas);
    drawRouting(canvas);
    drawKnobIcons(canvas);
    drawTitlesAndArrows(canvas);
    canvas.setColor(kit::Color(kDisplayAmber));
    for (const auto& placed : knobs_) {
        // A knob marked as a drop target gets an amber rounded frame 5 units outside its bounds.
        if (!placed.knob->dropHighlight()) continue;
        const kit::Bounds b = placed.knob->bounds();
        canvas.roundedRectBorder(b.x - 5 * s, b.y - 5 * s, b.width + 10 * s, b.height + 10 * s,
                                 10 * s, s);
    }
}

void SynthPanel::drawRowIcons(kit::Canvas& canvas) const {
    const float s = scale();
    canvas.setColor(kit::Color(anyLevel_ ? kBright : kDim));
    drawLevelRamp(canvas, 24 * s, 61 * s, 24 * s);
    canvas.setColor(kit::Color(freqMask_ != 0 ? kBright : kDim));
    drawFrequencyWaves(canvas, 24 * s, 143 * s, 24 * s, s);
    canvas.setColor(kit::Color(anyWarp_ ? kBright : kDim));
    drawWarpIcon(canvas, 24 * s, 299 * s, 24 * s, s, false);

    // The frequency-mode legend, with guides across the operator columns to their dots.
    static constexpr const char* kModes[] = {"RATIO", "FREE", "FIXED"};
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 8 * s, dpiScale());
    static constexpr std::array<std::array<float, 2>, 4> kGuides{
        {{48, 82.9f}, {97.1f, 159.4f}, {173.6f, 235.9f}, {250.1f, 312.4f}}};
    for (int k = 0; k < 3; ++k) {
        // Legend rows are 16 units apart, centred at 233, 249 and 265; each label fills its
        // 16-unit band, and the 1-unit guides lie on the centre line.
        const float c = 225 + 16 * float(k) + 8;
        canvas.setColor(kit::Color(kLegend));
        canvas.text(kModes[k], font, kit::Justification::Left, 24 * s, (c - 8) * s, 24 * s, 16 * s);
        canvas.setColor(kit::Color(kGuide));
        for (const auto& [from, to] : kGuides)
            canvas.fillRect(from * s, (c - 0.5f) * s, (to - from) * s, s);
    }
}

void SynthPanel::drawKnobIcons(kit::Canvas& canvas) const {
    const float s = scale();
    const auto icon = [&](const Knob* knob, int bit, float drop, bool warp) {
        if (!knob) return;
        const kit::Bounds b = knob->bounds();
        const float size = 24 * s;
        // The icon's y comes from the knob's width, as if the knob were square, and is lifted by
        // `drop`. The warp icon's 8 therefore sits 1.5 units lower than the ramps' 9.5.
        const float x = b.x + (b.width - size) / 2, y = b.y + b.width - drop * s;
        // `bit` selects the knob's flag in levelMask_: 0 is the sub level, 1 the noise level, 2
        // pre-FX and 3 the sub warp.
        canvas.setColor(kit::Color((levelMask_ >> bit & 1) ? kBright : kDim));
        if (warp)
            drawWarpIcon(canvas, x, y, size, s, true);
        else
            drawLevelRamp(canvas, x, y, size);
    };
    icon(subLevelKnob_, 0, 9.5f, false);
    icon(noiseLevelKnob_, 1, 9.5f, false);
    icon(preFxKnob_, 2, 9.5f, false);
    icon(subWarpKnob_, 3, 8, true);
}

void SynthPanel::drawTitlesAndArrows(kit::Canvas& canvas) const {
    const float s = scale();
    canvas.setColor(kit::Color(kBright));
    for (const auto& [title, x] : {std::pair{"operators", 281.25f}, std::pair{"noise", 587.25f},
                                   std::pair{"sub", 714.65f}, std::pair{"filter", 922.175f}})
        drawStrokeText(canvas, title, x * s, 17 * s, kTitleUnit * s);

    // Arrowheads lead from the operators into the oscillator column, and from the fold mode to
    // the Fold knob.
    canvas.setColor(kit::Color(kArrowhead));
    const auto arrow = [&](float tipX, float y) {
        // The triangle points left with its tip at tipX, and is 7.5 units deep and 7.5 tall.
        canvas.roundedTriangle({tipX * s, y * s}, {(tipX + 7.5f) * s, (y - 3.75f) * s},
                               {(tipX + 7.5f) * s, (y + 3.75f) * s}, s);
    };
    // The heights 73, 155 and 311 are the centres of the level, frequency and warp row icons,
    // which are drawn at 61, 143 and 299 with size 24.
    for (const float y : {73.0f, 155.0f, 311.0f})
        arrow(354, y);
    arrow(438.325f, 311);
}

} // namespace zorvalinth
