/*
 * Checks the median filter against hand-worked pictures and against slower definitions of the same
 * result. The sort tests pin down the exchange order of the selection sort, which then serves as
 * the row kernel that the regular command is compared with. Small black-and-white pictures show
 * what a majority of five in nine does to specks, lines and corners. Where the x86 kernels are
 * built, the 64-byte ones are also run through the same neighbourhood cycle and compared with the
 * reference rules.
 */
#include "core/median.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/command.h"
#include "core/cycle.h"
#include "core/median_vectors.h"
#include "tests/kernel_variants.h"
#include "tests/reference_rules.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::asBlackWhite;
using testing::blackWhite;
using testing::pixelAt;
using testing::Rgb;
using testing::setPixel;

TEST(SelectionSortTest, FollowsTheTrace) {
    std::int32_t a[9] = {5, 3, 8, 1, 9, 2, 7, 4, 6};
    // The trace fits a scan from the high end that exchanges at once whenever a smaller value
    // turns up. In pass 0 the 5 at the front gives way to 4, then 2, then 1, each displaced value
    // landing where the smaller one stood: three exchanges.
    const std::vector<std::vector<std::int32_t>> afterPass = {
        {1, 3, 8, 2, 9, 4, 7, 5, 6},
        {1, 2, 8, 3, 9, 4, 7, 5, 6},
        {1, 2, 3, 4, 9, 5, 7, 6, 8},
    };
    int exchanges = 0;
    for (int i = 0; i < 8; ++i) {
        exchanges += selectionSortPass(a, i, 8);
        if (i < 3) {
            EXPECT_EQ(std::vector<std::int32_t>(a, a + 9), afterPass[i]) << "pass " << i;
        }
        if (i == 4) {
            EXPECT_EQ(std::vector<std::int32_t>(a, a + 9),
                      (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        }
    }
    // Passes 0 to 4 exchange 3, 1, 4, 0 and 3 times; the array is sorted by then, so the last
    // three passes add nothing.
    EXPECT_EQ(exchanges, 11);

    std::int32_t b[9] = {5, 3, 8, 1, 9, 2, 7, 4, 6};
    SelectionSort(b, 8);
    EXPECT_EQ(std::vector<std::int32_t>(b, b + 9), std::vector<std::int32_t>(a, a + 9));
}

TEST(SelectionSortTest, ShortArraysAreLeftAlone) {
    std::int32_t one[1] = {4};
    // The second argument is the last index, not the length: 0 means one element and 1 means two.
    SelectionSort(one, 0);
    EXPECT_EQ(one[0], 4);
    std::int32_t two[2] = {-1, -7};
    SelectionSort(two, 1);
    EXPECT_EQ(two[0], -7);
}

TEST(MedianTest, WorkedExampleFiltersEachChannelOnItsOwn) {
    const Rgb pixels[3][3] = {
        {{10, 0, 5}, {200, 0, 5}, {30, 0, 5}},
        {{40, 255, 5}, {50, 255, 100}, {60, 255, 5}},
        {{70, 0, 5}, {80, 255, 5}, {90, 0, 5}},
    };
    Image source(3, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            setPixel(source, x, y, pixels[y][x]);
        }
    }
    const Image result = apply(Command::Median, source);
    // Red sorts to 10, 30, 40, 50, 60, 70, 80, 90, 200, whose fifth value is 60. Green has five
    // zeros against four 255s, and blue a single 100 among fives. The result is a colour that no
    // source pixel has.
    EXPECT_EQ(pixelAt(result, 1, 1), (Rgb{60, 0, 5}));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x != 1 || y != 1) {
                EXPECT_EQ(pixelAt(result, x, y), pixels[y][x]);
            }
        }
    }
}

TEST(MedianTest, NetworkMatchesSelectionSortDefinition) {
    // With 3 or 2 levels, nine samples must contain equal values, so ties are covered as well as
    // distinct values.
    for (int levels : {256, 3, 2}) {
        for (const auto& [width, height] : {std::pair{3, 3}, {17, 9}, {129, 40}}) {
            const Image source = testing::randomImage(width, height, 11, levels);
            Image spare;
            EXPECT_EQ(apply(Command::Median, source),
                      neighbourhoodCycle(source, spare, medianRowBySelectionSort))
                << width << "x" << height << " with " << levels << " levels";
        }
    }
}

