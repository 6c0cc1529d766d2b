// Points and rectangles of the GUI kit, in logical units (x grows right, y grows down).
#pragma once

#include <algorithm>
#include <cmath>

namespace kit {

/// A position or a displacement.
template <typename T> struct BasePoint {
    T x{};
    T y{};

    constexpr BasePoint() = default;
    constexpr BasePoint(T px, T py) : x(px), y(py) {}

    constexpr BasePoint operator+(BasePoint other) const { return {x + other.x, y + other.y}; }
    constexpr BasePoint operator-(BasePoint other) const { return {x - other.x, y - other.y}; }
    constexpr BasePoint operator*(T factor) const { return {x * factor, y * factor}; }
    constexpr BasePoint& operator+=(BasePoint other) { return *this = *this + other; }
    constexpr BasePoint& operator-=(BasePoint other) { return *this = *this - other; }
    constexpr bool operator==(const BasePoint&) const = default;

    [[nodiscard]] T length() const { return std::hypot(x, y); }
};

using Point = BasePoint<float>;

/// An axis-aligned rectangle; empty when its width or height is not positive.
struct Bounds {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr Bounds() = default;
    constexpr Bounds(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}

    [[nodiscard]] constexpr float right() const { return x + width; }
    [[nodiscard]] constexpr float bottom() const { return y + height; }
    [[nodiscard]] constexpr Point position() const { return {x, y}; }
    [[nodiscard]] constexpr bool isEmpty() const { return width <= 0 || height <= 0; }

    /// Left and top edges inside, right and bottom edges outside.
    [[nodiscard]] constexpr bool contains(Point p) const {
        return p.x >= x && p.y >= y && p.x < right() && p.y < bottom();
    }
    [[nodiscard]] constexpr bool intersects(const Bounds& other) const {
        return !intersection(other).isEmpty();
    }
    [[nodiscard]] constexpr Bounds intersection(const Bounds& other) const {
        const float left = std::max(x, other.x);
        const float top = std::max(y, other.y);
        return {left, top, std::max(0.0f, std::min(right(), other.right()) - left),
                std::max(0.0f, std::min(bottom(), other.bottom()) - top)};
    }
    /// Smallest rectangle holding both; an empty side is ignored.
    [[nodiscard]] constexpr Bounds united(const Bounds& other) const {
        if (isEmpty()) return other;
        if (other.isEmpty()) return *this;
        const float left = std::min(x, other.x);
        const float top = std::min(y, other.y);
        return {left, top, std::max(right(), other.right()) - left,
                std::max(bottom(), other.bottom()) - top};
    }
    [[nodiscard]] constexpr Bounds translated(Point offset) const {
        return {x + offset.x, y + offset.y, width, height};
    }
    [[nodiscard]] constexpr Bounds reduced(float amount) const {
        return {x + amount, y + amount, width - 2 * amount, height - 2 * amount};
    }
    constexpr bool operator==(const Bounds&) const = default;
};

} // namespace kit
