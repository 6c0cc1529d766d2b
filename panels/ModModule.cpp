/*
 * A collapsible module of the modulator strip. It has a header with an icon, optional index dots
 * and an optional own source token, and a grid of source rows, each with a draggable token, an
 * activity light and a label. wireDdt forwards each token's drag and click, tagged with its
 * source, to the module's own callbacks. Collapsing runs an animation that a timer steps; each
 * step calls onLayoutChanged so the owner can reflow, and the module lays itself out again when
 * the animation settles. rowBounds computes the grid on demand, and resized, draw and helpAt all
 * use it, so the row positions, drawing and help always agree.
 */
#include "panels/ModModule.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/HelpTexts.h"
#include "controls/Knob.h"
#include "panels/MacroDot.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth {
namespace {

constexpr float kTokenSize = MacroDot::kSize;
constexpr float kRowPitch = 22;
constexpr float kGridLeft = 16;
constexpr float kGridRight = 8;
constexpr float kGridVertical = 8;
constexpr float kColumnGap = 12;
constexpr float kIconX = 5;
constexpr float kModIconSize = 16;
constexpr float kModIconStroke = 1.4f;
constexpr std::uint32_t kBody = 0xff141411;
constexpr std::uint32_t kBodyOutline = 0xff2a2a2a;
constexpr std::uint32_t kRowLit = 0xff00d9d9;
constexpr std::uint32_t kRowDark = 0xff2a2a2a;

// A source counts as valid only if its byte value lies between kFirstModSource and kLastModSource,
// inclusive.
[[nodiscard]] bool isValidSource(dsp::ModSource source) noexcept {
    const auto n = std::uint8_t(source);
    return n >= kFirstModSource && n <= kLastModSource;
}

// The entries are indexed by Icon. The second envelope uses kSecondEnvelopeHelp in their place.
constexpr HelpEntry kHeaderHelp[ModModule::kIconCount] = {
    {"MIDI Input", "The modulation sources that arrive as MIDI, each a row with its own token. "
                   "Double-click here to collapse it."},
    {"ENV 1", "The amplitude envelope. It is wired directly to the output stage and needs no "
              "routing to do its job, though nothing stops you routing it elsewhere as well. "
              "Double-click here to collapse it."},
    {"LFO", "Its output varies smoothly through a very large number of shapes rather than "
            "switching between a handful. Double-click here to collapse it."},
    {"Function Generator", "A function generator, an LFO and a slew limiter all at once, since "
                           "all three turn out to be the same circuit with a different target. "
                           "Double-click here to collapse it."},
    {"Step Sequencer", "Sixteen stages, each with a value and a gate, plus a clock, a length, a "
                       "direction and a reset. Double-click here to collapse it."},
    {"Keyboard", "How you audition a patch when there's no MIDI controller within reach. Its "
                 "notes go in by the same path MIDI notes do. Double-click here to collapse it."},
};
constexpr HelpEntry kSecondEnvelopeHelp{
    "ENV 2", "Reaches the instrument only through connections you make. Double-click here to "
             "collapse it."};

} // namespace

ModModule::ModModule(Icon icon, int index, dsp::ModSource ownSource, float openWidth)
    : ScaledFrame("mod_module"), icon_(icon), index_(index), ownSource_(ownSource),
      openWidth_(openWidth) {
    // With an invalid own source no header token is made, and every later use of ownToken_ checks
    // it for null.
    if (!isValidSource(ownSource)) return;
    ownToken_ = std::make_unique<MacroDot>();
    wireDdt(*ownToken_, ownSource);
    addChild(ownToken_.get());
}

ModModule::~ModModule() = default;

// Each lambda captures its source by value, so one set of module callbacks serves every token, and
// each callback is skipped when it is unset.
void ModModule::wireDdt(MacroDot& token, dsp::ModSource source) {
    token.onDragStart = [this, source](kit::Point at) {
        if (onSourceDragStart) onSourceDragStart(source, at);
    };
    token.onDragMove = [this, source](kit::Point at) {
        if (onSourceDragMove) onSourceDragMove(source, at);
    };
    token.onDrop = [this, source](kit::Point at) {
        if (onSourceDrop) onSourceDrop(source, at);
    };
    token.onDragEnd = [this] {
        if (onSourceDragEnd) onSourceDragEnd();
    };
    token.onClick = [this, source] {
        if (onSourcePopup) onSourcePopup(source);
    };
}

void ModModule::addSourceRow(dsp::ModSource source, std::string label) {
    auto token = std::make_unique<MacroDot>();
    wireDdt(*token, source);
    // A row added while the module is collapsed starts hidden.
    addChild(token.get(), !collapsed_);
    rows_.push_back({std::move(token), source, std::move(label), false});
    // A new row can change how many columns the grid has, so every token is placed again.
    resized();
    redraw();
}

