#include "editor/AlgorithmPopup.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/PopupShadow.h"
#include "core/AlgorithmTable.h"
#include "core/Operators.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"

#include <cmath>
#include <string>

namespace zorvalinth {
namespace {

constexpr float kMargin = 12;
constexpr float kCell = 18;
constexpr float kCellPitch = 22;
constexpr int kCustom = dsp::kAlgorithmCount; // the "Algorithm" value of the custom graph

constexpr std::uint32_t kPanel = 0xff141411;
constexpr std::uint32_t kInert = 0xff141414;
constexpr std::uint32_t kSwitchHover = 0xff3a3a3a;
constexpr std::uint32_t kAudibleOn = 0xff00d9d9;
constexpr std::uint32_t kCloseHover = 0xffe8e8e8;
constexpr std::uint32_t kPresetsLabel = 0x99ffffff;
constexpr std::uint32_t kCurrentAlgorithm = 0xff3fadae;

// Pair k of operators (a, b), a modulating b, 0-based: the bit order of the graph's edge mask.
constexpr int kPairFrom[6] = {0, 0, 0, 1, 1, 2};
constexpr int kPairTo[6] = {1, 2, 3, 2, 3, 3};

// The pair a live matrix cell stands for, -1 for the cells on and below the diagonal.
int pairOf(int row, int column) {
    for (int k = 0; k < 6; ++k)
        if (kPairFrom[k] == row && kPairTo[k] == column) return k;
    return -1;
}

} // namespace

int AlgorithmPopup::currentAlgorithm() const {
    const ParameterState* state = rig_.find(param::kAlgorithm);
    return state ? int(std::lround(state->plain())) : kCustom;
}

void AlgorithmPopup::refresh() {
    const int a = currentAlgorithm();
    const auto graph = rig_.algorithmGraph();
    if (a == algorithm_ && graph[0] == edges_ && graph[1] == audible_) return;
    algorithm_ = a;
    edges_ = graph[0];
    audible_ = graph[1];
    redraw();
}

float AlgorithmPopup::matrixLeft() const {
    const float s = scale();
    return (width() - 24 * s - 120 * s) / 2 + kMargin * s;
}

float AlgorithmPopup::presetsLeft() const {
    const float s = scale();
    return (width() - 24 * s - 240 * s) / 2 + kMargin * s + 2 * s;
}

kit::Bounds AlgorithmPopup::cellBox(int row, int column) const {
    const float s = scale();
    return {matrixLeft() + 20 * s + kCellPitch * s * float(column - 1) + 2 * s,
            44 * s + kCellPitch * s * float(row), kCell * s, kCell * s};
}

kit::Bounds AlgorithmPopup::audibleBox(int row) const {
    const float s = scale();
    return {matrixLeft() + 100 * s, 44 * s + kCellPitch * s * float(row), kCell * s, kCell * s};
}

kit::Bounds AlgorithmPopup::algorithmBox(int index) const {
    const float s = scale();
    return {presetsLeft() + 24 * s * float(index % 10), 160 * s + 24 * s * float(index / 10),
            20 * s, 20 * s};
}

kit::Bounds AlgorithmPopup::closeBox() const {
    const float s = scale();
    return {width() - 40 * s, 26 * s, 14 * s, 14 * s};
}

AlgorithmPopup::Hit AlgorithmPopup::hitTest(kit::Point p) const {
    if (closeBox().contains(p)) return {4, 0};
    for (int row = 0; row < kOperatorCount; ++row) {
        for (int column = 1; column < kOperatorCount; ++column) {
            const int pair = pairOf(row, column);
            if (pair >= 0 && cellBox(row, column).contains(p)) return {1, pair};
        }
        if (audibleBox(row).contains(p)) return {2, row};
    }
    for (int i = 0; i < dsp::kAlgorithmCount; ++i)
        if (algorithmBox(i).contains(p)) return {3, i};
    return {};
}

HelpEntry AlgorithmPopup::helpAt(kit::Point p) const {
    const float m = kMargin * scale();
    if (p.x < m || p.x >= width() - m || p.y < m || p.y >= height() - m) return {};
    return {"Algorithm",
            "The column of numbers is the operators as sources; the row across the top is the "
            "destinations. Click a grey square to turn a connection on, and click it again to "
            "turn it off. An operator's switch under OUT makes it audible."};
}

void AlgorithmPopup::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float w = width();
    const float h = height();
    const float m = kMargin * s;
    drawPopupShadow(canvas, m, m, w - 2 * m, h - 2 * m, s);
    canvas.setColor(kit::Color(kPanel));
    canvas.fillRoundedRect(m, m, w - 2 * m, h - 2 * m, 5 * s);
    canvas.setColor(kit::Color(theme::kPopupOutline));
    canvas.roundedRectBorder(m, m, w - 2 * m, h - 2 * m, 5 * s, s);

    const int a = currentAlgorithm();
    const auto [edges, audible] = rig_.algorithmGraph();

