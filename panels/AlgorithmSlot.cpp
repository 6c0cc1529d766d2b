#include "panels/AlgorithmSlot.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>

namespace zorvalinth {
namespace {

constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
constexpr std::uint32_t kLine = 0xff8c8c8c;
constexpr std::uint32_t kCarrier = 0xff3fadae;
constexpr std::uint32_t kBoxOutlineHover = 0xff5a5a5a;
constexpr std::uint32_t kArrowHover = 0xffe8e8e8;
constexpr float kBusY = 53;
constexpr float kHalfBlock = 4.4f;

} // namespace

AlgorithmSlot::AlgorithmSlot() : ScaledFrame("algorithm_slot") {}

AlgorithmSlot::~AlgorithmSlot() {
    onOpen = nullptr;
    onStep = nullptr;
}

void AlgorithmSlot::setGraph(std::array<std::uint8_t, 2> graph) {
    if (graph[0] == edges_ && graph[1] == audible_) return;
    edges_ = graph[0];
    audible_ = graph[1];
    redraw();
}

AlgorithmSlot::Zone AlgorithmSlot::zoneAt(kit::Point point) const {
    const float k = unit();
    if (point.y < 4 * k || point.y >= 64 * k || point.x < 0) return None;
    if (point.x < 14 * k) return LeftArrow;
    if (point.x < 74 * k) return Diagram;
    if (point.x < 88 * k) return RightArrow;
    return None;
}

std::array<int, kOperatorCount> AlgorithmSlot::operatorLevels(std::uint8_t edges) {
    std::array<int, kOperatorCount> level{};
    // Destinations always have higher numbers, so walking down finds their levels first.
    for (int op = kOperatorCount - 1; op >= 0; --op)
        for (int j = 0; j < 6; ++j)
            if ((edges >> j & 1) && kPairs[j][0] == op)
                level[std::size_t(op)] =
                    std::max(level[std::size_t(op)], 1 + level[std::size_t(kPairs[j][1])]);
    return level;
}

std::array<kit::Point, kOperatorCount> AlgorithmSlot::operatorCentres(float k) const {
    const std::array<int, kOperatorCount> level = operatorLevels(edges_);
    const int rows = 1 + *std::max_element(level.begin(), level.end());
    const float spacing = rows >= 2 ? 34.2f * k / float(rows - 1) : 0;
    std::array<kit::Point, kOperatorCount> centre{};
    for (int op = 0; op < kOperatorCount; ++op) {
        int position = 0, count = 0;
        for (int other = 0; other < kOperatorCount; ++other)
            if (level[std::size_t(other)] == level[std::size_t(op)]) {
                position += other < op;
                ++count;
            }
        centre[std::size_t(op)] = {20 * k + 48 * k / float(count) * (float(position) + 0.5f),
                                   48.6f * k - float(level[std::size_t(op)]) * spacing};
    }
    return centre;
}

void AlgorithmSlot::draw(kit::Canvas& canvas) {
    const float k = unit();
    const float s = scale();
    canvas.setColor(kit::Color(theme::kControl));
    canvas.fillRoundedRect(14 * k, 4 * k, 60 * k, 60 * k, 7 * k);
    canvas.setColor(kit::Color(hoverZone_ == Diagram ? kBoxOutlineHover : theme::kOutline));
    canvas.roundedRectBorder(14 * k, 4 * k, 60 * k, 60 * k, 7 * k, s);

    const std::array<kit::Point, kOperatorCount> c = operatorCentres(k);
    canvas.setColor(kit::Color(kLine));
    for (int j = 0; j < 6; ++j) {
        if (!(edges_ >> j & 1)) continue;
        const kit::Point from = c[std::size_t(kPairs[j][0])], to = c[std::size_t(kPairs[j][1])];
        canvas.line({from.x, from.y + kHalfBlock * k}, {to.x, to.y - kHalfBlock * k}, k);
    }
    int first = -1, last = -1;
    for (int op = 0; op < kOperatorCount; ++op) {
        if (!(audible_ >> op & 1)) continue;
        const kit::Point p = c[std::size_t(op)];
        canvas.line({p.x, p.y + kHalfBlock * k}, {p.x, kBusY * k}, k);
        if (first < 0) first = op;
        last = op;
    }
    if (first >= 0 && first != last)
        canvas.line({c[std::size_t(first)].x, kBusY * k}, {c[std::size_t(last)].x, kBusY * k}, k);

    for (int op = 0; op < kOperatorCount; ++op) {
        const kit::Point p = c[std::size_t(op)];
        canvas.setColor(kit::Color((audible_ >> op & 1) ? kCarrier : theme::kOrange));
        canvas.fillRoundedRect(p.x - 6 * k, p.y - kHalfBlock * k, 12 * k, 2 * kHalfBlock * k,
                               2.5f * k);
    }

    const float top = 30.25f * k, bottom = 37.75f * k, middle = 34 * k;
    canvas.setColor(kit::Color(hoverZone_ == LeftArrow ? kArrowHover : theme::kTextSecondary));
    canvas.roundedTriangle({3.25f * k, middle}, {10.75f * k, top}, {10.75f * k, bottom}, k);
    canvas.setColor(kit::Color(hoverZone_ == RightArrow ? kArrowHover : theme::kTextSecondary));
    canvas.roundedTriangle({84.75f * k, middle}, {77.25f * k, top}, {77.25f * k, bottom}, k);

    canvas.setColor(kit::Color(theme::kTextBright));
    canvas.text("Algorithm", makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale()),
                kit::Justification::Center, 0, 64 * k, width(), 15 * s);
}

void AlgorithmSlot::mouseDown(const kit::MouseEvent& event) {
    switch (zoneAt(event.position)) {
    case LeftArrow:
        if (onStep) onStep(-1);
        break;
    case Diagram:
        if (onOpen) onOpen();
        break;
    case RightArrow:
        if (onStep) onStep(+1);
        break;
    case None:
        break;
    }
}

void AlgorithmSlot::mouseMove(const kit::MouseEvent& event) {
    setHoverZone(zoneAt(event.position));
}

void AlgorithmSlot::mouseExit(const kit::MouseEvent&) {
    setHoverZone(None);
}

void AlgorithmSlot::setHoverZone(Zone zone) {
    if (zone == hoverZone_) return;
    hoverZone_ = zone;
    setCursor(zone == None ? kit::MouseCursor::Arrow : kit::MouseCursor::Pointing);
    redraw();
}

} // namespace zorvalinth
