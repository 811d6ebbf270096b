// TIFF pictures through libtiff: strips a row at a time, tiles a tile at a time, each
// converted here into blue, green, red.
#include "codec/tiff_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "codec/channel_order.h"
#include "codec/codec_error.h"
#include "codec/memory_bound.h"
#include "codec/over_white.h"
#include "codec/packed_samples.h"
#include "codec/tiff_client.h"
#include "codec/unpacked_size_bound.h"
#include "core/byte_size.h"

namespace lumivex {

namespace {

// The kind fixes how many colour samples lead each pixel: three for Rgb, one for Gray and Palette.
// Whatever follows them counts as extra samples.
enum class Kind { Gray, Palette, Rgb };
// Associated means the colour samples are already multiplied by alpha, Unassociated that they are
// not; toByte composites the two differently. None also covers extra samples of another meaning,
// which are skipped and leave the pixel opaque.
enum class Alpha { None, Associated, Unassociated };

// The validated form of the first page.
struct TiffForm {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Kind kind = Kind::Gray;
    bool minIsWhite = false;
    // After readForm this is 1, 2, 4, 8 or 16, and at most 8 for a palette; the shifts and
    // divisions further down depend on it.
    int bits = 0;
    int samples = 0;  // per pixel, extra samples included
    Alpha alpha = Alpha::None;
    bool tiled = false;
    // Both tile sides stay 0 for a picture in strips and are nonzero once tiled is set, so they
    // may be divided by only after testing tiled.
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    // Only the first 2^bits entries are filled. A palette index has that many bits, so it cannot
    // reach past them.
    std::array<std::array<std::uint8_t, 3>, 256> palette{};  // red, green, blue
};

std::string shownName(const std::string& path) {
    return displayPath(path);
}

[[noreturn]] void unsupported(const std::string& path, const std::string& what) {
    const std::string shown = shownName(path);
    throw CodecError("\"" + shown + "\" is a TIFF picture of a form Lumivex does not read: " + what,
                     shown);
}

[[noreturn]] void damaged(const std::string& path, const TiffHandle& handle) {
    const std::string shown = shownName(path);
    const std::string& reason = handle.messages().firstError;
    throw CodecError("\"" + shown + "\" is a damaged or cut-short TIFF file" +
                         (reason.empty() ? std::string() : ": " + reason),
                     shown, reason);
}

// The compressions libtiff unpacks for the baseline forms, with the most bytes each can
// unpack from one byte of file.
std::uint64_t unpackRatio(std::uint16_t compression) {
    // The result 0 doubles as "not supported": readForm refuses such a file, which also keeps the
    // zero away from the division in checkUnpackedSizeFitsFile. The ratios are rounded up so that
    // a valid file is not refused: for LZW, 4096 bytes from 1.5 bytes is 2730.7, hence 2731.
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;  // a run of 128 bytes in 2
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return 1032;  // 258-byte copies coded in two bits
        case COMPRESSION_LZW:
            return 2731;  // a 12-bit code stands for at most 4096 bytes
        default:
            return 0;
    }
}

std::string compressionName(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
            return "fax (CCITT) compression";
        case COMPRESSION_OJPEG:
        case COMPRESSION_JPEG:
            return "JPEG compression";
        default:
            return "compression " + std::to_string(compression);
    }
}

// The colour model of a photometric interpretation the reader does not take, by its name.
std::string colourModelName(std::uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MASK:
            return "transparency-mask";
        case PHOTOMETRIC_SEPARATED:
            return "CMYK";
        case PHOTOMETRIC_YCBCR:
            return "YCbCr";
        case PHOTOMETRIC_CIELAB:
            return "CIE L*a*b*";
        case PHOTOMETRIC_ICCLAB:
            return "ICC L*a*b*";
        case PHOTOMETRIC_ITULAB:
            return "ITU L*a*b*";
        case PHOTOMETRIC_CFA:
            return "colour-filter-array (raw sensor)";
        case PHOTOMETRIC_LOGL:
            return "LogL";
        case PHOTOMETRIC_LOGLUV:
            return "LogLuv";
        default:
            return "photometric interpretation " + std::to_string(photometric);
    }
}

