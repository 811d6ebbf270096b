/*
 * Makes the benchmark's input pictures in memory, all of kWidth x kHeight pixels. The random
 * generators start from fixed seeds, so repeated runs work on the same pixels. The photo and the
 * graphic are drawn on first use and kept in function-local statics, and the edge and binary maps
 * are derived from the kept photo through apply(). The first call therefore bears the cost of
 * generation and is best made before timing starts.
 */
#include "bench/bench_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "core/command.h"

namespace lumivex::bench {

// Reseeds on each call, so equal arguments give equal pictures, and returns a new image rather
// than a kept one.
Image randomPicture(bool binary) {
    std::mt19937 random(20261220);
    Image image = Image::uninitialized(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = image.mutableRow(y);
        for (std::size_t x = 0; x < image.rowBytes(); x += 3) {
            if (binary) {
                // One random bit sets all three bytes, so a pixel is either pure black or pure
                // white.
                std::memset(row + x, (random() & 1) != 0 ? 255 : 0, 3);
            } else {
                const auto bits = random();
                row[x] = static_cast<std::uint8_t>(bits);
                row[x + 1] = static_cast<std::uint8_t>(bits >> 8);
                row[x + 2] = static_cast<std::uint8_t>(bits >> 16);
            }
        }
    }
    return image;
}

namespace {

Image makePhoto() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-10, 10);
    // The buffer starts with undefined content, so the loops below have to write each pixel.
    Image image = Image::uninitialized(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = image.mutableRow(y);
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / static_cast<double>(kWidth);
            const double v = y / static_cast<double>(kHeight);
            double level[3] = {
                110 + 90 * std::sin(3.1 * u + 1.7 * v),
                120 + 80 * std::cos(2.3 * u - 2.9 * v),
                100 + 70 * std::sin(5.0 * u * v + 0.5),
            };
            // A bright disc and a dark bar with sharp edges.
            const double dx = u - 0.35;
            const double dy = v - 0.4;
            if (dx * dx + dy * dy < 0.02) {
                level[0] = level[0] * 0.3 + 170;
                level[1] = level[1] * 0.3 + 160;
            }
            if (u > 0.6 && u < 0.7 && v > 0.2 && v < 0.9) {
                level[0] *= 0.25;
                level[1] *= 0.25;
                level[2] *= 0.25;
            }
            for (int k = 0; k < 3; ++k) {
                const double value = level[k] + grain(random);
                // Clamped before the cast, because converting a double outside 0 to 255 to a byte
                // is undefined; the fraction is cut off.
                row[3 * x + k] = static_cast<std::uint8_t>(value < 0     ? 0
                                                           : value > 255 ? 255
                                                                         : value);
            }
        }
    }
    return image;
}

Image makeGraphic() {
    static constexpr std::uint8_t kColours[][3] = {
        {250, 250, 250}, {40, 90, 200}, {230, 160, 30}, {20, 20, 20}, {90, 180, 90}};
    Image image = Image::uninitialized(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = image.mutableRow(y);
        for (int x = 0; x < kWidth; ++x) {
            // Tiles are 500 x 375 pixels, and those whose column and row add up to a multiple of 3
            // are filled. Column 1, row 2 gives 1 + 1 % 2 = colour 2; column 1, row 0 stays
            // background.
            int colour = ((x / 500) + (y / 375)) % 3 == 0 ? 1 + (x / 500) % 2 : 0;
            if (x % 250 < 3 || y % 250 < 3) {
                colour = 3;  // grid lines
            }
            // Cells are 16 x 40 pixels, and those where column * 7 + row is a multiple of 5 stay
            // empty like spaces, such as column 2 in row 1 (15). Testing for colour 0 keeps the
            // blocks off tiles and grid lines.
            if (y % 40 < 12 && x % 16 < 10 && ((x / 16) * 7 + y / 40) % 5 != 0 && colour == 0) {
                colour = 4;  // rows of glyph-like blocks
            }
            std::copy(kColours[colour], kColours[colour] + 3, row + 3 * x);
        }
    }
    return image;
}

}  // namespace

const Image& edgeMapPicture() {
    // Calling photoPicture() here builds the photo if needed, so the accessors can be called in
    // any order.
    static const Image edges = apply(Command::Sobel, apply(Command::Gray, photoPicture()));
    return edges;
}

const Image& binaryMapPicture() {
    static const Image binary = apply(Command::Threshold, apply(Command::Gray, photoPicture()));
    return binary;
}

const Image& graphicPicture() {
    static const Image graphic = makeGraphic();
    return graphic;
}

const Image& photoPicture() {
    static const Image photo = makePhoto();
    return photo;
}

}  // namespace lumivex::bench
