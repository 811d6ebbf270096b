// PNG pictures through libspng's progressive decoder: one row at a time in the file's own
// sample format, converted here, so that the only buffer beside the picture is one row.
// Interlaced files come as the rows of each pass with the pass's pixels at their places; only
// those pixels are converted.
#include "codec/png_reader.h"

#include <spng.h>
#include <cstring>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "codec/channel_order.h"
#include "codec/codec_error.h"
#include "codec/exif.h"
#include "codec/memory_bound.h"
#include "codec/over_white.h"
#include "codec/packed_samples.h"
#include "codec/unpacked_size_bound.h"
#include "core/byte_size.h"

namespace lumivex {

namespace {

// Deflate unpacks at most 1032 bytes from one byte (258-byte copies coded in two bits).
constexpr std::uint64_t kDeflateMaxRatio = 1032;
// Ancillary chunks are kept in memory by libspng (text, profiles, Exif) though Lumivex ignores
// them; they may take this much together.
constexpr std::size_t kChunkCacheBytes = std::size_t{32} << 20;

constexpr std::array<std::uint32_t, 7> kPassFirstColumn = {0, 4, 0, 2, 0, 1, 0};
constexpr std::array<std::uint32_t, 7> kPassColumnStep = {8, 8, 4, 4, 2, 2, 1};

// What a pixel of the file holds, as libspng hands it over.
struct Layout {
    int colourType = 0;
    int bitDepth = 0;
    int channels = 0;
    bool interlaced = false;
    bool hasKey = false;  // a tRNS colour key (gray or truecolour): that colour is clear
    std::array<std::uint16_t, 3> key{};
    int paletteSize = 0;
    std::array<std::array<std::uint8_t, 4>, 256> palette{};  // red, green, blue, alpha
};

// A libspng decoder context reading `stream`, freed with its owner.
class Decoder {
  public:
    Decoder(std::FILE* stream, std::uint64_t fileBytes) : context_(spng_ctx_new(0)) {
        if (context_ == nullptr) {
            throw std::bad_alloc();
        }
        // A chunk cannot be longer than its file; a length beyond it is damage, not a request
        // for memory.
        const std::size_t chunkLimit = fileBytes > std::numeric_limits<std::uint32_t>::max()
                                           ? std::numeric_limits<std::uint32_t>::max()
                                           : static_cast<std::size_t>(fileBytes);
        spng_set_chunk_limits(context_, chunkLimit, kChunkCacheBytes);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // A mutated chunk would almost never pass its checksum: the fuzzer reads past them.
        spng_set_crc_action(context_, SPNG_CRC_USE, SPNG_CRC_USE);
#else
        // Every chunk's checksum is checked: a bad one fails a critical chunk and drops an
        // ancillary one, as libpng does.
        spng_set_crc_action(context_, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
#endif
        status_ = spng_set_png_file(context_, stream);
    }
    ~Decoder() {
        spng_ctx_free(context_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    spng_ctx* context() const {
        return context_;
    }
    int status() const {
        return status_;
    }

  private:
    spng_ctx* context_;
    int status_ = 0;
};

std::string spngText(int code) {
    return spng_strerror(code);
}

bool isCutShort(int code) {
    return code == SPNG_IO_EOF || code == SPNG_EOF || code == SPNG_EIDAT_TOO_SHORT;
}

constexpr std::uint64_t kSignatureBytes = 8;

// A file shorter than the signature is not a PNG file at all; a longer one may be cut short.
[[noreturn]] void failHeader(const std::string& path, std::uint64_t fileBytes, int code) {
    const std::string shown = displayPath(path);
    if (isCutShort(code) && fileBytes > kSignatureBytes) {
        throw InvalidPicture("\"" + shown + "\" is cut short: its PNG data ends before the picture",
                             shown, spngText(code));
    }
    throw InvalidPicture(
        "\"" + shown + "\" is not a PNG picture Lumivex can read: " + spngText(code), shown,
        spngText(code));
}

[[noreturn]] void failDecoding(const std::string& path, int code) {
    const std::string shown = displayPath(path);
    if (isCutShort(code)) {
        throw CodecError("\"" + shown + "\" is cut short: its PNG data ends inside the picture",
                         shown, spngText(code));
    }
    throw CodecError("\"" + shown + "\" is a damaged PNG file: " + spngText(code), shown,
                     spngText(code));
}

int channelsOf(int colourType) {
    switch (colourType) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
        case SPNG_COLOR_TYPE_INDEXED:
            return 1;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            return 3;
        default:
            return 4;
    }
}

// Bytes of one row in the file's sample format.
std::uint64_t rowBytesOf(const Layout& layout, std::uint32_t width) {
    return (std::uint64_t{width} * layout.channels * layout.bitDepth + 7) / 8;
}

// The form of the pixels, from the header chunk; throws `fail(path, code)` when libspng refuses
// the file.
template <typename Fail>
Layout readLayout(Decoder& d, spng_ihdr& header, const std::string& path, Fail fail) {
    if (d.status() != 0) {
        fail(path, d.status());
    }
    if (const int code = spng_get_ihdr(d.context(), &header); code != 0) {
        fail(path, code);
    }
    Layout layout;
    layout.colourType = header.color_type;
    layout.bitDepth = header.bit_depth;
    layout.channels = channelsOf(header.color_type);
    layout.interlaced = header.interlace_method != SPNG_INTERLACE_NONE;
    return layout;
}

// The palette and the transparency (palette alphas or a colour key), which libspng has read
// on the way to the image data.
void readPaletteAndTransparency(Decoder& d, Layout& layout, const std::string& path) {
    if (layout.colourType == SPNG_COLOR_TYPE_INDEXED) {
        spng_plte plte{};
        if (const int code = spng_get_plte(d.context(), &plte); code != 0) {
            failDecoding(path, code);
        }
        layout.paletteSize = static_cast<int>(plte.n_entries);
        for (std::uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
            layout.palette[i] = {plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue,
                                 255};
        }
    }
    spng_trns trns{};
    const int code = spng_get_trns(d.context(), &trns);
    if (code == SPNG_ECHUNKAVAIL) {
        return;
    }
    if (code != 0) {
        failDecoding(path, code);
    }
    switch (layout.colourType) {
        case SPNG_COLOR_TYPE_INDEXED:
            for (std::uint32_t i = 0; i < trns.n_type3_entries && i < 256; ++i) {
                layout.palette[i][3] = trns.type3_alpha[i];
            }
            break;
        case SPNG_COLOR_TYPE_GRAYSCALE:
            layout.hasKey = true;
            layout.key = {trns.gray, trns.gray, trns.gray};
            break;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            layout.hasKey = true;
            layout.key = {trns.red, trns.green, trns.blue};
            break;
        default:
            break;  // libspng refuses tRNS beside an alpha channel
    }
}

// Converts pixels of a row in the file's sample format into blue, green, red over white.
class RowConverter {
  public:
    explicit RowConverter(const Layout& layout) : layout_(layout) {
        const int levels = (1 << std::min(layout.bitDepth, 8)) - 1;
        widen_ = 255 / levels;
    }

    void convert(const std::uint8_t* in, std::uint8_t* out, std::uint32_t first, std::uint32_t step,
                 std::uint32_t width, const std::string& path) const {
        for (std::uint32_t x = first; x < width; x += step) {
            pixel(in, x, out + pixelBytes(x), path);
        }
    }

  private:
    std::uint32_t sample(const std::uint8_t* in, std::size_t index) const {
        // libspng has swapped 16-bit samples to host order.
        return packedSample(in, index, layout_.bitDepth);
    }

    // Red, green, blue and alpha at the file's depth (widened to 8 bits when fewer), composited
    // over white.
    void pixel(const std::uint8_t* in, std::uint32_t x, std::uint8_t* out,
               const std::string& path) const {
        const std::size_t base = std::size_t{x} * static_cast<std::size_t>(layout_.channels);
        std::uint32_t rgba[4];
        switch (layout_.colourType) {
            case SPNG_COLOR_TYPE_INDEXED: {
                const std::uint32_t index = sample(in, base);
                if (index >= static_cast<std::uint32_t>(layout_.paletteSize)) {
                    const std::string shown = displayPath(path);
                    throw CodecError("\"" + shown +
                                         "\" is a damaged PNG file: a pixel refers to "
                                         "colour " +
                                         std::to_string(index) + " of a palette of " +
                                         std::to_string(layout_.paletteSize),
                                     shown);
                }
                const auto& entry = layout_.palette[index];
                out[0] = overWhite8(entry[2], entry[3]);
                out[1] = overWhite8(entry[1], entry[3]);
                out[2] = overWhite8(entry[0], entry[3]);
                return;
            }
            case SPNG_COLOR_TYPE_GRAYSCALE:
            case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: {
                const std::uint32_t gray = sample(in, base);
                rgba[0] = rgba[1] = rgba[2] = gray;
                rgba[3] = layout_.channels == 2 ? sample(in, base + 1) : opaque();
                if (layout_.hasKey && gray == layout_.key[0]) {
                    rgba[3] = 0;
                }
                break;
            }
            default: {
                for (int c = 0; c < 3; ++c) {
                    rgba[c] = sample(in, base + static_cast<std::size_t>(c));
                }
                rgba[3] = layout_.channels == 4 ? sample(in, base + 3) : opaque();
                if (layout_.hasKey && rgba[0] == layout_.key[0] && rgba[1] == layout_.key[1] &&
                    rgba[2] == layout_.key[2]) {
                    rgba[3] = 0;
                }
                break;
            }
        }
        for (int c = 0; c < 3; ++c) {
            out[2 - c] = layout_.bitDepth == 16 ? overWhite16(rgba[c], rgba[3])
                                                : overWhite8(rgba[c] * widen_, rgba[3] * widen_);
        }
    }

    std::uint32_t opaque() const {
        return layout_.bitDepth == 16 ? 65535 : (1u << layout_.bitDepth) - 1;
    }

    const Layout& layout_;
    std::uint32_t widen_ = 1;  // 255 / the largest sample of fewer than 8 bits
};

// Opaque 8-bit colour and gray rows, the common case, without the general conversion.
bool convertPlainRow(const Layout& layout, const std::uint8_t* in, std::uint8_t* out,
                     std::uint32_t width) {
    if (layout.interlaced || layout.hasKey || layout.bitDepth != 8) {
        return false;
    }
    if (layout.colourType == SPNG_COLOR_TYPE_TRUECOLOR) {
        swapRedAndBlue(in, out, width);
        return true;
    }
    if (layout.colourType == SPNG_COLOR_TYPE_GRAYSCALE) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::memset(out + pixelBytes(x), in[x], 3);
        }
        return true;
    }
    return false;
}

// The chunks after the image data, up to IEND: reading them checks the last image data chunk's
// checksum, which the rows alone do not reach.
void readTrailingChunks(Decoder& d, const std::string& path) {
    if (const int code = spng_decode_chunks(d.context()); code != 0) {
        failDecoding(path, code);
    }
}

// The orientation of an eXIf chunk and the profile of an iCCP chunk, which libspng has read.
PictureMetadata readMetadata(Decoder& d) {
    PictureMetadata metadata;
    spng_exif exif{};
    if (spng_get_exif(d.context(), &exif) == 0 && exif.data != nullptr) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(exif.data);
        metadata.orientation = exifOrientation(std::span(bytes, exif.length)).value_or(kUpright);
    }
    spng_iccp iccp{};
    if (spng_get_iccp(d.context(), &iccp) == 0 && iccp.profile != nullptr) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(iccp.profile);
        metadata.iccProfile.assign(bytes, bytes + iccp.profile_len);
    }
    return metadata;
}

}  // namespace

