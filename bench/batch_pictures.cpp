// Writes the pictures of the batch benchmark: COUNT photo-like JPEG files of WIDTH x HEIGHT,
// each a little different, into FOLDER.
//   lumivex_batch_pictures FOLDER COUNT WIDTH HEIGHT
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "codec/jpeg_writer.h"
#include "core/image.h"

namespace {

// Smooth colour gradients shifted by `index`, a sharp-edged bar and a fine random grain.
lumivex::Image photoLike(int width, int height, int index) {
    std::mt19937 random(static_cast<unsigned>(index) + 1);
    std::uniform_int_distribution<int> grain(-10, 10);
    lumivex::Image image = lumivex::Image::uninitialized(width, height);
    const double phase = 0.4 * index;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.mutableRow(y);
        for (int x = 0; x < width; ++x) {
            const double u = x / static_cast<double>(width);
            const double v = y / static_cast<double>(height);
            const bool bar = u > 0.6 && u < 0.7 && v > 0.2 && v < 0.9;
            const double level[3] = {
                110 + 90 * std::sin(3.1 * u + 1.7 * v + phase),
                120 + 80 * std::cos(2.3 * u - 2.9 * v + phase),
                100 + 70 * std::sin(5.0 * u * v + 0.5 + phase),
            };
            for (int k = 0; k < 3; ++k) {
                const double value = (bar ? level[k] * 0.25 : level[k]) + grain(random);
                row[3 * x + k] = static_cast<std::uint8_t>(value < 0     ? 0
                                                           : value > 255 ? 255
                                                                         : value);
            }
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: lumivex_batch_pictures FOLDER COUNT WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/picture-%02d.jpg", i);
        lumivex::writeJpeg(photoLike(width, height, i), folder + name);
    }
    return 0;
}
