#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/store_instructions.h"

namespace lumivex {

// Binary morphology with the 3 x 3 cross, black as the foreground. Only pure black (0, 0, 0)
// and pure white (255, 255, 255) pixels take part; every other pixel keeps its value and never
// counts as a neighbour of either kind.
//
// A row rule for the neighbourhood cycle, called for the rows from top to bottom: each source
// row is classified once and its classes serve the three output rows that read it.
class Morphology {
  public:
    enum class Kind {
        Dilate,  // a pure-white pixel with a pure-black edge neighbour becomes pure black
        Erode,   // a pure-black pixel with a pure-white edge neighbour becomes pure white
    };

    explicit Morphology(Kind kind) : kind_(kind) {}

    void operator()(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                    std::uint8_t* target, int width,
                    StoreInstructions stores = StoreInstructions::Cached);

    // Sizes the classes of the three rows for rows of `width` pixels, so that no row allocates:
    // the cycle calls it before it takes its target.
    void prepare(int width) {
        for (Classes& classes : cache_) {
            classes.white.resize(classBytes(width));
            classes.black.resize(classBytes(width));
        }
    }

  private:
    // A byte on either side of the row's classes, which AVX2 kernels read as the neighbours of
    // pixels 0 and W - 1.
    static std::size_t classBytes(int width) { return static_cast<std::size_t>(width) + 2; }

    // One byte a pixel, 0xFF where the pixel is pure white (or pure black), 0 elsewhere, with
    // a byte of no meaning before and after the row.
    struct Classes {
        const std::uint8_t* row = nullptr;
        std::vector<std::uint8_t> white;
        std::vector<std::uint8_t> black;
    };

    const Classes& classesOf(const std::uint8_t* row, int width, const std::uint8_t* keep1,
                             const std::uint8_t* keep2);

    Kind kind_;
    std::array<Classes, 3> cache_;
};

}  // namespace lumivex