template <typename T>
T tagOr(TIFF* tiff, ttag_t tag, T fallback) {
    // TIFFGetField takes untyped variable arguments and writes through the pointer, so T must be
    // exactly the type libtiff stores for this tag. A narrower T would let it write past the
    // variable.
    T value{};
    return TIFFGetField(tiff, tag, &value) == 1 ? value : fallback;
}

void readPalette(TIFF* tiff, TiffForm& form, const std::string& path) {
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1) {
        unsupported(path, "a palette picture without its colour map");
    }
    // Needs form.bits already checked to be 8 or less; the three arrays belong to libtiff and hold
    // 2^bits values each.
    const std::size_t entries = std::size_t{1} << form.bits;
    // Some writers put 8-bit values in the 16-bit colour map: a map with no value above 255
    // is read as such.
    bool eightBit = true;
    // One value of 256 or more in any channel settles the whole map as 16-bit. The scale has to be
    // chosen for the map as a whole: taken entry by entry, a dark 16-bit value such as 200 would
    // turn into a bright 200 instead of 1.
    for (std::size_t i = 0; i < entries; ++i) {
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const auto to8 = [&](std::uint16_t v) {
            return eightBit ? static_cast<std::uint8_t>(v) : nearest8(v);
        };
        form.palette[i] = {to8(red[i]), to8(green[i]), to8(blue[i])};
    }
}

Alpha alphaOf(TIFF* tiff, int extraSamples) {
    if (extraSamples == 0) {
        return Alpha::None;
    }
    // Only the first extra sample can be alpha, which matches pixel(), where alpha is read right
    // after the colour samples. A count of 0 is turned away before kinds[0] is touched.
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || count == 0) {
        return Alpha::None;
    }
    switch (kinds[0]) {
        case EXTRASAMPLE_ASSOCALPHA:
            return Alpha::Associated;
        case EXTRASAMPLE_UNASSALPHA:
            return Alpha::Unassociated;
        default:
            return Alpha::None;
    }
}

// Checks the tags in an order that later steps lean on: the depth before the palette is sized from
// it, the sample count before the extra samples are derived, the tile sides before anything
// divides by them. Tags that may be absent take a fallback, while size and photometric
// interpretation have none and their absence is refused.
TiffForm readForm(TIFF* tiff, const std::string& path) {
    TiffForm form;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &form.width) != 1 ||
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &form.height) != 1) {
        unsupported(path, "no picture size");
    }
    const auto compression = tagOr<std::uint16_t>(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (unpackRatio(compression) == 0) {
        unsupported(path, compressionName(compression));
    }
    if (tagOr<std::uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) != SAMPLEFORMAT_UINT) {
        unsupported(path, "samples that are not unsigned integers");
    }
    if (tagOr<std::uint16_t>(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) !=
        PLANARCONFIG_CONTIG) {
        unsupported(path, "colour planes stored apart");
    }
    form.bits = tagOr<std::uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    form.samples = tagOr<std::uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    std::uint16_t photometric = 0;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
        unsupported(path, "no photometric interpretation");
    }
    int colourSamples = 1;
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            form.kind = Kind::Gray;
            form.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
            if (form.bits != 1 && form.bits != 2 && form.bits != 4 && form.bits != 8 &&
                form.bits != 16) {
                unsupported(path, std::to_string(form.bits) + "-bit gray samples");
            }
            break;
        case PHOTOMETRIC_PALETTE:
            form.kind = Kind::Palette;
            if (form.bits != 1 && form.bits != 2 && form.bits != 4 && form.bits != 8) {
                unsupported(path, std::to_string(form.bits) + "-bit palette indices");
            }
            break;
        case PHOTOMETRIC_RGB:
            form.kind = Kind::Rgb;
            colourSamples = 3;
            if (form.bits != 8 && form.bits != 16) {
                unsupported(path, std::to_string(form.bits) + "-bit RGB samples");
            }
            break;
        default:
            unsupported(path, colourModelName(photometric) +
                                  " colours (Lumivex reads gray, palette and RGB)");
    }
    // Keeps the subtraction below from going negative. For a palette it also means there are no
    // extra samples, so a palette picture has no alpha.
    if (form.samples < colourSamples || (form.kind == Kind::Palette && form.samples != 1)) {
        unsupported(path, std::to_string(form.samples) + " samples a pixel");
    }
    form.alpha = alphaOf(tiff, form.samples - colourSamples);
    if (form.kind == Kind::Palette) {
        readPalette(tiff, form, path);
    }
    form.tiled = TIFFIsTiled(tiff) != 0;
    if (form.tiled) {
        // A zero side would divide by zero in unpackedBytes and keep the loops of decodeTiles from
        // advancing.
        if (TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &form.tileWidth) != 1 ||
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &form.tileHeight) != 1 || form.tileWidth == 0 ||
            form.tileHeight == 0) {
            unsupported(path, "tiles without a size");
        }
    }
    return form;
}

