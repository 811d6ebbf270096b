#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumivex {

// A raster image of width x height pixels, 24 bits a pixel stored as the bytes blue, green,
// red; row 0 is the top row. A default-constructed image is empty (0 x 0).
//
// Image is a value: a copy has its own pixels as far as anyone can tell, but copies share one
// pixel store until one of them asks for write access (copy-on-write). Read access never copies.
// An image and its copies may be used from one thread at a time.
class Image {
  public:
    static constexpr int kBytesPerPixel = 3;

    Image() = default;
    Image(const Image&) = default;
    Image& operator=(const Image&) = default;
    // A moved-from image is empty.
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // A white image. Throws std::length_error when the pixel count does not fit in memory
    // arithmetic and std::bad_alloc when the pixels cannot be allocated.
    Image(int width, int height);

    // An image whose pixels hold unspecified values, for writers that fill every byte.
    static Image uninitialized(int width, int height);

    // An image of the given size with unspecified pixels, for a writer that fills every byte.
    // Takes the pixel store of `spare`, which is left empty, when `spare` is its only user and
    // the store has the right size; otherwise allocates and leaves `spare` as it was.
    static Image recycled(Image& spare, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // Bytes of pixel data in one row: 3 x width.
    std::size_t rowBytes() const { return static_cast<std::size_t>(width_) * kBytesPerPixel; }

    // Read access to the 3 x width bytes of row y (0 <= y < height). Never copies.
    const std::uint8_t* row(int y) const {
        return data_ + static_cast<std::ptrdiff_t>(y) * stride_;
    }

    // Write access to row y; first gives this image pixels of its own if they are shared.
    std::uint8_t* mutableRow(int y) {
        detach();
        return data_ + static_cast<std::ptrdiff_t>(y) * stride_;
    }

    // Distance in bytes from the start of one row to the start of the next.
    std::ptrdiff_t stride() const { return stride_; }

    // Changes the size; pixels inside both sizes keep their values, pixels added are white.
    void setSize(int width, int height);

    // True when both images read the same pixel store (a copy not yet written to).
    bool sharesPixelsWith(const Image& other) const {
        return store_ != nullptr && store_ == other.store_;
    }

    // Same size and same pixel values.
    friend bool operator==(const Image& a, const Image& b);

  private:
    struct Store;

    void detach();

    std::shared_ptr<Store> store_;
    std::uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
};

}  // namespace lumivex
