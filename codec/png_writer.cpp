// The compression level, measured with libspng's adaptive filters on 4000 x 3000 pictures
// (medians of three, on a busy machine, so 15 % either way):
//   photo-like (bench/): levels 1-3 give 24.6 MB in about 1.5 s; 4-9 all give 22.5 MB (62 % of
//     the raw pixels) in 1.8-2.5 s, without a trend between them;
//   smooth gradients: 1-3 give 0.20 MB, 4-5 0.11 MB, 6 0.08 MB, 7-9 0.06 MB, all in 0.7-1.1 s;
//   flat graphics: 1-3 give 0.17 MB, 4-9 0.05 MB, all in 0.6-1.1 s.
// The filters, not deflate, take most of the time below level 4. Level 6, zlib's default, gives
// the best size of photographs and nearly the best of graphics, while its longest match search
// is half of level 7's and a thirty-second of level 9's, which bounds the time on hostile
// pictures.
#include "codec/png_writer.h"

#include <spng.h>

#include <cerrno>
#include <new>
#include <vector>

#include "codec/channel_order.h"
#include "codec/codec_error.h"
#include "codec/exif.h"
#include "codec/output_stream.h"
#include "codec/replacing_file.h"

namespace lumivex {

namespace {

// Thrown as the failure of a write: the error number of the stream, or libspng's code.
struct EncodeFailure {
    int code;
    int errorNumber;
    bool streamFailed;  // libspng may report a failed write as a later state error
};

// An eXIf chunk for an orientation other than 1 and an iCCP chunk for a profile. libspng keeps
// pointers to the bytes, so `exifBlock` and `metadata` must outlive the encoding.
int setMetadataChunks(spng_ctx* context, const PictureMetadata& metadata,
                      std::vector<std::uint8_t>& exifBlock) {
    if (metadata.orientation != kUpright) {
        exifBlock = exifBlockWithOrientation(metadata.orientation);
        spng_exif exif{exifBlock.size(), reinterpret_cast<char*>(exifBlock.data())};
        if (const int code = spng_set_exif(context, &exif); code != 0) {
            return code;
        }
    }
    if (!metadata.iccProfile.empty()) {
        spng_iccp iccp{
            "ICC profile", metadata.iccProfile.size(),
            reinterpret_cast<char*>(const_cast<std::uint8_t*>(metadata.iccProfile.data()))};
        return spng_set_iccp(context, &iccp);
    }
    return 0;
}

// Encodes `image` through libspng onto `stream`, one row at a time.
void encode(const Image& image, std::FILE* stream, const PictureMetadata& metadata) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    if (context == nullptr) {
        throw std::bad_alloc();
    }
    struct Free {
        spng_ctx* context;
        ~Free() { spng_ctx_free(context); }
    } release{context};

    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(image.width());
    header.height = static_cast<std::uint32_t>(image.height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    header.interlace_method = SPNG_INTERLACE_NONE;
    errno = 0;
    int code = spng_set_png_file(context, stream);
    if (code == 0) {
        code = spng_set_ihdr(context, &header);
    }
    if (code == 0) {
        code = spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, kPngCompressionLevel);
    }
    std::vector<std::uint8_t> exifBlock;
    if (code == 0) {
        code = setMetadataChunks(context, metadata, exifBlock);
    }
    if (code == 0) {
        code = spng_encode_image(context, nullptr, 0, SPNG_FMT_PNG,
                                 SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }
    std::vector<std::uint8_t> rgb(image.rowBytes());
    for (int y = 0; code == 0 && y < image.height(); ++y) {
        swapRedAndBlue(image.row(y), rgb.data(), static_cast<std::size_t>(image.width()));
        code = spng_encode_row(context, rgb.data(), rgb.size());
        if (code == SPNG_EOI && y + 1 == image.height()) {
            code = 0;
        }
    }
    if (code != 0) {
        throw EncodeFailure{code, errno, std::ferror(stream) != 0 || code == SPNG_IO_ERROR};
    }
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

[[noreturn]] void failEncoding(const EncodeFailure& failure, const std::string& path) {
    const std::string shown = displayPath(path);
    throw CodecError("Cannot write " +
                         (path.empty() ? std::string("the PNG picture") : "\"" + shown + "\"") +
                         ": " + spng_strerror(failure.code),
                     shown, spng_strerror(failure.code));
}

}  // namespace

void writePng(const Image& image, const std::string& path, const PictureMetadata& metadata) {
    refuseEmpty(image, path);
    ReplacingFile file(path);
    try {
        encode(image, file.stream(), metadata);
    } catch (const EncodeFailure& failure) {
        if (failure.streamFailed) {
            file.failWrite(failure.errorNumber);
        }
        failEncoding(failure, path);
    }
    file.commit();
}

void writePng(const Image& image, std::FILE* stream, const PictureMetadata& metadata) {
    refuseEmpty(image, "");
    try {
        encode(image, stream, metadata);
    } catch (const EncodeFailure& failure) {
        if (failure.streamFailed) {
            failStreamWrite(failure.errorNumber);
        }
        failEncoding(failure, "");
    }
    flushStream(stream);
}

void writePng(const Image& image, const std::string& path) {
    writePng(image, path, PictureMetadata{});
}

void writePng(const Image& image, std::FILE* stream) {
    writePng(image, stream, PictureMetadata{});
}

}  // namespace lumivex
