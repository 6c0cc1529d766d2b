/*
 * Draws onto a Bitmap through a cairo context whose surface shares the bitmap's pixels. Impl holds
 * that context together with the region's origin, size and dpi scale, and resetMatrix maps region
 * units to device pixels. Each drawing call builds a path, then applyPaint sets the blend operator
 * and the source (the flat colour, or a linear gradient when one is set) and fills or strokes.
 * Masks (coverage, shadows, small discs) and glyphs are placed in device pixels under an identity
 * matrix, with the paint set first in region space. setRegion must come before drawing, since it
 * resets the clip and the paint; setColor clears any gradient.
 */
#include "platform/gui/graphics/canvas.h"

#include "platform/gui/graphics/detail/cairo_paths.h"
#include "platform/gui/graphics/detail/canvas_impl.h"
#include "platform/gui/graphics/detail/disc_masks.h"
#include "platform/gui/graphics/detail/font_face.h"
#include "platform/gui/graphics/detail/shadow_mask.h"
#include "platform/gui/graphics/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {
namespace {

using detail::circlePath;
using detail::roundedRectPath;

// A colour as cairo takes it: red, green and blue times the brightness factor, and every
// channel clamped to 0..1.
struct DeviceRgba {
    double red, green, blue, alpha;
};

// Brightness scales only red, green and blue, and each is clamped afterwards: red 0.6 with hdr 2
// gives 1.0. cairo takes straight, not premultiplied, components.
DeviceRgba deviceRgba(const Color& color) {
    const float hdr = color.hdr();
    const auto clamped = [](float value) { return double(std::clamp(value, 0.0f, 1.0f)); };
    return {clamped(color.red() * hdr), clamped(color.green() * hdr), clamped(color.blue() * hdr),
            clamped(color.alpha())};
}

// The caller must already stand at `from`; this only adds the curve.
void quadraticPath(cairo_t* cr, Point from, Point control, Point to) {
    // The cubic with the same curve: control points two thirds of the way to the quadratic's.
    const Point c1 = from + (control - from) * (2.0f / 3.0f);
    // from (0,0), control (3,0), to (3,3) give c1 = (2,0) and c2 = (3,1).
    const Point c2 = to + (control - to) * (2.0f / 3.0f);
    cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, to.x, to.y);
}

void pathOf(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    // The current point is tracked because a quadratic needs its start as a Point.
    Point current;
    for (const auto& segment : path.segments()) {
        switch (segment.verb) {
        case Path::Verb::Move:
            cairo_move_to(cr, segment.to.x, segment.to.y);
            break;
        case Path::Verb::Line:
            cairo_line_to(cr, segment.to.x, segment.to.y);
            break;
        case Path::Verb::Quadratic:
            // A quadratic with nothing to start from becomes a move to its end.
            if (cairo_has_current_point(cr))
                quadraticPath(cr, current, segment.control, segment.to);
            else
                cairo_move_to(cr, segment.to.x, segment.to.y);
            break;
        case Path::Verb::Close:
            cairo_close_path(cr);
            break;
        }
        // After close_path, cairo's current point is the subpath's start, so `current` follows
        // that too.
        if (cairo_has_current_point(cr)) {
            double x = 0, y = 0;
            cairo_get_current_point(cr, &x, &y);
            current = {float(x), float(y)};
        }
    }
}

float cross(Point a, Point b) {
    // The sign of this z component tells which way the path turns from a to b.
    return a.x * b.y - a.y * b.x;
}

Point normalized(Point p) {
    const float length = p.length();
    // A zero vector stays zero instead of dividing by zero.
    return length > 0 ? p * (1.0f / length) : Point{};
}

} // namespace

