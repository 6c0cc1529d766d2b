// Raster images (PNG and the other formats stb_image reads) for the canvas.
#pragma once

#include <cstddef>
#include <memory>

namespace kit {

namespace detail {
struct DecodedImage;
}

/// An image decoded once, when constructed, from its file bytes; copies share the pixels.
/// Bytes that do not decode, or a picture above 16384 pixels on a side or 64 M pixels in all,
/// give an invalid image that draws nothing.
class Image {
public:
    Image() = default;
    Image(const unsigned char* data, std::size_t size);

    [[nodiscard]] bool isValid() const { return decoded_ != nullptr; }
    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;

    [[nodiscard]] const detail::DecodedImage* decoded() const { return decoded_.get(); }

private:
    std::shared_ptr<const detail::DecodedImage> decoded_;
};

} // namespace kit