// Bytes of one row of `pixels` pixels.
std::uint64_t rowBytes(const TiffForm& form, std::uint64_t pixels) {
    // Rows are padded to whole bytes: 10 pixels of one 1-bit sample give (10 + 7) / 8 = 2 bytes.
    // With pixels below 2^32, samples below 2^16 and at most 16 bits, the product stays under 2^52
    // and cannot overflow.
    return (pixels * static_cast<std::uint64_t>(form.samples) * form.bits + 7) / 8;
}

// The bytes libtiff unpacks for the whole picture: every strip, or every tile with the parts
// of the edge tiles outside the picture.
std::uint64_t unpackedBytes(const TiffForm& form) {
    if (!form.tiled) {
        return rowBytes(form, form.width) * form.height;
    }
    // Rounds up to whole tiles, in 64 bits because width plus tile width may pass 2^32. A 1000 x
    // 700 picture in 256 x 256 tiles has 1255 / 256 = 4 across and 955 / 256 = 3 down; in 8-bit
    // RGB its 12 tiles of 196608 bytes make 2359296 bytes.
    const std::uint64_t across = (std::uint64_t{form.width} + form.tileWidth - 1) / form.tileWidth;
    const std::uint64_t down = (std::uint64_t{form.height} + form.tileHeight - 1) / form.tileHeight;
    const std::uint64_t tileBytes = rowBytes(form, form.tileWidth) * form.tileHeight;
    // Sides and tile sides below 2^32: stop before the product overflows.
    const std::uint64_t tiles = across * down;
    // A product too large for 64 bits becomes the largest value, as a wrapped one could look small
    // enough to pass the check against the file's size.
    return tiles != 0 && tileBytes > std::numeric_limits<std::uint64_t>::max() / tiles
               ? std::numeric_limits<std::uint64_t>::max()
               : tiles * tileBytes;
}

// Converts runs of pixels of the file's form into blue, green, red.
class RowConverter {
  public:
    // Holds a reference, so the form must outlive the converter.
    explicit RowConverter(const TiffForm& form) : form_(form) {}

    // `in` must point at the start of a packed row, since samples are indexed from its first bit;
    // `out` needs room for `count` pixels of three bytes.
    void convert(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out) const {
        for (std::uint32_t x = 0; x < count; ++x) {
            pixel(in, x, out + pixelBytes(x));
        }
    }

  private:
    std::uint32_t sample(const std::uint8_t* in, std::size_t index) const {
        // libtiff has swapped 16-bit samples to host order.
        return packedSample(in, index, form_.bits);
    }

    std::uint32_t largest() const { return form_.bits == 16 ? 65535u : (1u << form_.bits) - 1; }

    // A colour sample of the file's depth over white, in 8 bits.
    std::uint8_t toByte(std::uint32_t c, std::uint32_t a) const {
        // With top 255, a premultiplied 100 under alpha 128 becomes 100 + 127 = 227. A colour
        // greater than its alpha, which valid premultiplied data does not have, is capped at top.
        // Alpha is then set to top so that the call below does not add white a second time.
        const std::uint32_t top = largest();
        if (form_.alpha == Alpha::Associated) {
            // Premultiplied: over white is c + (top - a), at most top.
            c = std::min(top, c + (top - std::min(a, top)));
            a = top;
        }
        if (form_.bits == 16) {
            return overWhite16(c, a);
        }
        // The division is exact for the depths that get here: 255, 85, 17 and 1 for 1, 2, 4 and 8
        // bits. A 4-bit 9 becomes 153 and the top value becomes 255. At 16 bits it would be 0,
        // hence the separate branch above.
        const std::uint32_t widen = 255 / top;
        return overWhite8(c * widen, a * widen);
    }

