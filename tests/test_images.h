#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/image.h"

namespace lumivex::testing {

struct Rgb {
    int red;
    int green;
    int blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline Rgb pixelAt(const Image& image, int x, int y) {
    const std::uint8_t* p = image.row(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

inline void setPixel(Image& image, int x, int y, Rgb colour) {
    std::uint8_t* p = image.mutableRow(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(colour.blue);
    p[1] = static_cast<std::uint8_t>(colour.green);
    p[2] = static_cast<std::uint8_t>(colour.red);
}

inline Image uniformImage(int width, int height, Rgb colour) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            setPixel(image, x, y, colour);
        }
    }
    return image;
}

// Random bytes; with `levels` below 256 each byte is one of that many values, so that ties
// and flat patches are common.
inline Image randomImage(int width, int height, unsigned seed, int levels = 256) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, levels - 1);
    Image image = Image::uninitialized(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.mutableRow(y);
        for (std::size_t i = 0; i < image.rowBytes(); ++i) {
            row[i] = static_cast<std::uint8_t>(levels == 256 ? level(random)
                                                             : level(random) * 255 / (levels - 1));
        }
    }
    return image;
}

// A black-and-white image drawn as text, one string a row: 'B' pure black, 'W' pure white.
inline Image blackWhite(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = height == 0 ? 0 : static_cast<int>(rows[0].size());
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int level = rows[y][x] == 'B' ? 0 : 255;
            setPixel(image, x, y, {level, level, level});
        }
    }
    return image;
}

// The image as text rows: 'B' pure black, 'W' pure white, '?' anything else.
inline std::vector<std::string> asBlackWhite(const Image& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const Rgb p = pixelAt(image, x, y);
            row += p == Rgb{0, 0, 0} ? 'B' : p == Rgb{255, 255, 255} ? 'W' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace lumivex::testing
