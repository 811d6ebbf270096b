// Loading and saving a 4000 x 3000 picture as the Open and Save As commands do, beside the
// floors: a bare libjpeg decode with the loader's settings, and (in command_bench.cpp) a copy of
// the image. PNG and TIFF, the command-line tool's formats, load and save beside the bare
// libspng and libtiff decode and encode at the same settings. The files live in a temporary
// folder made at start-up.

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sched.h>
#include <spng.h>
#include <stdlib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "codec/bmp_writer.h"
#include "codec/input_file.h"
#include "codec/jpeg_writer.h"
#include "codec/picture.h"
#include "codec/png_reader.h"
#include "codec/png_writer.h"
#include "codec/tiff_reader.h"
#include "codec/tiff_writer.h"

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
        writePng(photoPicture(), png());
        writeTiff(photoPicture(), tiff(), TiffCompression::Lzw);
    }
    ~PictureFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PictureFiles(const PictureFiles&) = delete;
    PictureFiles& operator=(const PictureFiles&) = delete;

    std::string bmp() const { return file("photo.bmp"); }
    std::string jpeg() const { return file("photo.jpg"); }
    std::string png() const { return file("photo.png"); }
    std::string tiff() const { return file("photo.tif"); }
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

// The picture as its reader gives it, the way Picture::decode does: header, pixels into a fresh
// image. PNG and TIFF reach the command-line tool only, not Picture's loader.
template <typename Reader>
void loadWith(benchmark::State& state, std::string (PictureFiles::*path)() const) {
    const std::string file = (files().*path)();
    for (auto _ : state) {
        Reader reader{InputFile(file)};
        Image image = Image::uninitialized(reader.width(), reader.height());
        reader.decodeInto(image);
        benchmark::DoNotOptimize(image.row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

// The photograph's rows as red, green, blue, the order libspng and libtiff take.
// A picture's pixels as red-green-blue rows, as libspng and libtiff take them.
std::vector<std::uint8_t> rgbOf(const Image& picture) {
    std::vector<std::uint8_t> bytes(picture.rowBytes() * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* bgr = picture.row(y);
        std::uint8_t* out = &bytes[picture.rowBytes() * y];
        for (std::size_t i = 0; i < picture.rowBytes(); i += 3) {
            out[i] = bgr[i + 2];
            out[i + 1] = bgr[i + 1];
            out[i + 2] = bgr[i];
        }
    }
    return bytes;
}

const std::vector<std::uint8_t>& photoRgb() {
    static const std::vector<std::uint8_t> rgb = rgbOf(photoPicture());
    return rgb;
}

// libspng alone: the whole picture decoded at once into one buffer, read through stdio.
void libspngFloor(benchmark::State& state) {
    const std::string file = files().png();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        std::FILE* stream = std::fopen(file.c_str(), "rb");
        spng_ctx* context = spng_ctx_new(0);
        spng_set_png_file(context, stream);
        spng_decode_image(context, pixels.data(), pixels.size(), SPNG_FMT_RGB8, 0);
        spng_ctx_free(context);
        std::fclose(stream);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

// libspng alone: the whole picture encoded at once as 8-bit RGB, with its adaptive filters at
// zlib's level 6, to a file: what the PNG writer did for every picture before it wrote gray
// pictures as gray.
void libspngEncode(benchmark::State& state, const Image& (*picture)()) {
    const std::string file = files().file("bare.png");
    const std::vector<std::uint8_t> rgb = rgbOf(picture());
    for (auto _ : state) {
        std::FILE* stream = std::fopen(file.c_str(), "wb");
        spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
        spng_set_png_file(context, stream);
        spng_ihdr header{};
        header.width = kWidth;
        header.height = kHeight;
        header.bit_depth = 8;
        header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        spng_set_ihdr(context, &header);
        spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 6);
        spng_encode_image(context, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
        spng_ctx_free(context);
        std::fclose(stream);
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

// libtiff alone: every strip decoded into one buffer.
void libtiffFloor(benchmark::State& state) {
    const std::string file = files().tiff();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(file.c_str(), "rm");
        std::uint8_t* out = pixels.data();
        const tmsize_t stripBytes = TIFFStripSize(tiff);
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            const tmsize_t left = pixels.data() + pixels.size() - out;
            out += TIFFReadEncodedStrip(tiff, strip, out, std::min(stripBytes, left));
        }
        TIFFClose(tiff);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

// libtiff alone: the writer's tags, one scanline at a time, to a file.
void libtiffEncode(benchmark::State& state) {
    const std::string file = files().file("bare.tif");
    const std::size_t rowBytes = static_cast<std::size_t>(kWidth) * 3;
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(file.c_str(), "wm");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        std::vector<std::uint8_t> row(rowBytes);
        for (int y = 0; y < kHeight; ++y) {
            // libtiff's predictor works in place: a copy of the row, as the writer makes.
            std::memcpy(row.data(), &photoRgb()[y * rowBytes], rowBytes);
            TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
        }
        TIFFClose(tiff);
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

// The PNG writer on one of the pictures, on `threads` threads; the file's size as a counter.
void savePng(benchmark::State& state, const Image& (*picture)(), unsigned threads) {
    const std::string file = files().file("saved.png");
    for (auto _ : state) {
        writePng(picture(), file, threads);
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

// The processors this program may run on: one under bench.sh's pinning, unless
// LUMIVEX_BENCH_CPU names several ("0-7").
unsigned processorsToRunOn() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return 1;
    }
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

void writeLzwTiff(const Image& image, const std::string& path) {
    writeTiff(image, path, TiffCompression::Lzw);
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
    benchmark::RegisterBenchmark("file/png_load", loadWith<PngReader>, &PictureFiles::png)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/libspng_floor", libspngFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/png_save", savePng, photoPicture, 1u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/libspng_encode", libspngEncode, photoPicture)
        ->Unit(benchmark::kMillisecond);
    // Gray and black-and-white results in their own forms beside the same pixels as RGB, and
    // the photo on every processor.
    benchmark::RegisterBenchmark("file/png_save/gray_edges", savePng, edgeMapPicture, 1u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/libspng_encode/gray_edges_as_rgb", libspngEncode,
                                 edgeMapPicture)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/png_save/binary", savePng, binaryMapPicture, 1u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/libspng_encode/binary_as_rgb", libspngEncode,
                                 binaryMapPicture)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/png_save/graphic", savePng, graphicPicture, 1u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/png_save/every_processor", savePng, photoPicture,
                                 processorsToRunOn())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("file/tiff_load", loadWith<TiffReader>, &PictureFiles::tiff)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/libtiff_floor", libtiffFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/tiff_save", save, writeLzwTiff, "saved.tif")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file/libtiff_encode", libtiffEncode)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace lumivex::bench