TEST(MedianTest, RemovesSpecksAndThinLinesButKeepsTheBorder) {
    // The centre speck is one black among nine and vanishes, while the one in the corner stays
    // because border pixels are copied.
    const Image specks = blackWhite({
        "BWWWW",
        "WWWWW",
        "WWBWW",
        "WWWWW",
        "WWWWW",
    });
    EXPECT_EQ(asBlackWhite(apply(Command::Median, specks)),
              (std::vector<std::string>{"BWWWW", "WWWWW", "WWWWW", "WWWWW", "WWWWW"}));

    const struct {
        std::vector<std::string> before, after;
    } lines[] = {
        {{"WWBWW", "WWBWW", "WWBWW", "WWBWW", "WWBWW"},
         {"WWBWW", "WWWWW", "WWWWW", "WWWWW", "WWBWW"}},
        {{"WWWWW", "WWWWW", "BBBBB", "WWWWW", "WWWWW"},
         {"WWWWW", "WWWWW", "BWWWB", "WWWWW", "WWWWW"}},
        {{"BWWWW", "WBWWW", "WWBWW", "WWWBW", "WWWWB"},
         {"BWWWW", "WWWWW", "WWWWW", "WWWWW", "WWWWB"}},
    };
    // A one-pixel line, straight or diagonal, gives at most three blacks in nine, so only its ends
    // on the border survive.
    for (const auto& line : lines) {
        EXPECT_EQ(asBlackWhite(apply(Command::Median, blackWhite(line.before))), line.after);
    }

    const Image thick = blackWhite({
        "WWWWWW",
        "WWWWWW",
        "BBBBBB",
        "BBBBBB",
        "WWWWWW",
        "WWWWWW",
    });
    // Pixels on a two-pixel line see six blacks and the white rows beside it three, so nothing
    // changes.
    EXPECT_EQ(apply(Command::Median, thick), thick);
}

TEST(MedianTest, RectangleLosesItsCornersAndRepeatedPassesShrinkIt) {
    const Image square = blackWhite({
        "WWWWWWW",
        "WWWWWWW",
        "WWBBBWW",
        "WWBBBWW",
        "WWBBBWW",
        "WWWWWWW",
        "WWWWWWW",
    });
    // A corner of the square sees four blacks and turns white; the middle of a side sees six and
    // stays.
    const Image cross = apply(Command::Median, square);
    EXPECT_EQ(asBlackWhite(cross),
              (std::vector<std::string>{"WWWWWWW", "WWWWWWW", "WWWBWWW", "WWBBBWW", "WWWBWWW",
                                        "WWWWWWW", "WWWWWWW"}));
    // The cross's centre sees five blacks and stays, but each arm sees only four.
    const Image dot = apply(Command::Median, cross);
    EXPECT_EQ(asBlackWhite(dot),
              (std::vector<std::string>{"WWWWWWW", "WWWWWWW", "WWWWWWW", "WWWBWWW", "WWWWWWW",
                                        "WWWWWWW", "WWWWWWW"}));
    EXPECT_EQ(apply(Command::Median, dot), testing::uniformImage(7, 7, {255, 255, 255}));

    const Image small = blackWhite({"WWWW", "WBBW", "WBBW", "WWWW"});
    // Every pixel of a 2x2 block is a corner with four blacks, so one pass removes it.
    EXPECT_EQ(apply(Command::Median, small), testing::uniformImage(4, 4, {255, 255, 255}));
}

#if LUMIVEX_X86_KERNELS

// The 64-byte kernels of the AVX-512 variant built for AVX2, so that a processor without AVX-512
// runs every step they take.
struct WideMedianOnAvx2 {
    LUMIVEX_AVX2 void operator()(const std::uint8_t* above, const std::uint8_t* row,
                                 const std::uint8_t* below, std::uint8_t* target, int width,
                                 StoreInstructions) const {
        wide::medianRow<64>(above, row, below, target, width);
    }
    LUMIVEX_AVX2 void pair(const MedianRows::Rows& rows, std::uint8_t* target,
                           std::uint8_t* targetBelow, int width, StoreInstructions) const {
        wide::medianRowPair<64>(rows, target, targetBelow, width);
    }
};

// From the narrowest row the 64-byte kernels take, around one and two vectors and on to long rows
// at many alignments; four rows make one pair, nine three pairs and a single row.
TEST(MedianTest, Avx512KernelsBuiltForAvx2MatchTheDefinition) {
    // The functor's code uses AVX2 instructions, so it must not run on a processor that lacks
    // them.
    if (!testing::supported(InstructionSet::Avx2)) {
        GTEST_SKIP() << "the 64-byte kernels are built for AVX2 here";
    }
    unsigned seed = 1;
    for (int width : {wide::kInteriorVectorWidth<64>, 25, 26, 44, 45, 46, 47, 67, 1400}) {
        for (int height : {4, 9}) {
            for (int levels : {256, 2}) {
                // The seed advances with every combination, so each size and level count gets its
                // own picture.
                const Image source = testing::randomImage(width, height, seed++, levels);
                Image spare;
                EXPECT_EQ(neighbourhoodCycle(source, spare, WideMedianOnAvx2{}),
                          testing::referenceApply(Command::Median, source, 0))
                    << width << "x" << height << " with " << levels << " levels";
            }
        }
    }
}

#endif

}  // namespace
}  // namespace lumivex
