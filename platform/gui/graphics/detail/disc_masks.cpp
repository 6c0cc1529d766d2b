#include "platform/gui/graphics/detail/disc_masks.h"

#include "platform/gui/graphics/detail/cairo_handles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace kit::detail {
namespace {

constexpr float kSteps = 4.0f;                // quarter pixels
constexpr std::size_t kMaxCachedMasks = 2048; // a few hundred kilobytes at most

int quantize(float value) {
    return int(std::lround(value * kSteps));
}

// Coverage of a pixel whose centre is `distance` from the centre of a hard-edged disc of
// `radius`: the distance to the edge, clamped, is an accurate enough antialiasing for dots.
float hardCoverage(float radius, float distance) {
    return std::clamp(radius - distance + 0.5f, 0.0f, 1.0f);
}

SurfacePtr makeMask(const DiscShape& shape, float offsetX, float offsetY, int size) {
    SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, size, size));
    unsigned char* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    const float radius = shape.diameter / 2;
    const float inner = shape.innerDiameter / 2;
    const float centre = float(size) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - centre - offsetX;
            const float dy = float(y) + 0.5f - centre - offsetY;
            const float distance = std::sqrt(dx * dx + dy * dy);
            float coverage = shape.fade > 1
                                 ? std::clamp((radius - distance) / shape.fade, 0.0f, 1.0f)
                                 : hardCoverage(radius, distance);
            if (inner > 0) coverage -= std::min(coverage, hardCoverage(inner, distance));
            data[y * stride + x] = static_cast<unsigned char>(std::lround(coverage * 255));
        }
    }
    cairo_surface_mark_dirty(mask.get());
    return mask;
}

} // namespace

void paintDisc(cairo_t* cr, const DiscShape& shape, double centreX, double centreY) {
    static auto* cache = new std::unordered_map<std::uint64_t, SurfacePtr>();
    // The mask is placed on whole pixels; the centre's fraction, in quarters, is drawn into it.
    const double left = std::floor(centreX);
    const double top = std::floor(centreY);
    const int fractionX = quantize(float(centreX - left));
    const int fractionY = quantize(float(centreY - top));
    const int diameter = quantize(shape.diameter);
    const int inner = quantize(shape.innerDiameter);
    const int fade = quantize(shape.fade);
    const std::uint64_t key = std::uint64_t(diameter) | std::uint64_t(inner) << 12 |
                              std::uint64_t(fade) << 24 | std::uint64_t(fractionX) << 36 |
                              std::uint64_t(fractionY) << 40;
    const int size = int(std::ceil(shape.diameter)) + 4;
    auto found = cache->find(key);
    if (found == cache->end()) {
        if (cache->size() >= kMaxCachedMasks) cache->clear();
        const DiscShape exact{float(diameter) / kSteps, float(inner) / kSteps,
                              float(fade) / kSteps};
        // Even sizes keep the mask's centre on a pixel corner, where the fraction starts.
        const int evenSize = size + (size & 1);
        found = cache
                    ->emplace(key, makeMask(exact, float(fractionX) / kSteps,
                                            float(fractionY) / kSteps, evenSize))
                    .first;
    }
    cairo_surface_t* mask = found->second.get();
    const int maskSize = cairo_image_surface_get_width(mask);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, left - maskSize / 2, top - maskSize / 2);
    cairo_restore(cr);
}

} // namespace kit::detail