// ---- collapsing ----

void ModModule::setCollapsed(bool collapsed) {
    // Asking for the state the module already has does nothing, so no animation or layout callback
    // runs.
    if (collapsed != collapsed_) toggleCollapsed(collapsed);
}

void ModModule::toggleCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    animation_.run(collapsed); // a toggle mid-way reverses from the current progress
    // The timer drives timerCallback until the animation settles.
    start(kAnimationTickMs);
    if (onLayoutChanged) onLayoutChanged();
    resized();
    redraw();
}

// onLayoutChanged fires on every step so the owner can follow currentWidth() as it changes. The
// tokens are placed again only once the animation has settled.
void ModModule::timerCallback() {
    animation_.step();
    const bool settled = animation_.settled();
    if (settled) stop();
    if (onLayoutChanged) onLayoutChanged();
    if (settled) resized();
    redraw();
}

void ModModule::setOpenWidth(float width) {
    if (width == openWidth_) return;
    openWidth_ = width;
    resized();
    redraw();
    if (onLayoutChanged) onLayoutChanged();
}

float ModModule::currentWidth() const noexcept {
    // A straight line between the two widths: collapseValue 0 gives openWidth_, 1 gives
    // kCollapsedWidth, and 0.5 with openWidth_ 200 gives the midpoint between 200 and
    // kCollapsedWidth.
    return openWidth_ + collapseValue() * (kCollapsedWidth - openWidth_);
}

// ---- geometry ----

kit::Bounds ModModule::contentBounds() const {
    if (isFullyCollapsed()) return {};
    const float s = scale();
    // While the module is collapsing, the content keeps its open width and is cut off by the
    // shrinking frame instead of being squeezed.
    const float w = collapsed_ ? openWidth_ : width() / s;
    return {0, kHeaderHeight * s, w * s, height() - kHeaderHeight * s};
}

kit::Bounds ModModule::headerBounds() const {
    // Once the module is collapsed, the whole frame counts as header, so a double-click anywhere
    // on it opens it again.
    if (collapsed_) return localBounds();
    return {0, 0, width(), kHeaderHeight * scale()};
}

// All sizes are in design units. Example: 10 rows, 110 units below the header and openWidth_ 200
// give fit 5, columns 2, perColumn 5, columnWidth (200 - 16 - 8 - 12) / 2 = 82 and rowHeight (110
// - 16) / 5 = 18.8; row 7 then lands in column 1, row 2.
kit::Bounds ModModule::rowBounds(int row) const {
    const float s = scale();
    const int n = int(rows_.size());
    const bool folded = isFullyCollapsed();
    const float areaHeight = folded ? 0 : height() / s - kHeaderHeight;
    // The floor of 1 keeps the column count finite when the area has no height, as when the module
    // is fully collapsed.
    const int fit = std::max(1, int(areaHeight / kRowPitch));
    const int columns = (n + fit - 1) / fit;
    const int perColumn = (n + columns - 1) / columns;
    const float areaWidth = folded ? 0 : collapsed_ ? openWidth_ : width() / s;
    const float top = folded ? 0 : kHeaderHeight;
    const float columnWidth =
        (areaWidth - kGridLeft - kGridRight - float(columns - 1) * kColumnGap) / float(columns);
    const float rowHeight = (areaHeight - 2 * kGridVertical) / float(perColumn);
    return {(kGridLeft + (columnWidth + kColumnGap) * float(row / perColumn)) * s,
            (top + kGridVertical + float(row % perColumn) * rowHeight) * s, columnWidth * s,
            rowHeight * s};
}

void ModModule::resized() {
    const float s = scale();
    if (ownToken_) {
        // A collapsed module centres its own token; an open one puts it 8 units in from the right
        // edge. In both cases it sits 4 units from the top.
        const float x = collapsed_ ? (width() / s - kTokenSize) / 2 : width() / s - 8 - kTokenSize;
        ownToken_->setBounds(x * s, 4 * s, kTokenSize * s, kTokenSize * s);
    }
    const bool folded = isFullyCollapsed();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        MacroDot& token = *rows_[i].token;
        // Row tokens are hidden only when the module is fully collapsed; during the animation they
        // keep the open layout.
        token.setVisible(!folded);
        if (folded) continue;
        const kit::Bounds cell = rowBounds(int(i));
        // Each token sits 4.1 units in from its cell's left edge, centred vertically in the cell.
        token.setBounds(cell.x + 4.1f * s, cell.y + (cell.height - kTokenSize * s) / 2,
                        kTokenSize * s, kTokenSize * s);
    }
}

// ---- sources ----

