// The eight commands as the main window runs them (the whole cycle on the five buffers, every
// copy included) beside OpenCV's closest equivalent, and a plain copy of the image as the floor.
// The counter "images" is the number of pixel stores the five buffers hold after the command.

#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <set>

#include "bench/bench_images.h"
#include "bench/opencv_counterpart.h"
#include "core/command.h"
#include "core/workbench.h"

namespace lumivex::bench {

namespace {

bool binaryInput(Command command) {
    return command == Command::Dilate || command == Command::Erode;
}

// The pixel stores the five buffers hold between them.
int imagesHeld(const Workbench& bench) {
    std::set<const std::uint8_t*> stores;
    for (const Image* image : {&bench.SourceBitmap, &bench.ResultBitmap, &bench.WorkBitmap,
                               &bench.OutputBitmap, &bench.PrimitiveBitmap}) {
        if (!image->empty()) {
            stores.insert(image->row(0));
        }
    }
    return static_cast<int>(stores.size());
}

void lumivexCommand(benchmark::State& state, Command command) {
    Workbench bench;
    bench.SourceBitmap = randomPicture(binaryInput(command));
    bench.InitialImages();
    for (auto _ : state) {
        bench.run(command, kDefaultThreshold);
        benchmark::DoNotOptimize(bench.ResultBitmap.row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
    state.counters["images"] = imagesHeld(bench);
}

void opencvCommand(benchmark::State& state, Command command) {
    const Image picture = randomPicture(binaryInput(command));
    const cv::Mat source = matView(picture);
    OpencvCounterpart counterpart;
    cv::Mat result;
    for (auto _ : state) {
        counterpart.run(command, source, result);
        benchmark::DoNotOptimize(result.data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

// A plain copy of the image into a second image of its own kind, as the cycle writes its result.
void copyFloor(benchmark::State& state) {
    const Image picture = randomPicture(false);
    const std::size_t bytes = picture.rowBytes() * kHeight;
    Image target = Image::uninitialized(kWidth, kHeight);
    for (auto _ : state) {
        std::memcpy(target.mutableRow(0), picture.row(0), bytes);
        benchmark::DoNotOptimize(target.row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The same copy into a new image each time, whose pages the system must first provide, as a
// loader fills a new image.
void freshCopyFloor(benchmark::State& state) {
    const Image picture = randomPicture(false);
    const std::size_t bytes = picture.rowBytes() * kHeight;
    for (auto _ : state) {
        Image target = Image::uninitialized(kWidth, kHeight);
        std::memcpy(target.mutableRow(0), picture.row(0), bytes);
        benchmark::DoNotOptimize(target.row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("memcpy", copyFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memcpy_fresh", freshCopyFloor)->Unit(benchmark::kMillisecond);
    for (Command command : allCommands()) {
        const std::string name(commandName(command));
        benchmark::RegisterBenchmark(("lumivex/" + name).c_str(), lumivexCommand, command)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("opencv/" + name).c_str(), opencvCommand, command)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace lumivex::bench
