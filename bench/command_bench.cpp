// The eight commands as the main window runs them (the whole cycle on the five buffers, every
// copy included) beside OpenCV's closest equivalent, and a plain copy of the image as the floor:
// on one thread both; then in bands over 1, 2, 4 and 8 threads on two picture sizes, beside
// OpenCV on as many threads of its own and a copy in 8 bands; and gray and threshold in each
// instruction set. The counter "images" is the number of pixel stores the five buffers hold after
// the command.

#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>
#include <string>

#include "bench/bench_images.h"
#include "bench/opencv_counterpart.h"
#include "core/bands.h"
#include "core/command.h"
#include "core/instruction_set.h"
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

// Makes the commands and OpenCV run on `threads` threads while it lives; then on one again, as
// the other benchmarks compare them.
class OnThreads {
  public:
    explicit OnThreads(int threads) {
        useCommandThreads(threads);
        cv::setNumThreads(threads);
    }
    ~OnThreads() {
        useCommandThreads(1);
        cv::setNumThreads(1);
    }
    OnThreads(const OnThreads&) = delete;
    OnThreads& operator=(const OnThreads&) = delete;
};

void lumivexCommand(benchmark::State& state, Command command) {
    const OnThreads threads(1);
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

// The sizes of the threads' benchmarks: the usual picture and one four times as large.
struct PictureSize {
    int width;
    int height;

    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
    std::int64_t bytes() const { return std::int64_t{3} * width * height; }
};

constexpr PictureSize kSizes[] = {{kWidth, kHeight}, {2 * kWidth, 2 * kHeight}};
constexpr int kThreadCounts[] = {1, 2, 4, 8};

// Random bytes, or random pure black and pure white pixels, of any size; made once a size.
const Image& sizedPicture(PictureSize size, bool binary) {
    static Image pictures[2][2];
    Image& picture = pictures[size.width == kWidth ? 0 : 1][binary ? 1 : 0];
    if (picture.empty()) {
        if (size.width == kWidth) {
            picture = randomPicture(binary);
        } else {
            std::mt19937 random(20261221);
            picture = Image::uninitialized(size.width, size.height);
            for (int y = 0; y < size.height; ++y) {
                std::uint8_t* row = picture.mutableRow(y);
                for (std::size_t x = 0; x < picture.rowBytes(); x += 3) {
                    const auto bits = random();
                    for (std::size_t c = 0; c < 3; ++c) {
                        row[x + c] = binary ? ((bits & 1) != 0 ? 255 : 0)
                                            : static_cast<std::uint8_t>(bits >> (8 * c));
                    }
                }
            }
        }
    }
    return picture;
}

void lumivexOnThreads(benchmark::State& state, Command command, PictureSize size, int threads) {
    const OnThreads using_(threads);
    Workbench bench;
    bench.SourceBitmap = sizedPicture(size, binaryInput(command));
    bench.InitialImages();
    for (auto _ : state) {
        bench.run(command, kDefaultThreshold);
        benchmark::DoNotOptimize(bench.ResultBitmap.row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size.bytes());
}

void opencvOnThreads(benchmark::State& state, Command command, PictureSize size, int threads) {
    const OnThreads using_(threads);
    const cv::Mat source = matView(sizedPicture(size, binaryInput(command)));
    OpencvCounterpart counterpart;
    cv::Mat result;
    for (auto _ : state) {
        counterpart.run(command, source, result);
        benchmark::DoNotOptimize(result.data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size.bytes());
}

void opencvCommand(benchmark::State& state, Command command) {
    opencvOnThreads(state, command, PictureSize{kWidth, kHeight}, 1);
}

// The picture copied in eight bands on the commands' pool, as a command on eight threads
// writes its result.
void copyOnThreads(benchmark::State& state, PictureSize size) {
    constexpr int kBands = 8;
    const Image& picture = sizedPicture(size, false);
    Image target = Image::uninitialized(size.width, size.height);
    const std::uint8_t* from = picture.row(0);
    std::uint8_t* to = target.mutableRow(0);
    const auto bytes = static_cast<std::size_t>(size.bytes());
    commandThreadPool().reserveWorkers(kBands - 1);
    auto band = [&](int index) {
        const std::size_t begin = bytes * static_cast<std::size_t>(index) / kBands;
        const std::size_t end = bytes * static_cast<std::size_t>(index + 1) / kBands;
        std::memcpy(to + begin, from + begin, end - begin);
    };
    for (auto _ : state) {
        commandThreadPool().run(kBands, band);
        benchmark::DoNotOptimize(target.row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size.bytes());
}

// Gray and threshold on one thread in one instruction set, against each other and OpenCV's.
void lumivexInstructionSet(benchmark::State& state, Command command, InstructionSet set) {
    const OnThreads threads(1);
    useInstructionSet(set);
    Workbench bench;
    bench.SourceBitmap = randomPicture(false);
    bench.InitialImages();
    for (auto _ : state) {
        bench.run(command, kDefaultThreshold);
        benchmark::DoNotOptimize(bench.ResultBitmap.row(0));
        benchmark::ClobberMemory();
    }
    useInstructionSet(supportedInstructionSets().back());
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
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
    for (PictureSize size : kSizes) {
        benchmark::RegisterBenchmark(("threads/memcpy/" + size.name() + "/8").c_str(),
                                     copyOnThreads, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (Command command : allCommands()) {
            for (int threads : kThreadCounts) {
                const std::string tail = std::string(commandName(command)) + "/" + size.name() +
                                         "/" + std::to_string(threads);
                benchmark::RegisterBenchmark(("threads/lumivex/" + tail).c_str(), lumivexOnThreads,
                                             command, size, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark(("threads/opencv/" + tail).c_str(), opencvOnThreads,
                                             command, size, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    for (InstructionSet set : supportedInstructionSets()) {
        if (set == InstructionSet::Avx2 || set == InstructionSet::Avx512) {
            for (Command command : {Command::Gray, Command::Threshold}) {
                benchmark::RegisterBenchmark(("isa/" + std::string(commandName(command)) + "/" +
                                              std::string(instructionSetName(set)))
                                                 .c_str(),
                                             lumivexInstructionSet, command, set)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

}  // namespace
}  // namespace lumivex::bench
