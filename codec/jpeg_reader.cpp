/*
 * Decodes JPEG files through libjpeg into rows of blue, green, red bytes, going over the file
 * twice. The constructor reads the header with one decompressor, checks it and drops it;
 * decodePixels rewinds and starts again with a fresh one, repeating the header checks because the
 * file may have changed. The libjpeg steps that can raise an error run in small trapped functions
 * that return false, and their callers, which own objects with destructors, turn that into
 * exceptions. Setting parameters and installing the work bound must fall between reading the
 * header and starting the decoding.
 */
#include "codec/jpeg_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "codec/codec_error.h"
#include "codec/exif.h"
#include "codec/jpeg_error_trap.h"
#include "codec/jpeg_work_bound.h"
#include "codec/memory_bound.h"
#include "core/byte_size.h"

namespace lumivex {

namespace {

constexpr int kGrayLevels = 236;
constexpr JDIMENSION kRowsPerRead = 16;

// A libjpeg decompressor reading from `stream`, destroyed with its owner.
struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrorTrap trap{};
    JpegWorkBound bound{};

    // The error manager has to be in place before jpeg_create_decompress, which already reports
    // its own failures through it.
    Decompressor() { info.err = installJpegErrorTrap(trap); }
    // Works even when creation failed: `info` starts zeroed, and libjpeg releases nothing while
    // its memory manager pointer is null.
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    int errorCode() const { return info.err->msg_code; }
    std::string errorText() { return jpegErrorText(reinterpret_cast<j_common_ptr>(&info)); }

    // The failure after a trapped call returned false.
    CodecError failure(const std::string& path) {
        // The work bound is asked first because its monitor calls error_exit without setting a
        // message code, so libjpeg's code and text would describe something else.
        return bound.excess != JpegWorkExcess::None ? jpegWorkError(path, bound)
                                                    : jpegError(path, errorCode(), errorText());
    }
};

// The C-style layer: each returns false when libjpeg raised an error. No object with a
// destructor may live in these frames, since longjmp skips destructors.

bool createTrapped(Decompressor& d, std::FILE* stream) {
    // setjmp gives 0 when it arms the trap and nonzero when an error jumps back here. Each trapped
    // function arms it anew, since a jump into a frame that has returned is undefined.
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&d.info);
    jpeg_stdio_src(&d.info, stream);
    // Limits libjpeg's own working memory; possible only after creation, which makes `info.mem`.
    d.info.mem->max_memory_to_use = static_cast<long>(pictureMemoryBound());
    return true;
}

bool readHeaderTrapped(Decompressor& d, bool keepMetadata = false) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    // libjpeg skips these markers unless told beforehand to keep them, so this precedes
    // jpeg_read_header. A segment's length field has 16 bits, so the limit of 0xFFFF cuts none
    // short.
    if (keepMetadata) {
        jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);  // Exif
        jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);  // ICC_PROFILE chunks
    }
    // TRUE makes a file that holds only tables, with no picture, an error.
    jpeg_read_header(&d.info, TRUE);
    return true;
}

// libjpeg's assembly of the ICC_PROFILE chunks, malloc'ed; false when libjpeg raised an error.
bool readIccTrapped(Decompressor& d, JOCTET*& profile, unsigned int& length) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    // FALSE stands both for no profile and for chunks that do not fit together; libjpeg warns only
    // about the latter, which is how readMetadata tells them apart.
    if (jpeg_read_icc_profile(&d.info, &profile, &length) == FALSE) {
        profile = nullptr;
        length = 0;
    }
    return true;
}

// The count decides, not the text: readMetadata sets the count back after a malformed profile but
// leaves the trap's text alone.
std::string firstWarning(const Decompressor& d) {
    return d.trap.warnings != 0 ? std::string(d.trap.firstWarning) : std::string();
}