namespace detail {

void setSourceColor(cairo_t* cr, const Color& color) {
    const DeviceRgba c = deviceRgba(color);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

} // namespace detail

// The surface shares the bitmap's pixels. A non-positive dpi counts as 1, and width and height are
// in region units: 200 pixels at dpi 2 is 100.
Canvas::Impl::Impl(Bitmap& bitmap, float dpiScale)
    : target(bitmap),
      surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.pixels()),
                                                  CAIRO_FORMAT_ARGB32, bitmap.width(),
                                                  bitmap.height(), bitmap.width() * 4)),
      cr(cairo_create(surface.get())), dpi(dpiScale > 0 ? dpiScale : 1.0f),
      width(float(bitmap.width()) / dpi), height(float(bitmap.height()) / dpi) {
    resetMatrix();
}

void Canvas::Impl::resetMatrix() {
    cairo_identity_matrix(cr.get());
    // A region point p lands at (origin + p) × dpi: origin (10,0), dpi 2 and point (5,5) give
    // (30,10).
    cairo_translate(cr.get(), double(origin.x) * dpi, double(origin.y) * dpi);
    cairo_scale(cr.get(), dpi, dpi);
}

void Canvas::Impl::applyOperator() {
    cairo_set_operator(cr.get(),
                       blend == BlendMode::Add ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER);
}

void Canvas::Impl::applyPaint() {
    applyOperator();
    if (!gradient) {
        detail::setSourceColor(cr.get(), color);
        return;
    }
    // The gradient's ends are read in the user space current when it is set, and PAD extends the
    // end colours beyond them.
    detail::PatternPtr pattern(cairo_pattern_create_linear(gradient->start.x, gradient->start.y,
                                                           gradient->end.x, gradient->end.y));
    for (const auto& [offset, stop] : {std::pair{0.0, gradient->from}, {1.0, gradient->to}}) {
        const DeviceRgba c = deviceRgba(stop);
        cairo_pattern_add_color_stop_rgba(pattern.get(), offset, c.red, c.green, c.blue, c.alpha);
    }
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    // cairo keeps its own reference, so PatternPtr may release the pattern afterwards.
    cairo_set_source(cr.get(), pattern.get());
}

void Canvas::Impl::fillPath() {
    applyPaint();
    cairo_fill(cr.get());
}

