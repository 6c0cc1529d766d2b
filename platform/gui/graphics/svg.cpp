#include "platform/gui/graphics/svg.h"

#include "platform/gui/graphics/detail/canvas_impl.h"

#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kit {

namespace detail {

struct SvgDocument {
    std::vector<unsigned char> bytes;
    double width = 0;
    double height = 0;
};

/// The picture rendered at one size and look: the whole picture, or its fills and its strokes
/// apart when either is tinted.
struct SvgRaster {
    int width = -1;
    int height = -1;
    bool tintFill = false;
    bool tintStroke = false;
    std::uint32_t currentColor = 0;
    SurfacePtr whole;
    SurfacePtr fills;
    SurfacePtr strokes;
};

} // namespace detail

namespace {

struct GObjectDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, GObjectDeleter>;

HandlePtr loadHandle(const std::vector<unsigned char>& bytes) {
    GError* error = nullptr;
    HandlePtr handle(rsvg_handle_new_from_data(bytes.data(), gsize(bytes.size()), &error));
    if (error) g_error_free(error);
    return handle;
}

std::string cssColor(const Color& color) {
    char text[64];
    std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.4f)", int(std::lround(color.red() * 255)),
                  int(std::lround(color.green() * 255)), int(std::lround(color.blue() * 255)),
                  double(color.alpha()));
    return text;
}

// Renders the document into a new surface, with `css` laid over the file's own styles.
detail::SurfacePtr render(const detail::SvgDocument& document, int width, int height,
                          const std::string& css) {
    detail::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    HandlePtr handle = loadHandle(document.bytes);
    if (!handle) return surface;
    GError* error = nullptr;
    rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(css.data()),
                               gsize(css.size()), &error);
    if (error) {
        g_error_free(error);
        error = nullptr;
    }
    detail::ContextPtr cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
    rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
    if (error) g_error_free(error);
    cairo_surface_flush(surface.get());
    return surface;
}

} // namespace

Svg::Svg() : raster_(std::make_unique<detail::SvgRaster>()) {}

Svg::Svg(const unsigned char* data, std::size_t size) : Svg() {
    if (!data || size == 0) return;
    auto document = std::make_shared<detail::SvgDocument>();
    document->bytes.assign(data, data + size);
    HandlePtr handle = loadHandle(document->bytes);
    if (!handle) return;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &width, &hasHeight, &height,
                                         &hasViewBox, &viewBox);
    double pixelWidth = 0, pixelHeight = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &pixelWidth, &pixelHeight) &&
        hasViewBox) {
        pixelWidth = viewBox.width;
        pixelHeight = viewBox.height;
    }
    if (pixelWidth <= 0 || pixelHeight <= 0) return;
    document->width = pixelWidth;
    document->height = pixelHeight;
    document_ = std::move(document);
}

Svg::~Svg() = default;
Svg::Svg(Svg&&) noexcept = default;
Svg& Svg::operator=(Svg&&) noexcept = default;

bool Svg::isValid() const {
    return document_ != nullptr;
}

float Svg::intrinsicWidth() const {
    return document_ ? float(document_->width) : 0.0f;
}

float Svg::intrinsicHeight() const {
    return document_ ? float(document_->height) : 0.0f;
}

void Svg::setFillTint(std::optional<Color> tint) {
    fillTint_ = tint;
}

void Svg::setStrokeTint(std::optional<Color> tint) {
    strokeTint_ = tint;
}

void Svg::setCurrentColor(Color color) {
    currentColor_ = color;
}

Svg::Placement Svg::place(double x, double y, double width, double height) const {
    if (!document_ || width <= 0 || height <= 0) return {x, y, 0, 0};
    const double scale = std::min(width / document_->width, height / document_->height);
    const double w = document_->width * scale;
    const double h = document_->height * scale;
    const double left = alignment_ == SvgAlignment::Left ? x : x + (width - w) / 2;
    return {left, y + (height - h) / 2, w, h};
}

void Canvas::svg(Svg& svg, float x, float y, float width, float height) {
    const detail::SvgDocument* document = svg.document();
    if (!document) return;
    Impl& s = *impl_;
    const Point topLeft = s.toDevice({x, y});
    // Whole device pixels keep thin icon strokes crisp.
    const Svg::Placement place = svg.place(std::round(topLeft.x), std::round(topLeft.y),
                                           std::round(width * s.dpi), std::round(height * s.dpi));
    const int w = int(std::lround(place.width));
    const int h = int(std::lround(place.height));
    if (w <= 0 || h <= 0) return;
    detail::SvgRaster& raster = svg.raster();
    const bool tintFill = svg.fillTint().has_value();
    const bool tintStroke = svg.strokeTint().has_value();
    const std::uint32_t current = svg.currentColor().toArgb();
    if (raster.width != w || raster.height != h || raster.tintFill != tintFill ||
        raster.tintStroke != tintStroke || raster.currentColor != current) {
        raster = {w, h, tintFill, tintStroke, current, nullptr, nullptr, nullptr};
        const std::string base = "svg { color: " + cssColor(svg.currentColor()) + "; }\n";
        if (tintFill || tintStroke) {
            raster.fills = render(*document, w, h, base + "* { stroke: none !important; }");
            raster.strokes = render(*document, w, h, base + "* { fill: none !important; }");
        } else {
            raster.whole = render(*document, w, h, base);
        }
    }
    cairo_t* cr = s.cr.get();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    s.applyOperator();
    const double left = std::round(place.x);
    const double top = std::round(place.y);
    const auto paintLayer = [&](cairo_surface_t* layer, const std::optional<Color>& tint) {
        if (tint) {
            detail::setSourceColor(cr, *tint);
            cairo_mask_surface(cr, layer, left, top);
        } else {
            cairo_set_source_surface(cr, layer, left, top);
            cairo_paint_with_alpha(cr, s.color.alpha());
        }
    };
    if (raster.whole) {
        paintLayer(raster.whole.get(), std::nullopt);
    } else {
        paintLayer(raster.fills.get(), svg.fillTint());
        paintLayer(raster.strokes.get(), svg.strokeTint());
    }
    cairo_restore(cr);
}

} // namespace kit
