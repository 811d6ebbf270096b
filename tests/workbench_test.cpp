/*
 * Drives a bench through its command cycle and checks its five bitmaps after each step. A picture
 * is put in SourceBitmap and spread by InitialImages; run then computes from the source into the
 * result and output, transferResult makes that result the next source, and recallPrimitive brings
 * the opened picture back. The checks compare pixels by value, except in the last test, which
 * looks at which buffers share a store.
 */
#include "core/workbench.h"

#include <gtest/gtest.h>

#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::pixelAt;
using testing::randomImage;
using testing::Rgb;
using testing::setPixel;

bool allEqual(const Workbench& w, const Image& image) {
    return w.SourceBitmap == image && w.ResultBitmap == image && w.WorkBitmap == image &&
           w.OutputBitmap == image && w.PrimitiveBitmap == image;
}

// The source has to be set before InitialImages, which copies from it.
Workbench opened(const Image& image) {
    Workbench bench;
    bench.SourceBitmap = image;
    bench.InitialImages();
    return bench;
}

TEST(WorkbenchTest, CommandsBeforeAnyImageLeaveEveryBufferEmpty) {
    Workbench bench;
    bench.InitialImages();
    for (Command command : allCommands()) {
        bench.run(command);
        // Kept inside the loop so that later commands also meet empty buffers that have been
        // transferred and recalled.
        bench.transferResult();
        bench.recallPrimitive();
    }
    EXPECT_TRUE(allEqual(bench, Image()));
}

TEST(WorkbenchTest, InitialImagesCopiesTheSourceIntoTheOtherFour) {
    const Image source = randomImage(640, 480, 1);
    const Workbench bench = opened(source);
    EXPECT_TRUE(allEqual(bench, source));
    EXPECT_EQ(bench.ResultBitmap.width(), 640);
    EXPECT_EQ(bench.ResultBitmap.height(), 480);
}

TEST(WorkbenchTest, NeighbourhoodCommandsCopyImagesUnderThreePixels) {
    // Each size has a side under 3, so no pixel has neighbours on all sides: in 2 x 7 both columns
    // are border. The first pair names the type that the other braces convert to.
    for (const auto& [width, height] : {std::pair{1, 1}, {1, 5}, {5, 1}, {2, 2}, {2, 7}}) {
        const Image source = randomImage(width, height, 2);
        for (Command command : allCommands()) {
            if (!isNeighbourhood(command)) {
                continue;
            }
            Workbench bench = opened(source);
            bench.run(command);
            EXPECT_EQ(bench.ResultBitmap, source) << commandName(command);
            EXPECT_EQ(bench.OutputBitmap, source);
        }
    }
}

TEST(WorkbenchTest, NeighbourhoodCommandsKeepTheBorderAndComputeOnlyTheInterior) {
    const Image source = randomImage(23, 17, 3);
    for (Command command : allCommands()) {
        if (!isNeighbourhood(command)) {
            continue;
        }
        const Image result = apply(command, source);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                // For 23 x 17 this picks columns 0 and 22 and rows 0 and 16; the interior is not
                // compared.
                if (x == 0 || y == 0 || x == source.width() - 1 || y == source.height() - 1) {
                    ASSERT_EQ(pixelAt(result, x, y), pixelAt(source, x, y))
                        << commandName(command) << " at " << x << "," << y;
                }
            }
        }
    }
    // On a 3 x 3 image only the centre is computed.
    Image small = testing::uniformImage(3, 3, {255, 255, 255});
    // The centre's neighbourhood holds eight 255s and one 0, so its median is 255 and the picture
    // turns all white.
    setPixel(small, 1, 1, {0, 0, 0});
    const Image filtered = apply(Command::Median, small);
    EXPECT_EQ(filtered, testing::uniformImage(3, 3, {255, 255, 255}));
}

TEST(WorkbenchTest, ACommandNeverChangesTheSourceAndRepeatsExactly) {
    const Image source = randomImage(31, 19, 4, 2);
    for (Command command : allCommands()) {
        Workbench bench = opened(source);
        bench.run(command, 100);
        const Image first = bench.ResultBitmap;
        // Run reads the source, not the last result; otherwise a second Invert would give the
        // source back instead of repeating the first.
        bench.run(command, 100);
        EXPECT_EQ(bench.ResultBitmap, first) << commandName(command);
        EXPECT_EQ(bench.OutputBitmap, first);
        EXPECT_EQ(bench.SourceBitmap, source);
        EXPECT_EQ(bench.PrimitiveBitmap, source);
        EXPECT_EQ(bench.WorkBitmap, source);
    }
}

TEST(WorkbenchTest, TransferAppliesTheNextCommandToTheResultAndRecallRestores) {
    const Image source = randomImage(40, 30, 5);
    Workbench bench = opened(source);
    bench.run(Command::Median);
    const Image once = bench.ResultBitmap;
    bench.transferResult();
    EXPECT_EQ(bench.SourceBitmap, once);
    bench.run(Command::Median);
    EXPECT_EQ(bench.ResultBitmap, apply(Command::Median, once));
    bench.recallPrimitive();
    EXPECT_EQ(bench.SourceBitmap, source);
    // Recall replaces the source alone; the twice filtered result stays until the next run.
    EXPECT_EQ(bench.ResultBitmap, apply(Command::Median, once));

    // Two inversions cancel, 40 to 215 to 40, but only with the transfer between them, since both
    // would otherwise start from the same source.
    bench.run(Command::Invert);
    bench.transferResult();
    bench.run(Command::Invert);
    EXPECT_EQ(bench.ResultBitmap, source);
}

TEST(WorkbenchTest, BuffersStayIndependentWhenOneIsWritten) {
    const Image source = randomImage(8, 8, 6);
    Workbench bench = opened(source);
    bench.run(Command::Gray);
    const Image result = bench.ResultBitmap;
    // Result and output can share one store, so a write through either must first give it pixels
    // of its own.
    setPixel(bench.ResultBitmap, 2, 2, {1, 2, 3});
    EXPECT_EQ(bench.OutputBitmap, result);
    setPixel(bench.PrimitiveBitmap, 0, 0, {1, 2, 3});
    EXPECT_EQ(bench.SourceBitmap, source);
}

TEST(WorkbenchTest, AfterACommandTheBuffersHoldTwoImages) {
    const Image source = randomImage(50, 40, 7);
    Workbench bench = opened(source);
    for (int round = 0; round < 3; ++round) {
        bench.run(Command::Sobel);
        EXPECT_TRUE(bench.WorkBitmap.sharesPixelsWith(bench.SourceBitmap));
        EXPECT_TRUE(bench.PrimitiveBitmap.sharesPixelsWith(bench.SourceBitmap));
        EXPECT_TRUE(bench.OutputBitmap.sharesPixelsWith(bench.ResultBitmap));
    }
    // A second command writes into the store the first one left, no new allocation.
    const std::uint8_t* store = bench.ResultBitmap.row(0);
    // The store is remembered as a bare pointer because an Image copy would share it and keep the
    // bench from reusing it.
    bench.run(Command::Gray);
    EXPECT_EQ(bench.ResultBitmap.row(0), store);
}

}  // namespace
}  // namespace lumivex
