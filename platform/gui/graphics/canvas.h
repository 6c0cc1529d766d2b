// The canvas: what frames draw with. Software rendered into a Bitmap.
#pragma once

#include "platform/gui/graphics/color.h"
#include "platform/gui/graphics/geometry.h"
#include "platform/gui/graphics/text.h"

#include <memory>
#include <span>
#include <string_view>

namespace kit {

namespace detail {
struct DiscShape;
}

class Bitmap;
class Coverage;
class Image;
class Path;
class Shader;
class Svg;

/// How new paint combines with what is already there.
enum class BlendMode {
    Alpha, ///< source over destination
    Add,   ///< source added to destination (glows), saturating
};

/// Ends of stroked lines.
enum class LineCap { Round, Flat };

/// Draws into a Bitmap. Coordinates and sizes are logical units relative to the current draw
/// region (the frame being drawn); device pixels = logical units x dpiScale. Shapes are
/// antialiased and painted with the current colour or gradient in the current blend mode.
/// Angles are radians: 0 points along +x and angles grow clockwise on screen.
class Canvas {
public:
    /// A canvas over `target` (which must outlive it), whole-target region, opaque black.
    explicit Canvas(Bitmap& target, float dpiScale = 1.0f);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    /// Moves the region: (0, 0) becomes `origin` of the target and the region is `width` x
    /// `height`; nothing is drawn outside `clip` (target coordinates, rounded to whole device
    /// pixels). Resets the colour to opaque black and the blend mode to Alpha.
    void setRegion(Point origin, float width, float height, Bounds clip);
    [[nodiscard]] float width() const;
    [[nodiscard]] float height() const;
    [[nodiscard]] float dpiScale() const;

    /// Seconds of the kit clock when this frame of drawing started (animations read it).
    [[nodiscard]] double time() const;
    void setTime(double seconds);

    void setColor(const Color& color);
    /// Paints with `gradient` until the next setColor.
    void setGradient(const Gradient& gradient);
    [[nodiscard]] const Color& color() const;
    void setBlendMode(BlendMode mode);

    /// The whole region.
    void fill();
    void fillRect(float x, float y, float width, float height);
    /// Radius at least one device pixel, at most half the shorter side.
    void fillRoundedRect(float x, float y, float width, float height, float radius);
    /// Border of `thickness` inside the rounded rectangle.
    void roundedRectBorder(float x, float y, float width, float height, float radius,
                           float thickness);

    /// Disc inscribed in the square (x, y, diameter), with an antialiased edge.
    void circle(float x, float y, float diameter);
    /// Disc whose edge fades to transparent over `fadeWidth` inside its rim (glows, soft dots).
    void fadeCircle(float x, float y, float diameter, float fadeWidth);
    /// Circle outline of `thickness` inside the square (x, y, diameter).
    void ring(float x, float y, float diameter, float thickness);
    /// Arc with round ends, stroked `thickness` wide inside the square (x, y, diameter), from
    /// centerAngle - halfExtent to centerAngle + halfExtent.
    void arc(float x, float y, float diameter, float thickness, float centerAngle,
             float halfExtent);

    void line(Point from, Point to, float width, LineCap cap = LineCap::Round);
    void quadratic(Point from, Point control, Point to, float width, LineCap cap = LineCap::Round);
    /// Connected segments through `points` (round joins with round caps, mitred otherwise).
    void polyline(std::span<const Point> points, float width, LineCap cap = LineCap::Round);

    void triangle(Point a, Point b, Point c);
    /// Triangle whose corners are rounded with `radius` (shrunk where a corner is too sharp).
    void roundedTriangle(Point a, Point b, Point c, float radius);
    void fill(const Path& path);
    void stroke(const Path& path, float width, LineCap cap = LineCap::Round);

    /// Soft shadow of a rounded rectangle: full colour inside, fading out over `blur` on each
    /// side of the edge (a blur of at least one device pixel).
    void dropShadow(float x, float y, float width, float height, float radius, float blur);

    /// Text in the box, placed by its justification; multi-line texts wrap at the box width.
    /// Nothing is drawn outside the box.
    void text(const Text& text, float x, float y, float width, float height);
    void text(std::string_view utf8, const Font& font, Justification justification, float x,
              float y, float width, float height);
    /// Single-line text turned a quarter turn counter-clockwise, reading upwards, placed by its
    /// justification in the box as seen after the turn (its left is the box's bottom).
    void rotatedText(const Text& text, float x, float y, float width, float height);

    /// SVG picture fitted into the box (see Svg); untinted parts fade with the current colour's
    /// alpha.
    void svg(Svg& svg, float x, float y, float width, float height);
    /// Image stretched over the box, faded by the current colour's alpha.
    void image(const Image& image, float x, float y, float width, float height);
    /// The current colour (or gradient) painted through a coverage map, one byte per device
    /// pixel, with its top-left at the whole device pixel nearest to (x, y), in the current
    /// blend mode.
    void coverage(const Coverage& coverage, float x, float y);
    /// Shader quad over the box, multiplied by the current colour (see Shader).
    void shader(Shader& shader, float x, float y, float width, float height);

    struct Impl;
    /// The renderer's state; for the kit's own drawing code.
    [[nodiscard]] Impl& impl() { return *impl_; }

private:
    /// Small radial shapes come from pre-rasterised masks; false when the shape is too large.
    bool paintMaskedDisc(const detail::DiscShape& shape, float centreX, float centreY);
    void drawText(const Text& text, float x, float y, float width, float height, bool rotated);

    std::unique_ptr<Impl> impl_;
};

} // namespace kit