bool ModModule::hasSource(dsp::ModSource source) const {
    // The own source counts only when its token exists.
    if (ownToken_ && source == ownSource_) return true;
    return std::any_of(rows_.begin(), rows_.end(),
                       [source](const SourceRow& row) { return row.source == source; });
}

kit::Point ModModule::tokenCentre(dsp::ModSource source) const {
    const MacroDot* token = nullptr;
    // Rows are searched from the last one, so a later row wins over an earlier one with the same
    // source, and any row wins over the own token. A source the module lacks gives (0, 0).
    for (auto row = rows_.rbegin(); row != rows_.rend() && !token; ++row)
        if (row->source == source) token = row->token.get();
    if (!token && source == ownSource_) token = ownToken_.get();
    if (!token) return {};
    const kit::Point at = token->positionInWindow();
    return {at.x + token->width() / 2, at.y + token->height() / 2};
}

void ModModule::markConnectedSources(const std::vector<ModRouting>& routings) {
    const auto connected = [&routings](dsp::ModSource source) {
        return std::any_of(routings.begin(), routings.end(), [source](const ModRouting& r) {
            // Routings store the source as a byte, so the enum is cast before comparing.
            return r.source == std::uint8_t(source);
        });
    };
    if (ownToken_) ownToken_->setConnected(connected(ownSource_));
    for (SourceRow& row : rows_)
        row.token->setConnected(connected(row.source));
}

void ModModule::setTokenColour(std::uint32_t argb) {
    if (ownToken_) ownToken_->setColour(argb);
    for (SourceRow& row : rows_)
        row.token->setColour(argb);
}

void ModModule::setRowActive(dsp::ModSource source, bool on) {
    for (SourceRow& row : rows_) {
        // Only the first matching row whose state differs is changed, and a redraw happens only
        // when something really changed.
        if (row.source != source || row.active == on) continue;
        row.active = on;
        redraw();
        return;
    }
}

void ModModule::setRowLabel(dsp::ModSource source, const std::string& label) {
    for (SourceRow& row : rows_) {
        // Labels behave the same way: an unchanged label causes no redraw.
        if (row.source != source || row.label == label) continue;
        row.label = label;
        redraw();
        return;
    }
}

void ModModule::setDropHighlight(unsigned targetId) {
    if (targetId == dropHighlight_) return;
    dropHighlight_ = targetId;
    redraw();
}

// ---- input and help ----

void ModModule::mouseDown(const kit::MouseEvent& event) {
    // A double-click on the header toggles the collapse, and onPanStart still fires for every
    // press, double-clicks included.
    if (event.clickCount == 2 && headerBounds().contains(event.position))
        toggleCollapsed(!collapsed_);
    if (onPanStart) onPanStart(event);
}

HelpEntry ModModule::headerHelp() const {
    // Index 2 marks the second envelope, which has its own help text.
    if (icon_ == Envelope && index_ == 2) return kSecondEnvelopeHelp;
    return unsigned(icon_) < unsigned(kIconCount) ? kHeaderHelp[icon_] : HelpEntry{};
}

HelpEntry ModModule::helpAt(kit::Point point) const {
    // Rows are skipped when the module is fully collapsed, because rowBounds then gives degenerate
    // cells.
    if (!isFullyCollapsed()) {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rowBounds(int(i)).contains(point)) return sourceHelp(int(rows_[i].source));
    }
    if (headerBounds().contains(point)) return headerHelp();
    return {};
}

// ---- drawing ----

void ModModule::draw(kit::Canvas& canvas) {
    const float s = scale();
    canvas.setColor(kit::Color(kBody));
    canvas.fillRoundedRect(0, 0, width(), height(), 6 * s);
    canvas.setColor(kit::Color(kBodyOutline));
    canvas.roundedRectBorder(0, 0, width(), height(), 6 * s, s);

    // With an own token, the icon moves down from y 2 to y 24 as collapseValue goes from 0 to 1.
    const float iconY = ownToken_ ? 2 + 22 * collapseValue() : 2;
    canvas.setColor(kit::Color(theme::kTextBright));
    drawModuleIcon(canvas, icon_, kIconX * s, iconY * s, kModIconSize * s, kModIconStroke * s);

    if (index_ >= 1) {
        constexpr float kDot = 3.5f;
        constexpr float kPitch = 6.5f;
        // The index_ dots are centred under the icon. For index 2: first = 5 + (16 - (2 × 6.5 -
        // 3)) / 2 = 8, so the dots sit at x 8 and 14.5.
        const float first = kIconX + (kModIconSize - (float(index_) * kPitch - 3)) / 2;
        for (int i = 0; i < index_; ++i)
            canvas.circle((first + float(i) * kPitch) * s, (iconY + kModIconSize + 4) * s,
                          kDot * s);
    }

    if (isFullyCollapsed()) return;
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const kit::Bounds cell = rowBounds(int(i));
        constexpr float kLight = 2.1f;
        canvas.setColor(kit::Color(rows_[i].active ? kRowLit : kRowDark));
        // The activity light sits just left of the cell, in the gap that kGridLeft leaves, centred
        // vertically.
        canvas.circle(cell.x - 3 * s - kLight * s / 2, cell.y + (cell.height - kLight * s) / 2,
                      kLight * s);
        // The label starts 20.1 units into the cell, to the right of the token, and is bounded by
        // the cell's right edge.
        const float textX = cell.x + 20.1f * s;
        canvas.setColor(kit::Color(theme::kTextBright));
        canvas.text(rows_[i].label, font, kit::Justification::Left, textX, cell.y,
                    cell.x + cell.width - textX, cell.height);
    }
}