// The orientation of the first APP1 Exif segment and the colour profile, after the header.
PictureMetadata readMetadata(Decompressor& d) {
    // Needs a header read with `keepMetadata`; otherwise the marker list holds neither kind of
    // segment.
    PictureMetadata metadata;
    for (jpeg_saved_marker_ptr marker = d.info.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1) {
            continue;
        }
        // An APP1 segment without an Exif block, such as one holding XMP, does not end the search.
        // The first Exif block does, even when it gives no orientation, and the picture then
        // counts as upright.
        if (const auto block = exifInJpegApp1(std::span(marker->data, marker->data_length))) {
            metadata.orientation = exifOrientation(*block).value_or(kUpright);
            break;
        }
    }
    JOCTET* profile = nullptr;
    unsigned int length = 0;
    const long warningsBefore = d.trap.warnings;
    const bool read = readIccTrapped(d, profile, length);
    // A malformed profile is left out; it is no damage to the picture.
    const bool malformed = d.trap.warnings != warningsBefore;
    // Warnings from before the profile stay counted, so a damaged header is still reported by
    // firstWarning.
    d.trap.warnings = warningsBefore;
    if (read && !malformed && profile != nullptr) {
        metadata.iccProfile.assign(profile, profile + length);
    }
    std::free(profile);
    return metadata;
}

// For a multi-scan file this call reads all the scans before it returns, so much of the work, and
// the work bound's checks, happen here and not while rows are read.
bool startTrapped(Decompressor& d) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    jpeg_start_decompress(&d.info);
    return true;
}

// `read` may come back smaller than `count`. libjpeg advances `output_scanline` by the same
// number, and the loop in decodePixels runs on that.
bool readRowsTrapped(Decompressor& d, JSAMPARRAY rows, JDIMENSION count, JDIMENSION& read) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    read = jpeg_read_scanlines(&d.info, rows, count);
    return true;
}

// libjpeg raises an error here if output rows are still unread, so this is for after the last row.
bool finishTrapped(Decompressor& d) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// Accepts just the pairs libjpeg can convert to the output spaces of setDecodingParameters, whose
// default case can therefore count on four components.
bool supportedColourSpace(const jpeg_decompress_struct& info) {
    switch (info.num_components) {
        case 1:
            return info.jpeg_color_space == JCS_GRAYSCALE;
        case 3:
            return info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB;
        case 4:
            return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        default:
            return false;
    }
}

// Runs after the header is read, which fills in libjpeg's defaults, and before the start, which
// fixes the output format. The 1/1 scale keeps the output as large as the header says.
void setDecodingParameters(jpeg_decompress_struct& info) {
    info.scale_num = 1;
    info.scale_denom = 1;
    info.dct_method = JDCT_FLOAT;
    info.do_fancy_upsampling = TRUE;
    info.do_block_smoothing = TRUE;
    info.buffered_image = FALSE;
    switch (info.num_components) {
        case 1:
            info.out_color_space = JCS_GRAYSCALE;
            // With quantising on, the output bytes are indices into the colour map and not gray
            // values; convertRow looks them up.
            info.quantize_colors = TRUE;
            info.desired_number_of_colors = kGrayLevels;
            info.dither_mode = JDITHER_FS;
            info.two_pass_quantize = FALSE;
            break;
        case 3:
            // The target's own byte order, so libjpeg can write straight into its rows.
            info.out_color_space = JCS_EXT_BGR;
            info.quantize_colors = FALSE;
            break;
        default:
            info.out_color_space = JCS_CMYK;
            info.quantize_colors = FALSE;
            break;
    }
}

// The product of two values of 0 to 255 on the same scale, rounded to nearest: 10 and 20 give (200
// + 127) / 255 = 1, where plain division gives 0; 255 and 255 give 255.
std::uint8_t scaled(int a, int b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// One row of libjpeg's output that is not blue-green-red yet into the image's row.
void convertRow(const jpeg_decompress_struct& info, const JSAMPLE* in, std::uint8_t* out) {
    const JDIMENSION width = info.output_width;
    if (info.out_color_space == JCS_GRAYSCALE) {
        const JSAMPLE* levels = info.colormap[0];
        for (JDIMENSION x = 0; x < width; ++x) {
            const std::uint8_t level = levels[in[x]];
            std::memset(out + pixelBytes(x), level, 3);
        }
        return;
    }
    // CMYK: an Adobe file stores 255 - ink, others the ink itself.
    const int flip = info.saw_Adobe_marker ? 0 : 255;
    for (JDIMENSION x = 0; x < width; ++x) {
        const JSAMPLE* p = in + bytesOf(x, 4);
        std::uint8_t* bgr = out + pixelBytes(x);
        // XOR with 255 turns a byte v into 255 - v, so both kinds of file arrive at 255 - ink.
        // Cyan 55 without black is stored plainly as 55 and 0, flipped to 200 and 255, and gives
        // red 200; an Adobe file already holds 200 and 255.
        const int k = p[3] ^ flip;
        bgr[0] = scaled(p[2] ^ flip, k);
        bgr[1] = scaled(p[1] ^ flip, k);
        bgr[2] = scaled(p[0] ^ flip, k);
    }
}

}  // namespace

