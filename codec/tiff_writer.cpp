#include "codec/tiff_writer.h"

#include <cerrno>
#include <vector>

#include "codec/channel_order.h"
#include "codec/codec_error.h"
#include "codec/output_stream.h"
#include "codec/pixel_form.h"
#include "codec/replacing_file.h"
#include "codec/tiff_client.h"

namespace lumivex {

namespace {

// Black and white at one bit a pixel, 1 for white. The threshold of bench/'s 4000 x 3000 photo
// (1.5 MB of bits) takes 332 KB in 43 ms with CCITT Group 4, 243 KB in 31 ms with LZW and
// 199 KB in 43 ms with Deflate: Deflate, which every TIFF reader with zlib takes, as ours does.
constexpr std::uint16_t kBilevelCompression = COMPRESSION_ADOBE_DEFLATE;

// The name in messages: the file's, or a plain word for a stream.
std::string shownTarget(const std::string& path) {
    return path.empty() ? std::string("the TIFF picture") : "\"" + displayPath(path) + "\"";
}

void refuseEmpty(const Image& image, const std::string& path) {
    if (image.empty()) {
        throw CodecError(
            "Cannot write " + shownTarget(path) + ": a TIFF picture has at least one pixel",
            path.empty() ? std::string() : displayPath(path));
    }
}

// The tags of the pixels' form: 8-bit RGB or gray with LZW and differencing, or bilevel.
bool setForm(TIFF* tiff, PixelForm form, TiffCompression compression) {
    const bool compress = compression == TiffCompression::Lzw;
    if (form == PixelForm::Bilevel) {
        return TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) &&
               TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
               TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
               TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                            compress ? kBilevelCompression : COMPRESSION_NONE);
    }
    const bool gray = form == PixelForm::Gray;
    bool ok =
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, gray ? 1 : 3) &&
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compress ? COMPRESSION_LZW : COMPRESSION_NONE);
    // Without differencing, LZW makes the 4000 x 3000 photo-like picture of bench/ larger than
    // its raw pixels (39.1 MB for 36 MB); with it, 30.0 MB, for a quarter more time.
    if (ok && compress) {
        ok = TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    return ok;
}

// Writes the tags and the rows; false when libtiff fails.
// The Orientation tag, replacing the default top-left, and the ICC profile tag.
bool setMetadataTags(TIFF* tiff, const PictureMetadata& metadata) {
    const auto orientation = static_cast<std::uint16_t>(metadata.orientation);
    if (TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation) != 1) {
        return false;
    }
    const auto profileBytes = static_cast<std::uint32_t>(metadata.iccProfile.size());
    return profileBytes == 0 ||
           TIFFSetField(tiff, TIFFTAG_ICCPROFILE, profileBytes, metadata.iccProfile.data()) == 1;
}

bool encode(TiffHandle& handle, const Image& image, TiffCompression compression,
            const PictureMetadata& metadata) {
    TIFF* tiff = handle.tiff();
    if (tiff == nullptr) {
        return false;
    }
    const PixelForm form = pixelFormOf(image);
    const std::size_t width = static_cast<std::size_t>(image.width());
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width())) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height())) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              setForm(tiff, form, compression);
    ok = ok && setMetadataTags(tiff, metadata);
    ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<std::uint8_t> samples(packedRowBytes(form, width));
    for (int y = 0; ok && y < image.height(); ++y) {
        packRow(form, image.row(y), width, samples.data());
        ok = TIFFWriteScanline(tiff, samples.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    return handle.close() && ok;
}

[[noreturn]] void failEncoding(const TiffHandle& handle, const std::string& path) {
    const std::string& reason = handle.messages().firstError;
    throw CodecError("Cannot write " + shownTarget(path) + ": libtiff failed" +
                         (reason.empty() ? std::string() : ": " + reason),
                     path.empty() ? std::string() : displayPath(path), reason);
}

}  // namespace

void writeTiff(const Image& image, const std::string& path, TiffCompression compression,
               const PictureMetadata& metadata) {
    refuseEmpty(image, path);
    ReplacingFile file(path);
    TiffHandle handle = TiffHandle::writing(file.stream(), path);
    errno = 0;
    if (!encode(handle, image, compression, metadata)) {
        if (std::ferror(file.stream()) != 0) {
            file.failWrite(errno);
        }
        failEncoding(handle, path);
    }
    file.commit();
}

void writeTiff(const Image& image, std::FILE* stream, TiffCompression compression,
               const PictureMetadata& metadata) {
    refuseEmpty(image, "");
    TiffMemorySink sink;
    TiffHandle handle = TiffHandle::writing(sink, "-");
    if (!encode(handle, image, compression, metadata)) {
        failEncoding(handle, "");
    }
    writeToStream(stream, sink.bytes);
    flushStream(stream);
}

}  // namespace lumivex
