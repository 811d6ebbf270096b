#pragma once

#include <cstdint>
#include <vector>

namespace lumivex::testing {

// An 8-bit run-length BMP of width x height pixels whose pixel data is the RLE8 codes `data`, with
// a table of black and white: the form of the smallest files for the largest pictures.
inline std::vector<std::uint8_t> runLengthBmp(int width, int height,
                                              const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out = {'B', 'M'};
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    const std::uint32_t dataOffset = 14 + 40 + 8;
    put(dataOffset + static_cast<std::uint32_t>(data.size()), 4);
    put(0, 4);
    put(dataOffset, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);  // planes
    put(8, 2);  // bits a pixel
    put(1, 4);  // RLE8
    put(static_cast<std::uint32_t>(data.size()), 4);
    put(0, 4);
    put(0, 4);
    put(2, 4);  // colours in the table
    put(0, 4);
    put(0x000000, 4);
    put(0xFFFFFF, 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace lumivex::testing