    void pixel(const std::uint8_t* in, std::uint32_t x, std::uint8_t* out) const {
        // Steps by all samples of a pixel, so extra ones beyond alpha are passed over.
        const std::size_t base = std::size_t{x} * static_cast<std::size_t>(form_.samples);
        if (form_.kind == Kind::Palette) {
            const auto& entry = form_.palette[sample(in, base)];
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            return;
        }
        const int colourSamples = form_.kind == Kind::Rgb ? 3 : 1;
        // Without alpha the pixel gets the largest value of its depth, that is full opacity, and
        // toByte needs no separate case.
        const std::uint32_t alpha =
            form_.alpha == Alpha::None ? largest() : sample(in, base + colourSamples);
        if (form_.kind == Kind::Gray) {
            std::uint32_t gray = sample(in, base);
            if (form_.minIsWhite) {
                // Inverted at the file's own depth, before compositing and widening: a 4-bit 3
                // becomes 12.
                gray = largest() - gray;
            }
            out[0] = out[1] = out[2] = toByte(gray, alpha);
            return;
        }
        out[0] = toByte(sample(in, base + 2), alpha);
        out[1] = toByte(sample(in, base + 1), alpha);
        out[2] = toByte(sample(in, base), alpha);
    }

    const TiffForm& form_;
};

// 8-bit opaque RGB, the common case, without the general conversion.
bool convertPlainRow(const TiffForm& form, const std::uint8_t* in, std::uint32_t count,
                     std::uint8_t* out) {
    // Exactly three samples means neither alpha nor extra samples to skip. On false nothing has
    // been written, and the caller must run RowConverter on the row.
    if (form.kind != Kind::Rgb || form.bits != 8 || form.samples != 3) {
        return false;
    }
    swapRedAndBlue(in, out, count);
    return true;
}

TiffHandle openOrFail(const InputFile& file) {
    TiffHandle handle = TiffHandle::reading(file.stream(), file.size(), file.path());
    // Failure to open throws InvalidPicture, while a TIFF that opens but has an unsupported form
    // or damaged data gets a CodecError from the functions above.
    if (handle.tiff() == nullptr) {
        const std::string shown = shownName(file.path());
        const std::string& reason = handle.messages().firstError;
        throw InvalidPicture("\"" + shown + "\" is not a TIFF picture Lumivex can read" +
                                 (reason.empty() ? std::string() : ": " + reason),
                             shown, reason);
    }
    return handle;
}

std::vector<std::uint8_t> buffer(std::uint64_t bytes) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(bytes));
}

// Strips row by row: libtiff unpacks each row as it is asked for, so that a picture of one
// strip needs no buffer of the whole strip.
void decodeStrips(const TiffHandle& handle, const TiffForm& form, Image& target,
                  const std::string& path) {
    const RowConverter converter(form);
    std::vector<std::uint8_t> row = buffer(rowBytes(form, form.width));
    // Rows are asked for from the top down, the order in which compressed strips unpack without
    // starting over. A failure partway throws with the rows above already written to the target.
    for (std::uint32_t y = 0; y < form.height; ++y) {
        if (TIFFReadScanline(handle.tiff(), row.data(), y, 0) != 1) {
            damaged(path, handle);
        }
        std::uint8_t* out = target.mutableRow(static_cast<int>(y));
        if (!convertPlainRow(form, row.data(), form.width, out)) {
            converter.convert(row.data(), form.width, out);
        }
    }
}

