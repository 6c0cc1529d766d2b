// Owning handles of cairo objects; internal to the kit.
#pragma once

#include <cairo/cairo.h>

#include <memory>

namespace kit::detail {

// These deleters let unique_ptr release each handle with its cairo destroy call; cairo objects are
// reference counted, so destroy drops one reference rather than always freeing.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
// Destroying a context leaves its target surface to that surface's own handle.
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

} // namespace kit::detail
