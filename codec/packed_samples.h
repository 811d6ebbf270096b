#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumivex {

// Sample `index` of a row of `bitDepth`-bit samples (1, 2, 4, 8 or 16) as the PNG and TIFF
// libraries hand them over: samples under 8 bits packed from the high bit down, 16-bit samples
// in host order.
inline std::uint32_t packedSample(const std::uint8_t* row, std::size_t index, int bitDepth) {
    switch (bitDepth) {
        case 16: {
            std::uint16_t value;
            std::memcpy(&value, row + 2 * index, 2);
            return value;
        }
        case 8:
            return row[index];
        default: {
            const std::size_t bit = index * static_cast<std::size_t>(bitDepth);
            const int shift = 8 - bitDepth - static_cast<int>(bit % 8);
            return (row[bit / 8] >> shift) & ((1u << bitDepth) - 1);
        }
    }
}

}  // namespace lumivex