void Canvas::Impl::strokePath(float lineWidth, LineCap cap) {
    cairo_t* context = cr.get();
    cairo_set_line_width(context, lineWidth);
    // Round caps go with round joins and butt caps with mitred ones.
    cairo_set_line_cap(context, cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(context,
                        cap == LineCap::Round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    applyPaint();
    cairo_stroke(context);
}

Canvas::Canvas(Bitmap& target, float dpiScale) : impl_(std::make_unique<Impl>(target, dpiScale)) {}

Canvas::~Canvas() = default;

void Canvas::setRegion(Point origin, float width, float height, Bounds clip) {
    Impl& s = *impl_;
    cairo_t* cr = s.cr.get();
    s.origin = origin;
    s.width = width;
    s.height = height;
    // Each region starts with opaque black, no gradient and normal blending.
    s.color = Color(0xff000000u);
    s.gradient.reset();
    s.blend = BlendMode::Alpha;
    cairo_reset_clip(cr);
    // The clip is set in device space before the new origin applies: clip values are region units
    // from the bitmap's corner, times dpi.
    cairo_identity_matrix(cr);
    // Whole device pixels keep cairo on its fast rectangular clip and let neighbours tile.
    const double left = std::round(clip.x * s.dpi);
    const double top = std::round(clip.y * s.dpi);
    const double right = std::round(clip.right() * s.dpi);
    const double bottom = std::round(clip.bottom() * s.dpi);
    cairo_rectangle(cr, left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
    cairo_clip(cr);
    s.resetMatrix();
}

void Canvas::coverage(const Coverage& coverage, float x, float y) {
    if (coverage.isEmpty()) return;
    Impl& s = *impl_;
    cairo_t* cr = s.cr.get();
    // Cairo only reads the bytes while masking here.
    const detail::SurfacePtr mask(cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(coverage.data()), CAIRO_FORMAT_A8, coverage.width(),
        coverage.height(), coverage.stride()));
    const Point at = s.toDevice({x, y});
    cairo_save(cr);
    // The paint is set before the identity matrix so a gradient keeps region coordinates; save and
    // restore bring back the matrix and source afterwards.
    s.applyPaint();
    cairo_identity_matrix(cr);
    // Under identity, one coverage byte covers one device pixel at a whole-pixel position.
    cairo_mask_surface(cr, mask.get(), std::round(at.x), std::round(at.y));
    cairo_restore(cr);
}

float Canvas::width() const {
    return impl_->width;
}

float Canvas::height() const {
    return impl_->height;
}

float Canvas::dpiScale() const {
    return impl_->dpi;
}

double Canvas::time() const {
    return impl_->time;
}

void Canvas::setTime(double seconds) {
    impl_->time = seconds;
}

void Canvas::setColor(const Color& color) {
    impl_->color = color;
    impl_->gradient.reset();
}

void Canvas::setGradient(const Gradient& gradient) {
    impl_->gradient = gradient;
}

const Color& Canvas::color() const {
    return impl_->color;
}

void Canvas::setBlendMode(BlendMode mode) {
    impl_->blend = mode;
}

void Canvas::fill() {
    // The region's whole area, in its own units.
    fillRect(0, 0, impl_->width, impl_->height);
}

void Canvas::fillRect(float x, float y, float width, float height) {
    if (width <= 0 || height <= 0) return;
    cairo_new_path(impl_->cr.get());
    cairo_rectangle(impl_->cr.get(), x, y, width, height);
    impl_->fillPath();
}

void Canvas::fillRoundedRect(float x, float y, float width, float height, float radius) {
    if (width <= 0 || height <= 0) return;
    cairo_new_path(impl_->cr.get());
    // The radius is at least one device pixel, 1/dpi in region units.
    roundedRectPath(impl_->cr.get(), x, y, width, height, std::max(radius, 1.0f / impl_->dpi));
    impl_->fillPath();
}

void Canvas::roundedRectBorder(float x, float y, float width, float height, float radius,
                               float thickness) {
    if (width <= 0 || height <= 0 || thickness <= 0) return;
    const float r = std::max(radius, 1.0f / impl_->dpi);
    // A border as thick as half the shorter side leaves no hole: width 10 with thickness 5 is
    // drawn solid.
    if (2 * thickness >= std::min(width, height)) {
        fillRoundedRect(x, y, width, height, r);
        return;
    }
    cairo_t* cr = impl_->cr.get();
    cairo_new_path(cr);
    roundedRectPath(cr, x, y, width, height, r);
    // The inset outline with even-odd leaves only the band between the two; the inner radius
    // shrinks by the thickness and stops at 0.
    roundedRectPath(cr, x + thickness, y + thickness, width - 2 * thickness, height - 2 * thickness,
                    std::max(r - thickness, 0.0f));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    impl_->fillPath();
    // The default winding rule is put back for later fills.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Canvas::circle(float x, float y, float diameter) {
    if (diameter <= 0) return;
    const float r = diameter / 2;
    // A disc small enough for a prepared mask is painted from it; a larger one falls back to the
    // path.
    if (paintMaskedDisc({diameter, 0, 0}, x + r, y + r)) return;
    cairo_new_path(impl_->cr.get());
    circlePath(impl_->cr.get(), x + r, y + r, r);
    impl_->fillPath();
}

bool Canvas::paintMaskedDisc(const detail::DiscShape& shape, float centreX, float centreY) {
    Impl& s = *impl_;
    // The shape's sizes go from region units to device pixels; a disc over kMaxMaskedDiameter
    // gives false, so the caller draws it as a path.
    const detail::DiscShape device{shape.diameter * s.dpi, shape.innerDiameter * s.dpi,
                                   shape.fade * s.dpi};
    if (device.diameter > detail::kMaxMaskedDiameter) return false;
    s.applyPaint();
    const Point centre = s.toDevice({centreX, centreY});
    detail::paintDisc(s.cr.get(), device, centre.x, centre.y);
    return true;
}

void Canvas::fadeCircle(float x, float y, float diameter, float fadeWidth) {
    if (diameter <= 0) return;
    const double r = diameter / 2.0;
    const double cx = x + r;
    const double cy = y + r;
    // The fade cannot exceed the radius, so `solid` never goes below 0.
    const float fade = std::clamp(fadeWidth, 0.0f, float(r));
    if (paintMaskedDisc({diameter, 0, fade}, float(cx), float(cy))) return;
    // Diameter 20 with a fade of 4 gives r = 10 and solid = 0.6: full colour out to 6, then
    // falling to transparent at 10.
    const double solid = 1.0 - double(fade) / r;
    detail::PatternPtr pattern(cairo_pattern_create_radial(cx, cy, 0, cx, cy, r));
    const DeviceRgba c = deviceRgba(impl_->color);
    cairo_pattern_add_color_stop_rgba(pattern.get(), solid, c.red, c.green, c.blue, c.alpha);
    cairo_pattern_add_color_stop_rgba(pattern.get(), 1.0, c.red, c.green, c.blue, 0.0);
    cairo_t* cr = impl_->cr.get();
    impl_->applyOperator();
    cairo_set_source(cr, pattern.get());
    cairo_new_path(cr);
    circlePath(cr, cx, cy, r);
    cairo_fill(cr);
}

void Canvas::ring(float x, float y, float diameter, float thickness) {
    if (diameter <= 0 || thickness <= 0) return;
    // A thickness of at least the radius fills the whole disc.
    if (2 * thickness >= diameter) {
        circle(x, y, diameter);
        return;
    }
    const float r = diameter / 2;
    // The inner diameter is the outer one less a thickness on each side.
    if (paintMaskedDisc({diameter, diameter - 2 * thickness, 0}, x + r, y + r)) return;
    cairo_t* cr = impl_->cr.get();
    cairo_new_path(cr);
    circlePath(cr, x + r, y + r, r);
    circlePath(cr, x + r, y + r, r - thickness);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    impl_->fillPath();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Canvas::arc(float x, float y, float diameter, float thickness, float centerAngle,
                 float halfExtent) {
    if (diameter <= 0 || thickness <= 0) return;
    cairo_t* cr = impl_->cr.get();
    // The extent is taken as positive and capped at π, so the arc spans at most a full turn.
    // Angles are radians from +x, growing clockwise on screen.
    const float half = std::min(std::abs(halfExtent), float(std::numbers::pi));
    // The stroke is centred on this radius: diameter 20 and thickness 4 give r = 8, a band from 6
    // to 10.
    const double r = std::max(0.0f, (diameter - thickness) / 2);
    cairo_new_path(cr);
    cairo_arc(cr, x + diameter / 2.0, y + diameter / 2.0, r, centerAngle - half,
              centerAngle + half);
    impl_->strokePath(thickness, LineCap::Round);
}

void Canvas::line(Point from, Point to, float width, LineCap cap) {
    const Point points[] = {from, to};
    polyline(points, width, cap);
}

void Canvas::quadratic(Point from, Point control, Point to, float width, LineCap cap) {
    if (width <= 0) return;
    cairo_t* cr = impl_->cr.get();
    cairo_new_path(cr);
    cairo_move_to(cr, from.x, from.y);
    quadraticPath(cr, from, control, to);
    impl_->strokePath(width, cap);
}

void Canvas::polyline(std::span<const Point> points, float width, LineCap cap) {
    // Fewer than two points give no line at all.
    if (points.size() < 2 || width <= 0) return;
    cairo_t* cr = impl_->cr.get();
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    impl_->strokePath(width, cap);
}

void Canvas::triangle(Point a, Point b, Point c) {
    cairo_t* cr = impl_->cr.get();
    cairo_new_path(cr);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, c.x, c.y);
    cairo_close_path(cr);
    impl_->fillPath();
}

void Canvas::roundedTriangle(Point a, Point b, Point c, float radius) {
    const Point corners[] = {a, b, c};
    // The sign gives the winding; zero means the corners lie on one line, drawn as a plain
    // triangle.
    const float turn = cross(b - a, c - b);
    if (radius <= 0 || turn == 0) {
        triangle(a, b, c);
        return;
    }
    cairo_t* cr = impl_->cr.get();
    cairo_new_path(cr);
    for (int i = 0; i < 3; ++i) {
        const Point p = corners[i];
        const Point toPrevious = corners[(i + 2) % 3] - p;
        const Point toNext = corners[(i + 1) % 3] - p;
        const Point u = normalized(toPrevious);
        const Point v = normalized(toNext);
        // The angle between the two edges at this corner.
        const float angle = std::acos(std::clamp(u.x * v.x + u.y * v.y, -1.0f, 1.0f));
        const float tanHalf = std::tan(angle / 2);
        // A corner may use at most half of each edge, so neighbouring corners never overlap.
        const float reach =
            std::min(radius / tanHalf, std::min(toPrevious.length(), toNext.length()) / 2);
        // The radius is recomputed from the reach, which may have shrunk.
        const float r = reach * tanHalf;
        // The centre lies on the bisector at r / sin(half angle): 2 / sin 45° ≈ 2.83 for that
        // corner.
        const Point centre = p + normalized(u + v) * (r / std::sin(angle / 2));
        const Point start = p + u * reach;
        const Point end = p + v * reach;
        const double from = std::atan2(start.y - centre.y, start.x - centre.x);
        const double to = std::atan2(end.y - centre.y, end.x - centre.x);
        // Clockwise on screen is cairo's positive direction.
        if (turn > 0)
            cairo_arc(cr, centre.x, centre.y, r, from, to);
        else
            cairo_arc_negative(cr, centre.x, centre.y, r, from, to);
    }
    cairo_close_path(cr);
    impl_->fillPath();
}

void Canvas::fill(const Path& path) {
    // The current fill rule applies, winding unless changed.
    pathOf(impl_->cr.get(), path);
    impl_->fillPath();
}

void Canvas::stroke(const Path& path, float width, LineCap cap) {
    if (width <= 0) return;
    cairo_t* cr = impl_->cr.get();
    pathOf(cr, path);
    impl_->strokePath(width, cap);
}

void Canvas::dropShadow(float x, float y, float width, float height, float radius, float blur) {
    if (width <= 0 || height <= 0) return;
    Impl& s = *impl_;
    const Point topLeft = s.toDevice({x, y});
    // The mask is sized in whole device pixels and has padding around the box for the blur. The
    // blur is at least one device pixel.
    const detail::ShadowMask& mask =
        detail::shadowMask(int(std::lround(width * s.dpi)), int(std::lround(height * s.dpi)),
                           std::max(radius, 0.0f) * s.dpi, std::max(blur * s.dpi, 1.0f));
    cairo_t* cr = s.cr.get();
    cairo_save(cr);
    s.applyPaint();
    cairo_identity_matrix(cr);
    // The padding is subtracted so the box itself lands at the rounded top-left.
    cairo_mask_surface(cr, mask.surface.get(), std::round(topLeft.x) - mask.padding,
                       std::round(topLeft.y) - mask.padding);
    cairo_restore(cr);
}

void Canvas::text(const Text& text, float x, float y, float width, float height) {
    drawText(text, x, y, width, height, false);
}

void Canvas::text(std::string_view utf8, const Font& font, Justification justification, float x,
                  float y, float width, float height) {
    drawText(Text(utf8, font, justification), x, y, width, height, false);
}

void Canvas::rotatedText(const Text& text, float x, float y, float width, float height) {
    drawText(text, x, y, width, height, true);
}

void Canvas::drawText(const Text& text, float x, float y, float width, float height, bool rotated) {
    const Font& font = text.font();
    const std::u32string& chars = text.text();
    if (chars.empty() || !font.isValid() || font.size() <= 0) return;
    Impl& s = *impl_;
    detail::FontFace& face = *font.face();
    // Layout happens in the text's own box; turned text swaps the box's sides.
    const float boxWidth = rotated ? height : width;
    const float boxHeight = rotated ? width : height;
    // Turned text never wraps; it stays on one line.
    const bool wrap = text.multiLine() && !rotated;
    auto lines =
        wrap ? font.lineSpans(chars, boxWidth) : std::vector<LineSpan>{{0, int(chars.size())}};
    const float lineHeight = font.lineHeight();
    // Wrapped text taller than its box keeps its start and end in view: words too wide for a
    // line (a long name) are cut in their middle until it fits.
    std::u32string fitted;
    if (wrap && float(lines.size()) * lineHeight > boxHeight && lineHeight > 0) {
        // A box 50 tall with lines of 16 allows 3 lines. The 1e-3 keeps a box of exactly 48 at 3
        // despite float error, and at least one line is always allowed.
        fitted = font.fitted(chars, boxWidth, std::max(1, int(boxHeight / lineHeight + 1e-3f)));
        lines = font.lineSpans(fitted, boxWidth);
    }
    const std::u32string& shown = fitted.empty() ? chars : fitted;
    const Justification justification = text.justification();
    const float blockHeight = lineHeight * float(lines.size());
    float top = (boxHeight - blockHeight) / 2;
    if (hasFlag(justification, Justification::Top))
        top = 0;
    else if (hasFlag(justification, Justification::Bottom))
        top = boxHeight - blockHeight;
    // Capitals sit centred in each line box.
    const float baselineInLine = (lineHeight + font.capitalHeight()) / 2;

    // The glyph buffer belongs to Impl and is reused by each call.
    s.glyphs.clear();
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const auto [begin, end] = lines[line];
        const std::u32string_view span(shown.data() + begin, std::size_t(end - begin));
        const float lineWidth = font.stringWidth(span);
        float left = (boxWidth - lineWidth) / 2;
        if (hasFlag(justification, Justification::Left))
            left = 0;
        else if (hasFlag(justification, Justification::Right))
            left = boxWidth - lineWidth;
        const float baseline = top + float(line) * lineHeight + baselineInLine;
        float pen = left;
        for (char32_t c : span) {
            // A newline is neither drawn nor advanced over; a tab is drawn as a space.
            if (c == '\n') continue;
            const detail::Glyph& glyph = face.glyph(c == '\t' ? U' ' : c);
            // Text space (pen, baseline) to the region: turned text runs up from the box's
            // bottom with its top towards the box's left.
            const Point local =
                rotated ? Point{x + baseline, y + height - pen} : Point{x + pen, y + baseline};
            const Point device = s.toDevice(local);
            // Baselines on whole pixels keep horizontal stems crisp.
            s.glyphs.push_back({glyph.index, rotated ? std::round(device.x) : device.x,
                                rotated ? device.y : std::round(device.y)});
            // Advances are per unit of font size.
            pen += glyph.advance * font.size();
        }
    }
    // The font is scaled to device pixels, since the glyphs are placed under the identity matrix.
    cairo_scaled_font_t* scaled = face.scaledFont(font.size() * s.dpi, rotated);
    if (s.glyphs.empty() || !scaled) return;
    cairo_t* cr = s.cr.get();
    s.applyPaint(); // the paint stays locked to the region's space
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Text never leaves its box: a long name stops at its column instead of running on.
    const Point corner = s.toDevice({x, y});
    const Point opposite = s.toDevice({x + width, y + height});
    // min and fabs keep the clip's size positive whichever corner maps lower.
    cairo_rectangle(cr, std::min(corner.x, opposite.x), std::min(corner.y, opposite.y),
                    std::fabs(opposite.x - corner.x), std::fabs(opposite.y - corner.y));
    cairo_clip(cr);
    cairo_set_scaled_font(cr, scaled);
    cairo_show_glyphs(cr, s.glyphs.data(), int(s.glyphs.size()));
    cairo_restore(cr);
    s.resetMatrix();
}

} // namespace kit
