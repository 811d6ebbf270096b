/*
 * Shrinks a picture by cutting it into one block for each output pixel and averaging each block.
 * The edges come from blockStart, where one block's end is the next one's start, so each picture
 * pixel counts exactly once. scaleDown adds a band of picture rows into one line of sums, then
 * divides that line into an output row.
 */
#include "select/preview_scaling.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace lumivex {

namespace {

// The first picture column or row that output column or row i covers.
int blockStart(int i, int pictureSide, int side) {
    // 10 columns shrunk to 4 start at 0, 2, 5 and 7, and i = 4 gives the end, 10. The product is
    // 64-bit because it can exceed an int.
    return static_cast<int>(static_cast<std::int64_t>(i) * pictureSide / side);
}

}  // namespace

Image scaleDown(const Image& picture, int width, int height) {
    // With no side larger than the picture's, each block has at least one column and one row, so
    // count below is never zero.
    if (width > picture.width() || height > picture.height() || width < 0 || height < 0) {
        throw std::invalid_argument("scaleDown only shrinks");
    }
    Image scaled = Image::uninitialized(width, height);
    if (scaled.empty()) {
        return scaled;
    }
    // One more than the columns, so that the last one also finds its end at x + 1.
    std::vector<int> columnStart(static_cast<std::size_t>(width) + 1);
    for (int x = 0; x <= width; ++x) {
        columnStart[static_cast<std::size_t>(x)] = blockStart(x, picture.width(), width);
    }
    // A 32-bit sum could overflow once a block passes 16,843,009 pixels of value 255.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(width) * Image::kBytesPerPixel);
    for (int y = 0; y < height; ++y) {
        const int top = blockStart(y, picture.height(), height);
        const int bottom = blockStart(y + 1, picture.height(), height);
        std::fill(sums.begin(), sums.end(), 0);
        for (int pictureY = top; pictureY < bottom; ++pictureY) {
            const std::uint8_t* pixel = picture.row(pictureY);
            // pixel is not reset between blocks: they adjoin, so it crosses the row once from left
            // to right.
            for (int x = 0; x < width; ++x) {
                std::uint64_t* sum = &sums[static_cast<std::size_t>(x) * Image::kBytesPerPixel];
                const int end = columnStart[static_cast<std::size_t>(x) + 1];
                for (int pictureX = columnStart[static_cast<std::size_t>(x)]; pictureX < end;
                     ++pictureX, pixel += Image::kBytesPerPixel) {
                    sum[0] += pixel[0];
                    sum[1] += pixel[1];
                    sum[2] += pixel[2];
                }
            }
        }
        std::uint8_t* out = scaled.mutableRow(y);
        for (int x = 0; x < width; ++x) {
            const std::uint64_t count =
                static_cast<std::uint64_t>(bottom - top) *
                static_cast<std::uint64_t>(columnStart[static_cast<std::size_t>(x) + 1] -
                                           columnStart[static_cast<std::size_t>(x)]);
            for (int c = 0; c < Image::kBytesPerPixel; ++c) {
                const std::uint64_t sum = sums[static_cast<std::size_t>(x) * 3 + c];
                // Half the count rounds to the nearest value: a sum of 11 over 4 pixels gives 13 /
                // 4 = 3, where plain division gives 2.
                out[x * 3 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
            }
        }
    }
    return scaled;
}

}  // namespace lumivex