JpegReader::JpegReader(InputFile file) : PictureReader(std::move(file), "JpegReader") {
    if (file_.size() == 0) {
        return;
    }
    Decompressor d;
    if (!createTrapped(d, file_.stream())) {
        throw jpegError(file_.path(), d.errorCode(), d.errorText());
    }
    if (!readHeaderTrapped(d)) {
        const std::string shown = displayPath(file_.path());
        throw InvalidPicture("\"" + shown +
                                 "\" is not a JPEG picture Lumivex can read: " + d.errorText() +
                                 " (JPEG error #" + std::to_string(d.errorCode()) + ")",
                             shown, d.errorText());
    }
    if (!supportedColourSpace(d.info)) {
        const std::string shown = displayPath(file_.path());
        throw CodecError("\"" + shown + "\" is a JPEG picture of " +
                             std::to_string(d.info.num_components) +
                             " colour components; Lumivex reads those of 1 (gray), 3 (colour) "
                             "and 4 (CMYK)",
                         shown);
    }
    admitSize(d.info.image_width, d.info.image_height);
    // For example, 8192 x 8192 pixels exceed the free 2^24 and need a file of at least 65,536
    // bytes.
    checkJpegSizeFitsData(d.info.image_width, d.info.image_height, file_.size(), file_.path());
}

void JpegReader::decodePixels(Image& target) {
    file_.rewind();
    warning_.clear();
    Decompressor d;
    if (!createTrapped(d, file_.stream()) || !readHeaderTrapped(d, true)) {
        throw jpegError(file_.path(), d.errorCode(), d.errorText());
    }
    metadata_ = readMetadata(d);
    if (!supportedColourSpace(d.info)) {
        throw streamReadError(file_.path());  // the file changed since its header was read
    }
    requireAdmittedSize(d.info.image_width, d.info.image_height);
    setDecodingParameters(d.info);
    // Has to precede the start, which may read all scans. `info` keeps a pointer into `d.bound`,
    // so both live in the same Decompressor.
    installJpegWorkBound(d.bound, d.info, file_.size());
    if (!startTrapped(d)) {
        throw d.failure(file_.path());
    }
    // No rows are wanted, so the decoding is left unfinished and the destructor releases it.
    if (target.empty()) {
        warning_ = firstWarning(d);
        return;
    }
    const bool direct = d.info.out_color_space == JCS_EXT_BGR;
    const std::size_t outputRowBytes =
        static_cast<std::size_t>(d.info.output_width) * d.info.output_components;
    // Holds one batch of libjpeg's rows at 1 byte a pixel for gray or 4 for CMYK: 1000 CMYK pixels
    // take 4000 bytes a row, 64,000 in all. The output sizes are known only after the start.
    std::vector<JSAMPLE> converted(direct ? 0 : outputRowBytes * kRowsPerRead);
    std::uint8_t* const top = target.mutableRow(0);
    JSAMPROW rows[kRowsPerRead];
    while (d.info.output_scanline < d.info.output_height) {
        const JDIMENSION first = d.info.output_scanline;
        const JDIMENSION count = std::min(kRowsPerRead, d.info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            // The offset is signed, so a negative stride works too.
            rows[i] = direct ? top + static_cast<std::ptrdiff_t>(first + i) * target.stride()
                             : &converted[i * outputRowBytes];
        }
        JDIMENSION read = 0;
        if (!readRowsTrapped(d, rows, count, read)) {
            throw d.failure(file_.path());
        }
        // Without progress `output_scanline` stays put and the loop would never end.
        if (read == 0) {
            throw streamReadError(file_.path());
        }
        if (!direct) {
            // Only the rows delivered are converted; the rest of the batch is asked for again in
            // the next round.
            for (JDIMENSION i = 0; i < read; ++i) {
                convertRow(d.info, rows[i],
                           top + static_cast<std::ptrdiff_t>(first + i) * target.stride());
            }
        }
    }
    // Reading on to the end of the image finds damage after the last row (stray bytes before the
    // end marker). The pixels are complete by now, so an error there is only a warning.
    if (!finishTrapped(d) && d.trap.warnings == 0) {
        // Used only when nothing was warned of earlier; otherwise the first warning is the one
        // kept.
        warning_ = d.errorText();
        return;
    }
    warning_ = firstWarning(d);
}

}  // namespace lumivex