void decodeTiles(const TiffHandle& handle, const TiffForm& form, Image& target,
                 const std::string& path) {
    const RowConverter converter(form);
    const std::uint64_t stride = rowBytes(form, form.tileWidth);
    const auto tileBytes = static_cast<tmsize_t>(stride * form.tileHeight);
    std::vector<std::uint8_t> tile = buffer(stride * form.tileHeight);
    for (std::uint32_t top = 0; top < form.height; top += form.tileHeight) {
        for (std::uint32_t left = 0; left < form.width; left += form.tileWidth) {
            const std::uint32_t index = TIFFComputeTile(handle.tiff(), left, top, 0, 0);
            // Edge tiles are stored at full size too, so fewer bytes than a whole tile means
            // damage wherever the tile lies.
            if (TIFFReadEncodedTile(handle.tiff(), index, tile.data(), tileBytes) != tileBytes) {
                damaged(path, handle);
            }
            // Crops the tile to the picture: at width 1000 with 256-pixel tiles, the tile at left
            // 768 gives 232 columns. The input still advances by the full tile stride.
            const std::uint32_t rows = std::min(form.tileHeight, form.height - top);
            const std::uint32_t columns = std::min(form.tileWidth, form.width - left);
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint8_t* in = tile.data() + r * stride;
                std::uint8_t* out = target.mutableRow(static_cast<int>(top + r)) + pixelBytes(left);
                if (!convertPlainRow(form, in, columns, out)) {
                    converter.convert(in, columns, out);
                }
            }
            // Without this the sum would wrap to a small value, still below the width, and the
            // loop would start over without end. The check on `top` below does the same for rows
            // of tiles.
            if (left + form.tileWidth < left) {
                break;  // the last tile of a row ends past 2^32
            }
        }
        if (top + form.tileHeight < top) {
            break;
        }
    }
}

// The Orientation tag and the ICC profile of the first page.
PictureMetadata readMetadata(TIFF* tiff) {
    PictureMetadata metadata;
    const auto orientation = tagOr<std::uint16_t>(tiff, TIFFTAG_ORIENTATION, kUpright);
    // The tag holds whatever number the file gives; one outside 1 to 8 is replaced by upright.
    metadata.orientation = orientation >= 1 && orientation <= 8 ? orientation : kUpright;
    std::uint32_t length = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) == 1 && profile != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(profile);
        // Copied because libtiff owns the profile's memory and frees it when the handle closes, at
        // the end of decodePixels.
        metadata.iccProfile.assign(bytes, bytes + length);
    }
    return metadata;
}

}  // namespace

// Reads only the tags and unpacks no pixels, so an unsupported or oversized picture is refused
// before its buffers are made. The handle closes on return; decodePixels opens its own.
TiffReader::TiffReader(InputFile file) : PictureReader(std::move(file), "TiffReader") {
    const TiffHandle handle = openOrFail(file_);
    const TiffForm form = readForm(handle.tiff(), file_.path());
    admitSize(form.width, form.height);
    const std::uint64_t unpacked = unpackedBytes(form);
    checkUnpackedSizeFitsFile(
        unpacked, file_.size(),
        unpackRatio(tagOr<std::uint16_t>(handle.tiff(), TIFFTAG_COMPRESSION, COMPRESSION_NONE)),
        "TIFF", file_.path());
    // The row or tile buffer, beside the picture: extra samples make it larger than the picture.
    const std::uint64_t scratch =
        form.tiled ? rowBytes(form, form.tileWidth) * form.tileHeight : rowBytes(form, form.width);
    checkScratchFitsMemory(scratch, form.width, form.height, file_.path());
}

void TiffReader::decodePixels(Image& target) {
    // The constructor has already read from this stream, so it goes back to the start before
    // libtiff opens it again.
    file_.rewind();
    const TiffHandle handle = openOrFail(file_);
    const TiffForm form = readForm(handle.tiff(), file_.path());
    requireAdmittedSize(form.width, form.height);
    // Set before the test for an empty target, so a call with an empty image still collects the
    // metadata and skips the pixels.
    metadata_ = readMetadata(handle.tiff());
    if (target.empty()) {
        return;
    }
    if (form.tiled) {
        decodeTiles(handle, form, target, file_.path());
    } else {
        decodeStrips(handle, form, target, file_.path());
    }
}

}  // namespace lumivex
