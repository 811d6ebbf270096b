// Loading and saving a 4000 x 3000 picture as the Open and Save As commands do, beside the
// floors: a bare libjpeg decode with the loader's settings, and (in command_bench.cpp) a copy of
// the image. The files live in a temporary folder made at start-up.

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "codec/bmp_writer.h"
#include "codec/jpeg_writer.h"
#include "codec/picture.h"

namespace lumivex::bench {

namespace {

// The temporary folder with the photograph written once as BMP and once as JPEG; removed when
// the program ends.
class PictureFiles {
  public:
    PictureFiles() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumivex-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder for the file benchmarks");
        }
        folder_ = pattern;
        writeBmp(photoPicture(), bmp());
        writeJpeg(photoPicture(), jpeg());
    }
    ~PictureFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PictureFiles(const PictureFiles&) = delete;
    PictureFiles& operator=(const PictureFiles&) = delete;

    std::string bmp() const { return file("photo.bmp"); }
    std::string jpeg() const { return file("photo.jpg"); }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

  private:
    std::filesystem::path folder_;
};

const PictureFiles& files() {
    static const PictureFiles made;
    return made;
}

void load(benchmark::State& state, std::string (PictureFiles::*path)() const) {
    const std::string file = (files().*path)();
    for (auto _ : state) {
        const Image image = readImage(file);
        benchmark::DoNotOptimize(image.row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

// libjpeg alone: the loader's decoding settings for a colour file, blue-green-red rows straight
// into one buffer, the file read through stdio as the loader reads it.
void libjpegFloor(benchmark::State& state) {
    const std::string file = files().jpeg();
    std::vector<JSAMPLE> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        std::FILE* stream = std::fopen(file.c_str(), "rb");
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, stream);
        jpeg_read_header(&info, TRUE);
        info.dct_method = JDCT_FLOAT;
        info.do_fancy_upsampling = TRUE;
        info.do_block_smoothing = TRUE;
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[16];
            for (JDIMENSION i = 0; i < 16; ++i) {
                const JDIMENSION y = std::min(info.output_scanline + i, info.output_height - 1);
                rows[i] = &pixels[static_cast<std::size_t>(y) * kWidth * 3];
            }
            jpeg_read_scanlines(&info, rows, 16);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(stream);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

// The path form of a writer, which also has a stream form.
using PathWriter = void (*)(const Image&, const std::string&);

void save(benchmark::State& state, PathWriter write, const char* name) {
    const std::string file = files().file(name);
    for (auto _ : state) {
        write(photoPicture(), file);
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("file/bmp_load", load, &PictureFiles::bmp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/jpeg_load", load, &PictureFiles::jpeg)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/libjpeg_floor", libjpegFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/bmp_save", save, static_cast<PathWriter>(writeBmp),
                                 "saved.bmp")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/jpeg_save", save, static_cast<PathWriter>(writeJpeg),
                                 "saved.jpg")
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace lumivex::bench
