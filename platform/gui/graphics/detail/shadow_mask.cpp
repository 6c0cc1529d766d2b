/*
 * Builds blurred A8 masks of rounded rectangles for drop shadows and keeps the most recently used
 * ones in a short list. makeMask fills the rectangle inside a margin of blur + 1 pixels, then
 * blurs the bytes in place with three passes of box blurs, each over rows and then columns.
 * shadowMask rounds the radius and blur to whole pixels and raises sizes below 1 to 1. It then
 * moves a matching mask to the front, or builds a new one and drops the oldest beyond eight. A
 * returned reference stays valid until later calls evict its entry.
 */
#include "platform/gui/graphics/detail/shadow_mask.h"

#include "platform/gui/graphics/detail/cairo_paths.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

namespace kit::detail {
namespace {

constexpr std::size_t kCachedMasks = 8;
constexpr int kBoxPasses = 3; // three box blurs approach a Gaussian

// One box blur of `count` samples spaced `step` apart, radius `r`, edges read as 0.
void boxBlur(unsigned char* data, int count, int step, int r, std::vector<int>& scratch) {
    // The samples are copied out first because the loop below overwrites `data` while the window
    // still needs the unblurred values.
    scratch.assign(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = data[i * step];
    const int window = 2 * r + 1;
    int sum = 0;
    // Primes the sum with samples [0, r); each step then adds i + r and drops i - r - 1, so at i
    // it covers [i - r, i + r] clipped to the data. With r = 1 and count = 3, i = 0 sums s0 + s1
    // and divides by 3.
    for (int i = 0; i < std::min(r, count); ++i)
        sum += scratch[std::size_t(i)];
    for (int i = 0; i < count; ++i) {
        if (i + r < count) sum += scratch[std::size_t(i + r)];
        if (i - r - 1 >= 0) sum -= scratch[std::size_t(i - r - 1)];
        // The divisor stays the full window near the edges, so missing samples count as 0 and the
        // mask fades out there; adding window / 2 rounds to nearest.
        data[i * step] = static_cast<unsigned char>((sum + window / 2) / window);
    }
}

ShadowMask makeMask(int width, int height, int radius, int blur) {
    // Padding of blur + 1 leaves room for the blurred edge to fade out inside the surface.
    ShadowMask mask{width, height, radius, blur, blur + 1, nullptr};
    const int w = width + 2 * mask.padding;
    const int h = height + 2 * mask.padding;
    mask.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    {
        ContextPtr cr(cairo_create(mask.surface.get()));
        detail::roundedRectPath(cr.get(), mask.padding, mask.padding, width, height, radius);
        cairo_fill(cr.get());
    }
    // The surface is flushed before its raw bytes are edited and marked dirty afterwards, so cairo
    // neither overwrites nor ignores the edits.
    cairo_surface_flush(mask.surface.get());
    unsigned char* data = cairo_image_surface_get_data(mask.surface.get());
    const int stride = cairo_image_surface_get_stride(mask.surface.get());
    // Passes of radius blur/3 spread the edge over about `blur` pixels each way.
    const int boxRadius = std::max(1, blur / kBoxPasses);
    std::vector<int> scratch;
    for (int pass = 0; pass < kBoxPasses; ++pass) {
        for (int row = 0; row < h; ++row)
            boxBlur(data + row * stride, w, 1, boxRadius, scratch);
        for (int column = 0; column < w; ++column)
            boxBlur(data + column, h, stride, boxRadius, scratch);
    }
    cairo_surface_mark_dirty(mask.surface.get());
    return mask;
}

} // namespace

const ShadowMask& shadowMask(int width, int height, float radius, float blur) {
    static auto* cache = new std::list<ShadowMask>(); // most recent first
    const int r = int(std::lround(radius));
    const int b = std::max(1, int(std::lround(blur)));
    width = std::max(width, 1);
    height = std::max(height, 1);
    for (auto it = cache->begin(); it != cache->end(); ++it) {
        if (it->width == width && it->height == height && it->radius == r && it->blur == b) {
            // splice moves the node without copying, so references handed out earlier stay valid.
            cache->splice(cache->begin(), *cache, it);
            return cache->front();
        }
    }
    cache->push_front(makeMask(width, height, r, b));
    // The entry at the back is the least recently used.
    if (cache->size() > kCachedMasks) cache->pop_back();
    return cache->front();
}

} // namespace kit::detail
