/*
 * Decodes image bytes with stb_image into a premultiplied ARGB32 cairo surface, which Image holds
 * through a shared DecodedImage. Canvas::image draws that surface stretched into a rectangle. An
 * Image stays empty, with size 0 and drawing nothing, when the data is null, empty or larger than
 * an int, exceeds the limits below, fails to decode, or its surface cannot be created.
 */
#include "platform/gui/graphics/image.h"

#include "platform/gui/graphics/detail/canvas_impl.h"

#include <stb_image.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace kit {

namespace detail {
struct DecodedImage {
    SurfacePtr surface;
    int width = 0;
    int height = 0;
};
} // namespace detail

namespace {

constexpr int kMaxSide = 16384;
// 64 << 20 is 67,108,864 pixels, which is 256 MiB at four bytes each.
constexpr long long kMaxPixels = 64ll << 20;

struct StbDeleter {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

} // namespace

Image::Image(const unsigned char* data, std::size_t size) {
    // stb_image takes the length as an int, hence the INT_MAX limit.
    if (!data || size == 0 || size > std::size_t(INT_MAX)) return;
    int width = 0, height = 0, channels = 0;
    // Check the header first so a hostile file cannot make the decoder allocate gigabytes.
    if (!stbi_info_from_memory(data, int(size), &width, &height, &channels) || width <= 0 ||
        height <= 0 || width > kMaxSide || height > kMaxSide ||
        (long long)width * height > kMaxPixels)
        return;
    std::unique_ptr<stbi_uc, StbDeleter> rgba(
        stbi_load_from_memory(data, int(size), &width, &height, &channels, 4));
    if (!rgba) return;
    auto decoded = std::make_shared<detail::DecodedImage>();
    decoded->width = width;
    decoded->height = height;
    decoded->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // On failure decoded_ is never set, so the image stays empty.
    if (cairo_surface_status(decoded->surface.get()) != CAIRO_STATUS_SUCCESS) return;
    unsigned char* out = cairo_image_surface_get_data(decoded->surface.get());
    const int stride = cairo_image_surface_get_stride(decoded->surface.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out + std::ptrdiff_t(y) * stride);
        const stbi_uc* in = rgba.get() + std::ptrdiff_t(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4) {
            const unsigned alpha = in[3];
            const auto scaled = [alpha](unsigned value) { return (value * alpha + 127) / 255; };
            // cairo's ARGB32 pixels are native-endian words with alpha in the top byte and colour
            // premultiplied by alpha; scaled rounds value x alpha / 255, so red 200 at alpha 128
            // gives (25600 + 127) / 255 = 100.
            row[x] = alpha << 24 | scaled(in[0]) << 16 | scaled(in[1]) << 8 | scaled(in[2]);
        }
    }
    cairo_surface_mark_dirty(decoded->surface.get());
    decoded_ = std::move(decoded);
}

int Image::width() const {
    return decoded_ ? decoded_->width : 0;
}

int Image::height() const {
    return decoded_ ? decoded_->height : 0;
}

void Canvas::image(const Image& image, float x, float y, float width, float height) {
    const detail::DecodedImage* decoded = image.decoded();
    if (!decoded || width <= 0 || height <= 0) return;
    cairo_t* cr = impl_->cr.get();
    cairo_save(cr);
    impl_->applyOperator();
    cairo_translate(cr, x, y);
    // Maps the image's pixel grid onto the width x height rectangle.
    cairo_scale(cr, double(width) / decoded->width, double(height) / decoded->height);
    cairo_set_source_surface(cr, decoded->surface.get(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD); // no faded edges when stretched
    cairo_rectangle(cr, 0, 0, decoded->width, decoded->height);
    // The clip stops the padded extension from painting beyond the image's own rectangle.
    cairo_clip(cr);
    // The canvas colour's alpha serves as the image's opacity.
    cairo_paint_with_alpha(cr, impl_->color.alpha());
    cairo_restore(cr);
}

} // namespace kit
