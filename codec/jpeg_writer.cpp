#include "codec/jpeg_writer.h"

#include "codec/codec_error.h"
#include "codec/exif.h"
#include "codec/jpeg_error_trap.h"
#include "codec/output_stream.h"
#include "codec/replacing_file.h"

#include <jerror.h>

#include <vector>

namespace lumivex {

namespace {

// A libjpeg compressor, released whether or not the writing succeeds.
struct Compressor {
    jpeg_compress_struct info{};
    JpegErrorTrap trap{};

    Compressor() { info.err = installJpegErrorTrap(trap); }
    ~Compressor() { jpeg_destroy_compress(&info); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

// The markers of the metadata, made before libjpeg runs.
struct MetadataMarkers {
    std::vector<std::uint8_t> exif;  // APP1, empty for an upright picture
    const std::vector<std::uint8_t>* iccProfile;

    explicit MetadataMarkers(const PictureMetadata& metadata)
        : exif(metadata.orientation != kUpright ? jpegApp1WithOrientation(metadata.orientation)
                                                : std::vector<std::uint8_t>()),
          iccProfile(&metadata.iccProfile) {}
};

// Right after jpeg_start_compress, inside the trapped frame.
void writeMetadataMarkers(jpeg_compress_struct& info, const MetadataMarkers& markers) {
    if (!markers.exif.empty()) {
        jpeg_write_marker(&info, JPEG_APP0 + 1, markers.exif.data(),
                          static_cast<unsigned int>(markers.exif.size()));
    }
    if (!markers.iccProfile->empty()) {
        jpeg_write_icc_profile(&info, markers.iccProfile->data(),
                               static_cast<unsigned int>(markers.iccProfile->size()));
    }
}

// The C-style layer: false when libjpeg raised an error. No object with a destructor may live
// in this frame, since longjmp skips destructors.
bool compressTrapped(Compressor& c, std::FILE* stream, const std::uint8_t* top,
                     std::ptrdiff_t stride, int width, int height, int quality,
                     const MetadataMarkers& markers) {
    if (setjmp(c.trap.jump) != 0) {
        return false;
    }
    jpeg_create_compress(&c.info);
    jpeg_stdio_dest(&c.info, stream);
    c.info.image_width = static_cast<JDIMENSION>(width);
    c.info.image_height = static_cast<JDIMENSION>(height);
    c.info.input_components = 3;
    c.info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    writeMetadataMarkers(c.info, markers);
    while (c.info.next_scanline < c.info.image_height) {
        // libjpeg does not write to its input rows.
        JSAMPROW row = const_cast<JSAMPROW>(top + c.info.next_scanline * stride);
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

// Compresses a non-empty `image` into `stream`; `failWrite` reports a failed write with errno's
// number, and `path` names the file in libjpeg's other errors.
template <typename FailWrite>
void compress(const Image& image, std::FILE* stream, const std::string& path,
              const PictureMetadata& metadata, int quality, FailWrite&& failWrite) {
    const MetadataMarkers markers(metadata);
    Compressor c;
    if (!compressTrapped(c, stream, image.row(0), image.stride(), image.width(), image.height(),
                         quality, markers)) {
        if (c.info.err->msg_code == JERR_FILE_WRITE) {
            failWrite(c.trap.errorNumber);
        }
        throw jpegError(path, c.info.err->msg_code,
                        jpegErrorText(reinterpret_cast<j_common_ptr>(&c.info)));
    }
}

}  // namespace

void writeJpeg(const Image& image, const std::string& path, const PictureMetadata& metadata,
               int quality) {
    ReplacingFile file(path);
    if (!image.empty()) {
        compress(image, file.stream(), path, metadata, quality,
                 [&](int error) { file.failWrite(error); });
    }
    file.commit();
}

void writeJpeg(const Image& image, std::FILE* stream, const PictureMetadata& metadata,
               int quality) {
    if (!image.empty()) {
        compress(image, stream, {}, metadata, quality, [](int error) { failStreamWrite(error); });
    }
    flushStream(stream);
}

void writeJpeg(const Image& image, const std::string& path) {
    writeJpeg(image, path, PictureMetadata{});
}

void writeJpeg(const Image& image, std::FILE* stream) {
    writeJpeg(image, stream, PictureMetadata{});
}

}  // namespace lumivex