// Draws a small triangle on a 24-unit grid scaled to 13 units, centred under the knob's box. A
// null or hidden knob draws nothing.
void ModModule::drawLevelGlyph(kit::Canvas& canvas, const Knob* knob) const {
    if (!knob || !knob->isVisible()) return;
    const float s = scale();
    const float side = 13 * s;
    const float k = side / 24;
    const kit::Bounds b = knob->bounds();
    const float x = b.x + (b.width - side) / 2;
    const float y = b.y + b.height - 3 * s;
    canvas.setColor(kit::Color(theme::kTextBright));
    canvas.roundedTriangle({x + 3.5f * k, y + 19 * k}, {x + 20.5f * k, y + 19 * k},
                           {x + 20.5f * k, y + 5.5f * k}, 1.6f * k);
}

// Every glyph is drawn on a 24-unit grid scaled by size / 24, in whatever colour the caller set.
// ModIconButton uses it too. An icon the switch does not list draws nothing.
void drawModuleIcon(kit::Canvas& canvas, ModModule::Icon icon, float x, float y, float size,
                    float stroke) {
    const float k = size / 24;
    const auto at = [=](float gx, float gy) { return kit::Point{x + gx * k, y + gy * k}; };
    switch (icon) {
    case ModModule::Midi: {
        canvas.ring(x + 3.8f * k, y + 3.8f * k, 16.4f * k, stroke);
        constexpr float kPin = 2.624f;
        for (int i = 0; i < 5; ++i) {
            // The five pins sit at 0°, 45°, 90°, 135° and 180°, on a radius of 5.084 units around
            // the grid centre (12, 12), which puts them on the upper half.
            const float theta = float(i) * std::numbers::pi_v<float> / 4;
            const kit::Point c = at(12 + 5.084f * std::cos(theta), 12 - 5.084f * std::sin(theta));
            canvas.circle(c.x - kPin * k / 2, c.y - kPin * k / 2, kPin * k);
        }
        canvas.fillRoundedRect(x + 9.95f * k, y + 16.428f * k, 4.1f * k, 1.968f * k, 0.984f * k);
        break;
    }
    case ModModule::Envelope: {
        const kit::Point points[] = {at(2.5f, 19), at(7.5f, 5), at(12, 12.5f), at(16.5f, 12.5f),
                                     at(21.5f, 19)};
        canvas.polyline(points, stroke);
        break;
    }
    case ModModule::Lfo:
        canvas.quadratic(at(2.5f, 12), at(7.25f, 2), at(12, 12), stroke);
        canvas.quadratic(at(12, 12), at(16.75f, 22), at(21.5f, 12), stroke);
        break;
    case ModModule::FunctionGenerator:
        canvas.quadratic(at(2.5f, 18), at(6.5f, 6), at(9, 6), stroke);
        canvas.quadratic(at(9, 6), at(15, 6), at(21.5f, 18), stroke);
        break;
    case ModModule::Sequencer: {
        constexpr float kBarX[] = {3, 8, 13, 18};
        constexpr float kBarTop[] = {12, 6, 14.5f, 9};
        for (int i = 0; i < 4; ++i)
            canvas.fillRect(x + kBarX[i] * k, y + kBarTop[i] * k, 3.5f * k, (18 - kBarTop[i]) * k);
        canvas.fillRect(x + 2.5f * k, y + 18 * k, 19.5f * k, stroke);
        break;
    }
    case ModModule::Keyboard: {
        canvas.roundedRectBorder(x + 3 * k, y + 7 * k, 18 * k, 10 * k, 0, stroke);
        for (const float cx : {7.5f, 12.0f, 16.5f})
            canvas.fillRect(x + cx * k - stroke / 2, y + 7 * k, stroke, 10 * k);
        for (const float kx : {6.2f, 15.2f})
            canvas.fillRect(x + kx * k, y + 7 * k, 2.6f * k, 6 * k);
        break;
    }
    }
}

} // namespace zorvalinth
