#include "codec/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <vector>

#include "codec/channel_order.h"
#include "codec/codec_error.h"
#include "codec/exif.h"
#include "codec/output_stream.h"
#include "codec/parallel_deflate.h"
#include "codec/pixel_form.h"
#include "codec/png_row_filter.h"
#include "codec/replacing_file.h"

namespace lumivex {

namespace {

using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

struct Encoding {
    int bitDepth;
    int colourType;  // 0 gray, 2 RGB
    std::size_t pixelBytes;
    PngFilterChoice filters;
    DeflateSettings deflate;
};

Encoding encodingFor(PixelForm form) {
    switch (form) {
        case PixelForm::Bilevel:  // libpng's rule: no filter below 8 bits a pixel
            return {1, 0, 1, PngFilterChoice::None, {kPngCompression, Z_RLE}};
        case PixelForm::Gray:
            return {8, 0, 1, PngFilterChoice::Adaptive, {kPngCompression, Z_RLE}};
        case PixelForm::Colour:
            break;
    }
    return {8, 2, 3, PngFilterChoice::Adaptive, {kPngCompression, Z_RLE}};
}

void putBigEndian32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// A chunk: its length, its type, the data and the CRC-32 of type and data.
void writeChunk(const ByteSink& write, const char (&type)[5], std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 8> head{};
    putBigEndian32(head.data(), static_cast<std::uint32_t>(data.size()));
    std::copy(type, type + 4, head.begin() + 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    if (!data.empty()) {  // zlib takes a null pointer for a request of the initial value
        crc = crc32_z(crc, data.data(), data.size());
    }
    std::array<std::uint8_t, 4> tail{};
    putBigEndian32(tail.data(), static_cast<std::uint32_t>(crc));
    write(head);
    write(data);
    write(tail);
}

// The filtered rows [first, first + count): each its filter type byte and its bytes.
void filteredRows(const Image& image, PixelForm form, const Encoding& encoding, std::size_t first,
                  std::size_t count, std::uint8_t* out) {
    const std::size_t width = static_cast<std::size_t>(image.width());
    const std::size_t length = packedRowBytes(form, width);
    std::vector<std::uint8_t> rows(2 * length + 4 * length);
    std::uint8_t* above = rows.data();
    std::uint8_t* current = above + length;
    std::uint8_t* scratch = current + length;
    if (first > 0) {
        packRow(form, image.row(static_cast<int>(first - 1)), width, above);
    }
    for (std::size_t y = first; y < first + count; ++y) {
        packRow(form, image.row(static_cast<int>(y)), width, current);
        filterPngRow(std::span(current, length), above, encoding.pixelBytes, encoding.filters,
                     out + (y - first) * (length + 1), scratch);
        std::swap(above, current);
    }
}

// Measured on bench/'s 4000 x 3000 pictures on one Zen 4 core, best of three: size, time.
//                          photo           gray edges      black-and-white  graphic
// adaptive, 6, filtered    22459 KB 1.19 s  7895 KB 0.63 s  190 KB 0.05 s   61 KB 0.21 s
// adaptive, 6, default     23779 KB 1.09 s  8356 KB 0.53 s  194 KB 0.06 s   61 KB 0.22 s
// adaptive, 6, RLE         22456 KB 0.42 s  7895 KB 0.16 s  186 KB 0.03 s  115 KB 0.14 s
// adaptive, 9, filtered    22459 KB 1.20 s  7895 KB 0.66 s  185 KB 0.17 s   55 KB 0.28 s
// adaptive, 1-3, filtered  24.5 MB 0.7 s    8590 KB 0.3 s   ~205 KB 0.03 s  ~200 KB 0.13 s
// none, 6, filtered        32671 KB 1.02 s  6846 KB 1.43 s  183 KB 0.05 s  188 KB 0.14 s
// none, 6, RLE             32670 KB 0.37 s  6814 KB 0.15 s  183 KB 0.03 s 5397 KB 0.16 s
// chosen as below          22456 KB 0.42 s  6814 KB 0.15 s  183 KB 0.03 s   61 KB 0.20 s
// Deflate alone on the adaptive rows, zlib 6 with RLE against libdeflate 6:
//                          22455 KB 0.35 s  7894 KB 0.11 s  182 KB 0.005 s 115 KB 0.05 s
//                          22476 KB 0.45 s  8054 KB 0.16 s  184 KB 0.006 s  68 KB 0.07 s
// In noise-like rows (photographs, edge maps) deflate's matches find almost nothing that its
// Huffman codes do not, so RLE, which looks one byte back, gives the same size in a third of
// the time; in graphics the matches halve the file. Filters shrink a photograph's and a
// graphic's rows but grow an edge map's, which are mostly near black. So three samples of the
// rows are compressed with RLE, filtered and not: the picture is filtered when that saves 3 %
// or more, and when the samples shrink sixteenfold or more the rows are repetitive (graphics,
// drawings, scanned text) and take the filtered strategy, cheap on such rows. The strategies
// are not compared on the samples themselves, which are too short to show the matches. Level
// 6 is the knee of size against time for each strategy. libdeflate is no smaller than zlib's
// RLE on noise-like rows, and its whole-buffer streams cannot be cut into joinable bands.
constexpr std::size_t kSampleBytes = std::size_t{1} << 16;  // each of three samples
constexpr std::size_t kRepetitiveRatio = 16;

// The rows a chooser compresses: three bands spread over the picture, or all of it.
struct Sample {
    std::size_t first;
    std::size_t count;
};

std::vector<Sample> samplesOf(std::size_t height, std::size_t rowBytes) {
    const std::size_t count = std::max<std::size_t>(1, (kSampleBytes + rowBytes - 1) / rowBytes);
    if (3 * count >= height) {
        return {{0, height}};
    }
    std::vector<Sample> samples;
    for (const std::size_t centre : {height / 6, height / 2, height - height / 6}) {
        samples.push_back({std::min(centre - std::min(centre, count / 2), height - count), count});
    }
    return samples;
}

Encoding chooseEncoding(const Image& image, PixelForm form) {
    Encoding encoding = encodingFor(form);
    const std::size_t rowBytes = packedRowBytes(form, static_cast<std::size_t>(image.width())) + 1;
    const std::vector<Sample> samples =
        samplesOf(static_cast<std::size_t>(image.height()), rowBytes);
    const auto sampleSize = [&](PngFilterChoice filters) {
        Encoding trial = encoding;
        trial.filters = filters;
        std::size_t size = 0;
        for (const Sample& sample : samples) {
            deflateRows(
                sample.count, rowBytes,
                [&](std::size_t first, std::size_t count, std::uint8_t* out) {
                    filteredRows(image, form, trial, sample.first + first, count, out);
                },
                trial.deflate, 1,
                [&](std::span<const std::uint8_t> piece) { size += piece.size(); });
        }
        return size;
    };
    const std::size_t unfiltered = sampleSize(PngFilterChoice::None);
    const std::size_t filtered =
        encoding.filters == PngFilterChoice::None ? unfiltered : sampleSize(encoding.filters);
    if (unfiltered * 100 <= filtered * 103) {
        encoding.filters = PngFilterChoice::None;
    }
    std::size_t sampled = 0;
    for (const Sample& sample : samples) {
        sampled += sample.count * rowBytes;
    }
    if (std::min(unfiltered, filtered) * kRepetitiveRatio < sampled) {
        encoding.deflate.strategy = Z_FILTERED;
    }
    return encoding;
}

// The ancillary chunks of `metadata`: iCCP for a profile (its bytes deflated, as the chunk
// holds them) and eXIf for an orientation other than 1.
void writeMetadataChunks(const ByteSink& write, const PictureMetadata& metadata) {
    if (!metadata.iccProfile.empty()) {
        static constexpr char kName[] = "ICC profile";
        std::vector<std::uint8_t> chunk(kName, kName + sizeof kName);  // with its NUL
        chunk.push_back(0);                                            // deflate
        uLongf packed = compressBound(static_cast<uLong>(metadata.iccProfile.size()));
        const std::size_t start = chunk.size();
        chunk.resize(start + packed);
        if (compress2(chunk.data() + start, &packed, metadata.iccProfile.data(),
                      static_cast<uLong>(metadata.iccProfile.size()), Z_BEST_COMPRESSION) != Z_OK) {
            throw std::bad_alloc();
        }
        chunk.resize(start + packed);
        writeChunk(write, "iCCP", chunk);
    }
    if (metadata.orientation != kUpright) {
        writeChunk(write, "eXIf", exifBlockWithOrientation(metadata.orientation));
    }
}

void encode(const Image& image, unsigned threads, int compression, const PictureMetadata& metadata,
            const ByteSink& write) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    write(kSignature);

    const PixelForm form = pixelFormOf(image);
    Encoding encoding = chooseEncoding(image, form);
    // RLE takes no level: an effort asked for other than the default is zlib's own at that
    // level, 0 storing the rows as they are.
    if (compression != kPngCompression) {
        encoding.deflate.level = compression;
        if (encoding.deflate.strategy == Z_RLE) {
            encoding.deflate.strategy = Z_DEFAULT_STRATEGY;
        }
    }
    std::array<std::uint8_t, 13> header{};
    putBigEndian32(header.data(), static_cast<std::uint32_t>(image.width()));
    putBigEndian32(header.data() + 4, static_cast<std::uint32_t>(image.height()));
    header[8] = static_cast<std::uint8_t>(encoding.bitDepth);
    header[9] = static_cast<std::uint8_t>(encoding.colourType);
    writeChunk(write, "IHDR", header);
    writeMetadataChunks(write, metadata);

    const std::size_t rowBytes = packedRowBytes(form, static_cast<std::size_t>(image.width())) + 1;
    deflateRows(
        static_cast<std::size_t>(image.height()), rowBytes,
        [&](std::size_t first, std::size_t count, std::uint8_t* out) {
            filteredRows(image, form, encoding, first, count, out);
        },
        encoding.deflate, threads,
        [&](std::span<const std::uint8_t> piece) {
            // A chunk holds less than 2 GiB.
            constexpr std::size_t kLargestChunk = std::size_t{1} << 30;
            for (; piece.size() > kLargestChunk; piece = piece.subspan(kLargestChunk)) {
                writeChunk(write, "IDAT", piece.first(kLargestChunk));
            }
            writeChunk(write, "IDAT", piece);
        });
    writeChunk(write, "IEND", {});
}

void refuseEmpty(const Image& image, const std::string& path) {
    if (!image.empty()) {
        return;
    }
    if (path.empty()) {
        throw CodecError(
            "Cannot write an empty picture as PNG: a PNG picture has at least one "
            "pixel");
    }
    const std::string shown = displayPath(path);
    throw CodecError("Cannot write \"" + shown + "\": a PNG picture has at least one pixel", shown);
}

}  // namespace

void writePng(const Image& image, const std::string& path, const PictureMetadata& metadata,
              unsigned threads, int compression) {
    refuseEmpty(image, path);
    ReplacingFile file(path);
    encode(image, threads, compression, metadata,
           [&](std::span<const std::uint8_t> bytes) { file.write(bytes); });
    file.commit();
}

void writePng(const Image& image, std::FILE* stream, const PictureMetadata& metadata,
              unsigned threads, int compression) {
    refuseEmpty(image, "");
    encode(image, threads, compression, metadata,
           [&](std::span<const std::uint8_t> bytes) { writeToStream(stream, bytes); });
    flushStream(stream);
}

void writePng(const Image& image, const std::string& path, unsigned threads) {
    writePng(image, path, PictureMetadata{}, threads);
}

void writePng(const Image& image, std::FILE* stream, unsigned threads) {
    writePng(image, stream, PictureMetadata{}, threads);
}

}  // namespace lumivex