    const kit::Font label = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    canvas.setColor(kit::Color(theme::kTextSecondary));
    for (int column = 1; column < kOperatorCount; ++column)
        canvas.text(std::to_string(column + 1), label, kit::Justification::Center,
                    cellBox(0, column).x, 26 * s, kCell * s, 16 * s);
    canvas.text("OUT", label, kit::Justification::Center, audibleBox(0).x - 5.5f * s, 26 * s,
                29 * s, 16 * s);
    for (int row = 0; row < kOperatorCount; ++row)
        canvas.text(std::to_string(row + 1), label, kit::Justification::Center, matrixLeft(),
                    cellBox(row, 1).y, 20 * s, kCell * s);

    const auto fillCell = [&](const kit::Bounds& b, std::uint32_t colour) {
        canvas.setColor(kit::Color(colour));
        canvas.fillRoundedRect(b.x, b.y, b.width, b.height, 4 * s);
    };
    for (int row = 0; row < kOperatorCount; ++row) {
        for (int column = 1; column < kOperatorCount; ++column) {
            const int pair = pairOf(row, column);
            const bool hovered = hover_ == Hit{1, pair};
            fillCell(cellBox(row, column), pair < 0              ? kInert
                                           : (edges >> pair & 1) ? theme::kOrange
                                           : hovered             ? kSwitchHover
                                                                 : theme::kControlPressed);
        }
        const bool hovered = hover_ == Hit{2, row};
        fillCell(audibleBox(row), (audible >> row & 1) ? kAudibleOn
                                  : hovered            ? kSwitchHover
                                                       : theme::kControlPressed);
    }

    const kit::Bounds close = closeBox();
    const float inset = 0.28f * 14 * s;
    canvas.setColor(kit::Color(hover_.kind == 4 ? kCloseHover : theme::kTextSecondary));
    canvas.line({close.x + inset, close.y + inset}, {close.right() - inset, close.bottom() - inset},
                1.4f * s);
    canvas.line({close.x + inset, close.bottom() - inset}, {close.right() - inset, close.y + inset},
                1.4f * s);

    canvas.setColor(kit::Color(kPresetsLabel));
    canvas.text("PRESETS", makeFont(ovclap::FontWeight::Semibold, 11 * s, dpiScale()),
                kit::Justification::Left, presetsLeft() - 2 * s, 144 * s, 240 * s, 16 * s);
    for (int i = 0; i < dsp::kAlgorithmCount; ++i) {
        const bool current = a == i;
        const kit::Bounds b = algorithmBox(i);
        fillCell(b, current               ? kCurrentAlgorithm
                    : hover_ == Hit{3, i} ? kSwitchHover
                                          : theme::kControlPressed);
        canvas.setColor(kit::Color(current ? theme::kTextBright : theme::kTextSecondary));
        canvas.text(std::to_string(i + 1), label, kit::Justification::Center, b.x, b.y, b.width,
                    b.height);
    }
}

void AlgorithmPopup::setCustomGraph(std::uint8_t edges, std::uint8_t audible) {
    rig_.customEdges.store(edges, std::memory_order_relaxed);
    rig_.customAudible.store(audible, std::memory_order_relaxed);
}

void AlgorithmPopup::switchToCustom() {
    if (ParameterState* state = rig_.find(param::kAlgorithm)) {
        if (state->plain() != kCustom) {
            rig_.beginGesture(param::kAlgorithm);
            rig_.setValue(param::kAlgorithm, kCustom);
            rig_.endGesture(param::kAlgorithm);
        }
        // The graph is no parameter: the slot and the page repaint through the counter.
        state->bumpChangeCount();
    }
    redraw();
}

void AlgorithmPopup::selectFactory(int index) {
    if (ParameterState* state = rig_.find(param::kAlgorithm)) {
        const std::uint16_t routing = dsp::algorithmRouting(index);
        setCustomGraph(std::uint8_t(routing & 0xFF), std::uint8_t(routing >> 8));
        rig_.beginGesture(param::kAlgorithm);
        rig_.setValue(param::kAlgorithm, index);
        rig_.endGesture(param::kAlgorithm);
        state->bumpChangeCount();
    }
    redraw();
}

void AlgorithmPopup::mouseDown(const kit::MouseEvent& event) {
    const Hit hit = hitTest(event.position);
    const auto [edges, audible] = rig_.algorithmGraph();
    switch (hit.kind) {
    case 1:
        setCustomGraph(std::uint8_t(edges ^ (1u << hit.index)), audible);
        switchToCustom();
        break;
    case 2:
        setCustomGraph(edges, std::uint8_t(audible ^ (1u << hit.index)));
        switchToCustom();
        break;
    case 3:
        selectFactory(hit.index);
        break;
    case 4:
        if (onClose) onClose();
        break;
    default:
        break;
    }
}

void AlgorithmPopup::mouseMove(const kit::MouseEvent& event) {
    const Hit hit = hitTest(event.position);
    if (hit == hover_) return;
    hover_ = hit;
    setCursor(hit.kind != 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void AlgorithmPopup::mouseExit(const kit::MouseEvent&) {
    if (hover_.kind == 0) return;
    hover_ = {};
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

} // namespace zorvalinth
