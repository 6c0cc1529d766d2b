#include "panels/StrokeLettering.h"

#include "platform/gui/graphics/canvas.h"

#include <numbers>

namespace zorvalinth {
namespace {

constexpr float kLetteringPi = std::numbers::pi_v<float>;
constexpr float kRing = 13; // ring diameter and x-height, units
constexpr float kLetterGap = 4;
constexpr float kNarrowGap = 6.5f; // between two of 'i' and 'l', which would crowd otherwise

// Strokes in glyph units, placed and scaled once per glyph.
class GlyphPen {
public:
    GlyphPen(kit::Canvas& canvas, float x, float topY, float unit)
        : canvas_(canvas), x_(x), y_(topY), unit_(unit), thickness_(1.5f * unit) {}

    void line(float x0, float y0, float x1, float y1) {
        canvas_.line(at(x0, y0), at(x1, y1), thickness_, kit::LineCap::Round);
    }
    // The stroke's centre follows the circle of diameter `size` whose box starts at (x, y).
    void ring(float x, float y, float size = kRing) {
        const Box b = box(x, y, size);
        canvas_.ring(b.x, b.y, b.side, thickness_);
    }
    void arc(float x, float y, float size, float centreAngle, float halfExtent) {
        const Box b = box(x, y, size);
        canvas_.arc(b.x, b.y, b.side, thickness_, centreAngle, halfExtent);
    }
    void dot(float cx, float cy, float diameter) {
        const kit::Point c = at(cx, cy);
        const float d = diameter * unit_;
        canvas_.circle(c.x - d / 2, c.y - d / 2, d);
    }

private:
    struct Box {
        float x, y, side;
    };
    [[nodiscard]] kit::Point at(float x, float y) const { return {x_ + x * unit_, y_ + y * unit_}; }
    [[nodiscard]] Box box(float x, float y, float size) const {
        const kit::Point p = at(x, y);
        return {p.x - thickness_ / 2, p.y - thickness_ / 2, size * unit_ + thickness_};
    }

    kit::Canvas& canvas_;
    float x_, y_, unit_, thickness_;
};

bool isNarrow(char c) {
    return c == 'i' || c == 'l';
}

// The shoulder shared by h, m, n: the top half of a ring from (x, 0) and its right stem.
void shoulder(GlyphPen& pen, float x) {
    pen.arc(x, 0, kRing, 3 * kLetteringPi / 2, kLetteringPi / 2);
    pen.line(x + 13, 6.5f, x + 13, 13);
}

} // namespace

float strokeAdvance(char c) {
    switch (c) {
    case ' ':
        return 6;
    case 'f':
    case 't':
        return 9;
    case 'i':
    case 'l':
        return 1.5f;
    case 'k':
        return 10;
    case 'm':
        return 26;
    case 'r':
    case 'v':
        return 11;
    case 'w':
        return 22;
    default:
        return 13;
    }
}

void drawStrokeGlyph(kit::Canvas& canvas, char c, float x, float topY, float unit) {
    GlyphPen pen(canvas, x, topY, unit);
    switch (c) {
    case 'a':
        pen.ring(0, 0);
        pen.line(13, 0, 13, 13);
        break;
    case 'b':
        pen.line(0, -13, 0, 13);
        pen.ring(0, 0);
        break;
    case 'd':
        pen.ring(0, 0);
        pen.line(13, -13, 13, 13);
        break;
    case 'e':
        pen.line(0, 6.5f, 13, 6.5f);
        pen.arc(0, 0, kRing, 3.6215582f, 2.661627f);
        break;
    case 'f':
        pen.line(4.5f, -8.5f, 4.5f, 13);
        pen.arc(4.5f, -13, 9, 5 * kLetteringPi / 4, kLetteringPi / 4);
        pen.line(0, 0, 9, 0);
        break;
    case 'g': // the 'q' with its stem turned back into a hook, so "grindel" can be written
        pen.ring(0, 0);
        pen.line(13, 0, 13, 19.5f);
        pen.arc(0, 13, kRing, kLetteringPi / 2, kLetteringPi / 2);
        break;
    case 'h':
        pen.line(0, -13, 0, 13);
        shoulder(pen, 0);
        break;
    case 'i':
        pen.line(0, 0, 0, 13);
        pen.dot(0, -4, 2);
        break;
    case 'k':
        pen.line(0, -13, 0, 13);
        pen.line(0, 6.5f, 10, 0);
        pen.line(0, 6.5f, 10, 13);
        break;
    case 'l':
        pen.line(0, -13, 0, 13);
        break;
    case 'm':
        pen.line(0, 0, 0, 13);
        shoulder(pen, 0);
        shoulder(pen, 13);
        break;
    case 'n':
        pen.line(0, 0, 0, 13);
        shoulder(pen, 0);
        break;
    case 'o':
        pen.ring(0, 0);
        break;
    case 'p':
        pen.line(0, 0, 0, 26);
        pen.ring(0, 0);
        break;
    case 'q':
        pen.ring(0, 0);
        pen.line(13, 0, 13, 26);
        break;
    case 'r':
        pen.line(0, 0, 0, 13);
        pen.arc(0, 0, 11, 3 * kLetteringPi / 2, kLetteringPi / 2);
        break;
    case 's':
        pen.line(3.25f, 0, 13, 0);
        pen.arc(0, 0, 6.5f, kLetteringPi, kLetteringPi / 2);
        pen.line(3.25f, 6.5f, 9.75f, 6.5f);
        pen.arc(6.5f, 6.5f, 6.5f, 0, kLetteringPi / 2);
        pen.line(0, 13, 9.75f, 13);
        break;
    case 't':
        pen.line(4.5f, -6.5f, 4.5f, 13);
        pen.line(0, 0, 9, 0);
        break;
    case 'u':
        pen.line(0, 0, 0, 6.5f);
        pen.arc(0, 0, kRing, kLetteringPi / 2, kLetteringPi / 2);
        pen.line(13, 0, 13, 13);
        break;
    case 'v':
        pen.line(0, 0, 5.5f, 13);
        pen.line(5.5f, 13, 11, 0);
        break;
    case 'w':
        pen.line(0, 0, 5.5f, 13);
        pen.line(5.5f, 13, 11, 0);
        pen.line(11, 0, 16.5f, 13);
        pen.line(16.5f, 13, 22, 0);
        break;
    default:
        break; // advance only
    }
}

void drawStrokeText(kit::Canvas& canvas, const char* text, float centreX, float topY, float unit) {
    if (text == nullptr || *text == '\0') return;
    auto gapAfter = [](const char* p) {
        if (p[1] == '\0') return 0.0f;
        return isNarrow(p[0]) && isNarrow(p[1]) ? kNarrowGap : kLetterGap;
    };
    float total = 0;
    for (const char* p = text; *p != '\0'; ++p)
        total += strokeAdvance(*p) + gapAfter(p);
    float x = centreX - total * unit / 2;
    for (const char* p = text; *p != '\0'; ++p) {
        drawStrokeGlyph(canvas, *p, x, topY, unit);
        x += (strokeAdvance(*p) + gapAfter(p)) * unit;
    }
}

} // namespace zorvalinth
