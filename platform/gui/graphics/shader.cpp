#include "platform/gui/graphics/shader.h"

#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/graphics/detail/canvas_impl.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace detail {
struct ShaderBuffer {
    int quadWidth = 0;
    int quadHeight = 0;
    int columns = 0;
    int rows = 0;
    SurfacePtr surface;
};
} // namespace detail

Shader::Shader(ShaderFunction function)
    : function_(std::move(function)), buffer_(std::make_unique<detail::ShaderBuffer>()) {}

Shader::~Shader() = default;

void Shader::setFunction(ShaderFunction function) {
    function_ = std::move(function);
    framesToSkip_ = 0;
    averageNs_ = 0.0;
}

void Shader::setValues(int index, float x, float y, float z, float w) {
    if (index >= 0 && index < int(values_.size())) values_[std::size_t(index)] = {x, y, z, w};
}

void Shader::setResolutionDivisor(int divisor) {
    minimumDivisor_ = std::clamp(divisor, 1, kMaxDivisor);
    divisor_ = minimumDivisor_;
    averageNs_ = 0.0;
}

void Shader::setFrameBudgetMs(double milliseconds) {
    budgetNs_ = std::max(milliseconds, 0.01) * 1e6;
}

const detail::ShaderBuffer& Shader::evaluate(int width, int height, const Color& tint,
                                             double time) {
    detail::ShaderBuffer& buffer = *buffer_;
    const bool sameQuad =
        buffer.surface && buffer.quadWidth == width && buffer.quadHeight == height;
    if (sameQuad && framesToSkip_ > 0) {
        --framesToSkip_;
        ++skippedFrames_;
        return buffer;
    }
    const int columns = std::max(1, (width + divisor_ - 1) / divisor_);
    const int rows = std::max(1, (height + divisor_ - 1) / divisor_);
    if (!buffer.surface || buffer.columns != columns || buffer.rows != rows)
        buffer.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns, rows));
    buffer.quadWidth = width;
    buffer.quadHeight = height;
    buffer.columns = columns;
    buffer.rows = rows;

    const std::int64_t start = steadyNs();
    cairo_surface_flush(buffer.surface.get());
    unsigned char* data = cairo_image_surface_get_data(buffer.surface.get());
    const int stride = cairo_image_surface_get_stride(buffer.surface.get());
    for (int row = 0; row < rows; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(row) * stride);
        const float y = (float(row) + 0.5f) / float(rows) * 2.0f - 1.0f;
        for (int column = 0; column < columns; ++column) {
            const float x = (float(column) + 0.5f) / float(columns) * 2.0f - 1.0f;
            Color c;
            if (function_) c = function_({x, y, float(width), float(height), float(time), values_});
            out[column] = premultiplied(Color(c.red() * tint.red(), c.green() * tint.green(),
                                              c.blue() * tint.blue(), c.alpha() * tint.alpha(),
                                              c.hdr() * tint.hdr()));
        }
    }
    cairo_surface_mark_dirty(buffer.surface.get());

    // Keep the average cost per frame within budget: a slow frame is paid back with skipped
    // frames; a grid that is too fine on average grows coarser, and one whose finer grid (four
    // times the cells) would fit refines again.
    const double cost = double(steadyNs() - start);
    averageNs_ = averageNs_ > 0 ? averageNs_ + (cost - averageNs_) * 0.25 : cost;
    if (cost > budgetNs_) framesToSkip_ = std::min(kMaxSkippedFrames, int(cost / budgetNs_));
    if (averageNs_ > budgetNs_ && divisor_ < kMaxDivisor) {
        divisor_ = std::min(kMaxDivisor, divisor_ * 2);
        averageNs_ /= 4;
    } else if (averageNs_ * 4 < budgetNs_ && divisor_ > minimumDivisor_) {
        divisor_ = std::max(minimumDivisor_, divisor_ / 2);
        averageNs_ *= 4;
    }
    return buffer;
}

void Canvas::shader(Shader& shader, float x, float y, float width, float height) {
    Impl& s = *impl_;
    const int w = int(std::lround(width * s.dpi));
    const int h = int(std::lround(height * s.dpi));
    if (w <= 0 || h <= 0) return;
    const detail::ShaderBuffer& buffer = shader.evaluate(w, h, s.color, s.time);
    cairo_t* cr = s.cr.get();
    cairo_save(cr);
    s.applyOperator();
    cairo_translate(cr, x, y);
    cairo_scale(cr, double(width) / buffer.columns, double(height) / buffer.rows);
    cairo_set_source_surface(cr, buffer.surface.get(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, buffer.columns, buffer.rows);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace kit
