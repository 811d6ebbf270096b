/*
 * Checks the Sobel and Prewitt commands on 3 x 3 neighbourhoods with results worked by hand, then
 * on a uniform picture whose border must survive. Where the x86 kernels are built, the 64-byte row
 * kernels are also run directly through the neighbourhood cycle and compared with the plain
 * reference rules. The hand-worked cases pin down sign, clamping and channel separation, while the
 * random pictures cover vector boundaries.
 */
#include "core/edges.h"

#include <gtest/gtest.h>

#include "core/command.h"
#include "core/cycle.h"
#include "core/edge_vectors.h"
#include "tests/kernel_variants.h"
#include "tests/reference_rules.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::pixelAt;
using testing::Rgb;
using testing::setPixel;

// A 3 x 3 gray image from nine levels, row by row from the top.
Image grayNeighbourhood(const int (&levels)[9]) {
    Image image(3, 3);
    for (int k = 0; k < 9; ++k) {
        // Index 5, for example, lands at x = 2, y = 1.
        setPixel(image, k % 3, k / 3, {levels[k], levels[k], levels[k]});
    }
    return image;
}

// The values fit the larger of a horizontal and a vertical sum, clamped to 0..255. In the first
// case Sobel has 170 - 70 = 100 across and 240 - 80 = 160 down, giving 160. Prewitt takes left
// minus right, 60 - 140 = -80, and bottom minus top, 180 - 60 = 120. That opposite horizontal sign
// is why the second and third cases swap their results.
TEST(EdgesTest, WorkedNeighbourhoods) {
    const struct {
        int levels[9];
        int sobel, prewitt;
    } cases[] = {
        {{10, 20, 30, 10, 20, 30, 40, 60, 80}, 160, 120},
        {{0, 0, 255, 0, 0, 255, 0, 0, 255}, 255, 0},
        {{255, 0, 0, 255, 0, 0, 255, 0, 0}, 0, 255},
        {{0, 0, 0, 0, 0, 0, 255, 255, 255}, 255, 255},
        {{255, 255, 255, 0, 0, 0, 0, 0, 0}, 0, 0},
        {{0, 0, 0, 0, 255, 0, 0, 0, 0}, 0, 0},  // the centre never enters a sum
    };
    for (const auto& c : cases) {
        const Image source = grayNeighbourhood(c.levels);
        EXPECT_EQ(pixelAt(apply(Command::Sobel, source), 1, 1), (Rgb{c.sobel, c.sobel, c.sobel}));
        EXPECT_EQ(pixelAt(apply(Command::Prewitt, source), 1, 1),
                  (Rgb{c.prewitt, c.prewitt, c.prewitt}));
    }
}

TEST(EdgesTest, ColourChannelsStayApart) {
    // Blue repeats the first worked case. Red falls from top to bottom and green is constant, so
    // both must give 0, and any mixing with blue would show.
    const int blue[9] = {10, 20, 30, 10, 20, 30, 40, 60, 80};
    const int red[9] = {200, 200, 200, 100, 100, 100, 0, 0, 0};
    Image source(3, 3);
    for (int k = 0; k < 9; ++k) {
        setPixel(source, k % 3, k / 3, {red[k], 100, blue[k]});
    }
    EXPECT_EQ(pixelAt(apply(Command::Sobel, source), 1, 1), (Rgb{0, 0, 160}));
    EXPECT_EQ(pixelAt(apply(Command::Prewitt, source), 1, 1), (Rgb{0, 0, 120}));
}

TEST(EdgesTest, UniformImageIsBlackInsideItsSourceBorder) {
    // Three different channel values, so that a swapped channel in the copied border would be
    // noticed.
    const Rgb colour{90, 140, 200};
    const Image source = testing::uniformImage(6, 5, colour);
    for (Command command : {Command::Sobel, Command::Prewitt}) {
        const Image result = apply(command, source);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool border = x == 0 || y == 0 || x == 5 || y == 4;
                const Rgb expected = border ? colour : Rgb{0, 0, 0};
                EXPECT_EQ(pixelAt(result, x, y), expected);
            }
        }
    }
}

#if LUMIVEX_X86_KERNELS

// The 64-byte kernels of the AVX-512 variants built for AVX2, so that a processor without
// AVX-512 runs every step they take.
template <bool kSobel>
struct WideEdgesOnAvx2 {
    // Has the call shape that neighbourhoodCycle expects of a row kernel. The store instructions
    // are left unnamed because this kernel takes no choice of them.
    LUMIVEX_AVX2 void operator()(const std::uint8_t* above, const std::uint8_t* row,
                                 const std::uint8_t* below, std::uint8_t* target, int width,
                                 StoreInstructions) const {
        wide::edgeRow<64, kSobel>(above, row, below, target, width);
    }
};

// From the narrowest row the 64-byte kernels take, around one and two vectors and on to long
// rows at many alignments.
TEST(EdgesTest, Avx512KernelsBuiltForAvx2MatchThePlainRules) {
    // Without this check a processor lacking AVX2 would stop on an illegal instruction.
    if (!testing::supported(InstructionSet::Avx2)) {
        GTEST_SKIP() << "the 64-byte kernels are built for AVX2 here";
    }
    unsigned seed = 1;
    // The two border pixels are not computed, so 44 wide leaves 42 x 3 = 126 bytes, just short of
    // two vectors, and 45 leaves 129, just over. Narrower rows than the first width are outside
    // what the kernel accepts.
    for (int width : {wide::kInteriorVectorWidth<64>, 25, 26, 44, 45, 46, 47, 67, 1400}) {
        for (int levels : {256, 2}) {
            const Image source = testing::randomImage(width, 5, seed++, levels);
            Image spare;
            EXPECT_EQ(neighbourhoodCycle(source, spare, WideEdgesOnAvx2<true>{}),
                      testing::referenceApply(Command::Sobel, source, 0))
                << "Sobel, " << width << " wide, " << levels << " levels";
            EXPECT_EQ(neighbourhoodCycle(source, spare, WideEdgesOnAvx2<false>{}),
                      testing::referenceApply(Command::Prewitt, source, 0))
                << "Prewitt, " << width << " wide, " << levels << " levels";
        }
    }
}

#endif

}  // namespace
}  // namespace lumivex