PngReader::PngReader(InputFile file) : PictureReader(std::move(file), "PngReader") {
    Decoder d(file_.stream(), file_.size());
    spng_ihdr header{};
    const auto fail = [this](const std::string& path, int code) {
        failHeader(path, file_.size(), code);
    };
    const Layout layout = readLayout(d, header, file_.path(), fail);
    // Everything before the image data belongs to the header: a damaged chunk there, or a
    // palette picture without its palette, is not a picture.
    if (const int code = spng_decode_chunks(d.context()); code != 0) {
        fail(file_.path(), code);
    }
    admitSize(header.width, header.height);
    // Past the memory check width x height is below 2^31: the row bytes times the rows fit 64 bits.
    const std::uint64_t unpacked = (rowBytesOf(layout, header.width) + 1) * header.height;
    checkUnpackedSizeFitsFile(unpacked, file_.size(), kDeflateMaxRatio, "PNG", file_.path());
    // libspng keeps two rows of the file's form and decodeInto one more: rows of wide 16-bit
    // samples of a very wide picture would take several times the picture's own memory.
    checkScratchFitsMemory(3 * (rowBytesOf(layout, header.width) + 1), header.width, header.height,
                           file_.path());
}

void PngReader::decodePixels(Image& target) {
    file_.rewind();
    metadata_ = {};
    Decoder d(file_.stream(), file_.size());
    spng_ihdr header{};
    Layout layout = readLayout(d, header, file_.path(), failDecoding);
    requireAdmittedSize(header.width, header.height);
    if (const int code =
            spng_decode_image(d.context(), nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
        code != 0) {
        failDecoding(file_.path(), code);
    }
    readPaletteAndTransparency(d, layout, file_.path());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytesOf(layout, header.width)));
    const RowConverter converter(layout);
    std::uint8_t* const top = target.mutableRow(0);
    for (;;) {
        spng_row_info info{};
        if (const int code = spng_get_row_info(d.context(), &info); code != 0) {
            failDecoding(file_.path(), code);
        }
        if (layout.interlaced && layout.bitDepth < 8) {
            // libspng ors the bits of a pass's pixels into the row, leaving the others.
            std::fill(row.begin(), row.end(), std::uint8_t{0});
        }
        const int code = spng_decode_row(d.context(), row.data(), row.size());
        if (code != 0 && code != SPNG_EOI) {
            failDecoding(file_.path(), code);
        }
        if (info.row_num >= header.height || info.pass < 0 || info.pass > 6) {
            failDecoding(file_.path(), SPNG_EINTERNAL);
        }
        std::uint8_t* out = top + static_cast<std::ptrdiff_t>(info.row_num) * target.stride();
        if (!convertPlainRow(layout, row.data(), out, header.width)) {
            const std::size_t pass = layout.interlaced ? static_cast<std::size_t>(info.pass) : 6;
            converter.convert(row.data(), out, kPassFirstColumn[pass], kPassColumnStep[pass],
                              header.width, file_.path());
        }
        if (code == SPNG_EOI) {
            readTrailingChunks(d, file_.path());
            metadata_ = readMetadata(d);
            return;
        }
    }
}

}  // namespace lumivex
