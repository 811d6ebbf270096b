#include "core/morphology.h"

#include "core/image.h"
#include "core/vector_clones.h"

namespace lumivex {

namespace {

// A pixel is pure white when the AND of its bytes is 255, pure black when their OR is 0.
LUMIVEX_ROW_KERNEL
void classify(const std::uint8_t* row, std::uint8_t* white, std::uint8_t* black, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint8_t b = row[3 * x];
        const std::uint8_t g = row[3 * x + 1];
        const std::uint8_t r = row[3 * x + 2];
        white[x] = (b & g & r) == 255 ? 0xFF : 0;
        black[x] = (b | g | r) == 0 ? 0xFF : 0;
    }
}

// Pixels 1 to W - 2 of the target: where the pixel is of class `from` and one of its four edge
// neighbours of class `to`, all three bytes become `toLevel`; elsewhere the source stays.
LUMIVEX_ROW_KERNEL
void morphRow(const std::uint8_t* row, const std::uint8_t* from, const std::uint8_t* to,
              const std::uint8_t* toAbove, const std::uint8_t* toBelow, std::uint8_t* target,
              int width, bool toWhite) {
    for (int x = 1; x < width - 1; ++x) {
        const std::uint8_t changing = from[x] & (to[x - 1] | to[x + 1] | toAbove[x] | toBelow[x]);
        // The new level is 0 or 255, so the change is a mask on each source byte.
        const std::uint8_t set = toWhite ? changing : 0;
        const std::uint8_t keep = static_cast<std::uint8_t>(~changing);
        target[3 * x] = static_cast<std::uint8_t>((row[3 * x] & keep) | set);
        target[3 * x + 1] = static_cast<std::uint8_t>((row[3 * x + 1] & keep) | set);
        target[3 * x + 2] = static_cast<std::uint8_t>((row[3 * x + 2] & keep) | set);
    }
}

}  // namespace

const Morphology::Classes& Morphology::classesOf(const std::uint8_t* row, int width,
                                                 const std::uint8_t* keep1,
                                                 const std::uint8_t* keep2) {
    Classes* free = nullptr;
    for (Classes& classes : cache_) {
        if (classes.row == row && classes.white.size() == static_cast<std::size_t>(width)) {
            return classes;
        }
        if (classes.row != keep1 && classes.row != keep2) {
            free = &classes;
        }
    }
    free->row = row;
    free->white.resize(static_cast<std::size_t>(width));
    free->black.resize(static_cast<std::size_t>(width));
    classify(row, free->white.data(), free->black.data(), width);
    return *free;
}

void Morphology::operator()(const std::uint8_t* above, const std::uint8_t* row,
                            const std::uint8_t* below, std::uint8_t* target, int width) {
    const Classes& up = classesOf(above, width, row, below);
    const Classes& centre = classesOf(row, width, above, below);
    const Classes& down = classesOf(below, width, above, row);
    if (kind_ == Kind::Dilate) {
        morphRow(row, centre.white.data(), centre.black.data(), up.black.data(), down.black.data(),
                 target, width, false);
    } else {
        morphRow(row, centre.black.data(), centre.white.data(), up.white.data(), down.white.data(),
                 target, width, true);
    }
}

}  // namespace lumivex
