/*
 * Keeps pixel bytes in a reference-counted store that copies of an image share until one of them
 * writes. uninitialized() allocates the store and the white constructor fills it, while recycled()
 * takes over a spare image's store when it can. Writers pass through detach(), which splits a
 * shared store first. Each image also caches a raw pointer to the store's first byte, so whatever
 * replaces store_ must update data_ too.
 */
#include "core/image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lumivex {

namespace {

constexpr std::size_t kCacheLine = 64;

// Large stores start on a huge-page boundary and ask the kernel for huge pages: the first
// touch of a fresh 36 MB image otherwise costs thousands of page faults, several times the time
// of the pass that writes it.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Allocation and release both derive the alignment from the size here, because aligned operator
// delete must receive the alignment that operator new was given.
std::size_t storeAlignment(std::size_t size) {
    return size >= kHugePage ? kHugePage : kCacheLine;
}

std::uint8_t* allocateStore(std::size_t size) {
    const std::size_t alignment = storeAlignment(size);
    void* bytes = ::operator new (size, std::align_val_t{alignment});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The length is rounded down to whole huge pages so the advice stays inside the store: a 5 MiB
    // store gets it for its first 4 MiB.
    if (alignment == kHugePage) {
        // Only advice: the store works the same when the kernel declines.
        madvise(bytes, size / kHugePage * kHugePage, MADV_HUGEPAGE);
    }
#endif
    return static_cast<std::uint8_t*>(bytes);
}

// Bytes of a width x height image; throws when they do not fit in the address arithmetic.
std::size_t checkedByteCount(int width, int height) {
    if (width < 0 || height < 0) {
        throw std::length_error("image size is negative");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * Image::kBytesPerPixel;
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    // Dividing the limit avoids a product that could wrap before it is compared; a zero height
    // skips the division.
    if (height != 0 && rowBytes > limit / static_cast<std::size_t>(height)) {
        throw std::length_error("image size does not fit in memory");
    }
    return rowBytes * static_cast<std::size_t>(height);
}

}  // namespace

// One allocation of pixel bytes, shared by an image and its unwritten copies.
struct Image::Store {
    explicit Store(std::size_t size) : bytes(allocateStore(size)), size(size) {}
    ~Store() { ::operator delete (bytes, std::align_val_t{storeAlignment(size)}); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::uint8_t* bytes;
    std::size_t size;
};

Image::Image(Image&& other) noexcept
    : store_(std::move(other.store_)),
      data_(std::exchange(other.data_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)) {}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        store_ = std::move(other.store_);
        data_ = std::exchange(other.data_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
    }
    return *this;
}

Image Image::uninitialized(int width, int height) {
    const std::size_t size = checkedByteCount(width, height);
    Image image;
    image.width_ = width;
    image.height_ = height;
    image.stride_ = static_cast<std::ptrdiff_t>(image.rowBytes());
    if (size != 0) {
        image.store_ = std::make_shared<Store>(size);
        image.data_ = image.store_->bytes;
    }
    return image;
}

Image::Image(int width, int height) : Image(uninitialized(width, height)) {
    if (store_ != nullptr) {
        std::memset(data_, 0xFF, store_->size);
    }
}

Image Image::recycled(Image& spare, int width, int height) {
    const std::size_t size = checkedByteCount(width, height);
    // Byte counts are compared, not dimensions: a 4 x 3 spare can serve a 6 x 2 image, as both
    // take 36 bytes. A use count above 1 means a copy still reads those pixels.
    if (size == 0 || spare.store_ == nullptr || spare.store_.use_count() != 1 ||
        spare.store_->size != size) {
        return uninitialized(width, height);
    }
    Image image = std::move(spare);
    spare = Image();
    image.width_ = width;
    image.height_ = height;
    image.stride_ = static_cast<std::ptrdiff_t>(image.rowBytes());
    return image;
}

void Image::detach() {
    if (store_ == nullptr || store_.use_count() == 1) {
        return;
    }
    // The new store is filled before store_ changes, so a failed allocation leaves the image on
    // its shared pixels.
    auto own = std::make_shared<Store>(store_->size);
    std::memcpy(own->bytes, store_->bytes, store_->size);
    store_ = std::move(own);
    data_ = store_->bytes;
}

void Image::setSize(int width, int height) {
    if (width == width_ && height == height_) {
        return;
    }
    // Going from 4 x 3 to 2 x 5 copies 3 rows of 6 bytes and leaves rows 3 and 4 white. Reading
    // through row() avoids a detach.
    Image resized(width, height);
    const int keptRows = std::min(height, height_);
    const std::size_t keptBytes = std::min(resized.rowBytes(), rowBytes());
    for (int y = 0; y < keptRows; ++y) {
        std::memcpy(resized.data_ + y * resized.stride_, row(y), keptBytes);
    }
    *this = std::move(resized);
}

bool operator==(const Image& a, const Image& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) {
        return false;
    }
    // Images with a zero dimension hold a null store and match here, so the loop below never
    // compares null rows.
    if (a.store_ == b.store_) {
        return true;
    }
    for (int y = 0; y < a.height_; ++y) {
        if (std::memcmp(a.row(y), b.row(y), a.rowBytes()) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace lumivex
