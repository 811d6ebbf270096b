// Netpbm reader.
//
// Accepted: P1 (plain bilevel), P2 (plain gray), P3 (plain colour) and their raw forms P4, P5,
// P6. The header is the magic number, the width, the height and, but for bilevel pictures, the
// maximum sample value, as decimal numbers separated by whitespace, with comments from "#" to
// the end of the line between them. One whitespace byte (or a comment) ends the header of a raw
// picture. The maximum value is 1 to 65535; raw samples of a maximum above 255 take two bytes,
// most significant first. Bilevel rows are packed 8 pixels a byte in P4, each row starting on a
// byte; in P1 each pixel is a "0" or "1", whitespace between them optional. Only the first
// picture of a file is read; what follows it is ignored.
//
// Pixels: bilevel 1 is black and 0 white. A sample v of maximum m becomes round(255 v / m),
// halves rounded up; a gray sample fills all three bytes.
//
// Failures, in the order they are checked:
// - no "P1" to "P6" magic number, a header number that is missing, not decimal or above
//   2^32 - 1, or a maximum value of 0 or above 65535: InvalidPicture;
// - a file that ends inside its header: "Stream read error";
// - a picture of more bytes than pictureMemoryBound(): out of memory, before any allocation;
// - a raster that cannot fit in the rest of the file (raw: fewer bytes than it takes; plain:
//   fewer than one byte a sample and, for P2 and P3, one separator between samples):
//   "Stream read error", also before any allocation, so the work is bounded by the file's size;
// - while decoding, a sample above the maximum value or a plain sample that is not a decimal
//   number: a CodecError naming the file; plain data that ends early: "Stream read error".
#include "codec/netpbm_reader.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "codec/channel_order.h"
#include "codec/codec_error.h"
#include "codec/memory_bound.h"
#include "core/byte_size.h"

namespace lumivex {

namespace {

constexpr std::uint32_t kLargestMaxValue = 65535;

bool isWhitespace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

}  // namespace

NetpbmReader::NetpbmReader(InputFile file)
    : PictureReader(std::move(file), "NetpbmReader"), reader_(file_) {
    const HeaderSize size = readHeader();
    admitSize(size.width, size.height);
    checkRasterFits();
    scale_.resize(maxValue_ + 1);
    for (std::uint32_t v = 0; v <= maxValue_; ++v) {
        scale_[v] = static_cast<std::uint8_t>((2 * 255 * v + maxValue_) / (2 * maxValue_));
    }
}

void NetpbmReader::invalid(const std::string& reason) const {
    const std::string shown = displayPath(file_.path());
    throw InvalidPicture("\"" + shown + "\" is not a Netpbm picture Lumivex can read: " + reason,
                         shown);
}

void NetpbmReader::corrupt(const std::string& reason) const {
    const std::string shown = displayPath(file_.path());
    throw CodecError("\"" + shown + "\" is a damaged Netpbm picture: " + reason, shown);
}

NetpbmReader::HeaderSize NetpbmReader::readHeader() {
    if (reader_.size() < 2 || reader_.u8() != 'P') {
        invalid("it does not start with P1 to P6");
    }
    const std::uint8_t kind = reader_.u8();
    if (kind < '1' || kind > '6') {
        invalid("it does not start with P1 to P6");
    }
    plain_ = kind <= '3';
    const int form = (kind - '1') % 3;
    layout_ = form == 0 ? Layout::Bilevel : form == 1 ? Layout::Gray : Layout::Colour;
    const std::uint32_t width = headerNumber("width");
    const std::uint32_t height = headerNumber("height");
    if (width > INT32_MAX || height > INT32_MAX) {
        checkPictureFitsMemory(width, height, file_.path());
    }
    if (layout_ != Layout::Bilevel) {
        maxValue_ = headerNumber("maximum value");
        if (maxValue_ == 0 || maxValue_ > kLargestMaxValue) {
            invalid("its maximum value " + std::to_string(maxValue_) + " is not 1 to 65535");
        }
    }
    rasterOffset_ = reader_.position();
    return {width, height};
}

// The next number of the header, with the whitespace and comments before it and the one byte
// after it (and that byte's comment).
std::uint32_t NetpbmReader::headerNumber(const char* what) {
    std::uint8_t c = reader_.u8();
    while (isWhitespace(c) || c == '#') {
        if (c == '#') {
            while (reader_.u8() != '\n') {
            }
        }
        c = reader_.u8();
    }
    if (!isDigit(c)) {
        invalid(std::string("its ") + what + " is not a decimal number");
    }
    std::uint64_t value = 0;
    while (isDigit(c)) {
        value = value * 10 + (c - '0');
        if (value > UINT32_MAX) {
            invalid(std::string("its ") + what + " is too large");
        }
        // A plain raster may start right after the last header number's separator; a header
        // number may not end the file.
        c = reader_.u8();
    }
    if (c == '#') {
        while (reader_.u8() != '\n') {
        }
    } else if (!isWhitespace(c)) {
        invalid(std::string("its ") + what + " is not a decimal number");
    }
    return static_cast<std::uint32_t>(value);
}

void NetpbmReader::checkRasterFits() const {
    const std::uint64_t width = static_cast<std::uint64_t>(this->width());
    const std::uint64_t pixels = width * static_cast<std::uint64_t>(height());
    const std::uint64_t channels = layout_ == Layout::Colour ? 3 : 1;
    std::uint64_t needed = 0;
    if (plain_) {
        const std::uint64_t samples = pixels * channels;
        const bool separated = layout_ != Layout::Bilevel;
        needed = samples == 0 ? 0 : separated ? 2 * samples - 1 : samples;
    } else if (layout_ == Layout::Bilevel) {
        needed = (width + 7) / 8 * static_cast<std::uint64_t>(height());
    } else {
        needed = pixels * channels * (maxValue_ > 255 ? 2 : 1);
    }
    if (needed > reader_.remaining()) {
        const std::string available = std::to_string(reader_.remaining());
        throw streamReadError(
            file_.path(),
            plain_
                ? "ends after " + available + " bytes of plain samples, fewer than " +
                      std::to_string(needed) + " that " + std::to_string(width) + " x " +
                      std::to_string(height()) + " pixels need"
                : "ends after " + available + " of " + std::to_string(needed) + " bytes of pixels");
    }
}

std::uint8_t NetpbmReader::scaled(std::uint32_t sample) const {
    if (sample > maxValue_) {
        corrupt("a sample is above the maximum value " + std::to_string(maxValue_));
    }
    return scale_[sample];
}

void NetpbmReader::decodePixels(Image& target) {
    if (target.empty()) {
        return;
    }
    reader_.seek(rasterOffset_);
    if (plain_) {
        decodePlain(target);
    } else {
        decodeRaw(target);
    }
}

void NetpbmReader::decodeRaw(Image& target) {
    const std::size_t width = static_cast<std::size_t>(this->width());
    const bool wide = maxValue_ > 255;
    const std::size_t samples = layout_ == Layout::Colour ? pixelBytes(width) : width;
    const std::size_t rowBytes =
        layout_ == Layout::Bilevel ? (width + 7) / 8 : samples * (wide ? 2 : 1);
    std::vector<std::uint8_t> stored(rowBytes);
    std::vector<std::uint8_t> levels(samples);
    for (int y = 0; y < height(); ++y) {
        reader_.read(stored);
        if (layout_ == Layout::Bilevel) {
            for (std::size_t x = 0; x < width; ++x) {
                const bool black = (stored[x / 8] >> (7 - x % 8)) & 1;
                levels[x] = black ? 0 : 255;
            }
        } else {
            for (std::size_t i = 0; i < samples; ++i) {
                const std::uint32_t sample =
                    wide ? static_cast<std::uint32_t>(stored[bytesOf(i, 2)] << 8 |
                                                      stored[bytesOf(i, 2) + 1])
                         : stored[i];
                levels[i] = scaled(sample);
            }
        }
        std::uint8_t* out = target.mutableRow(y);
        if (layout_ == Layout::Colour) {
            swapRedAndBlue(levels.data(), out, width);
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                std::memset(out + pixelBytes(x), levels[x], 3);
            }
        }
    }
}

// The next plain sample: a "0" or "1" for bilevel pictures, else a decimal number, after
// whitespace and comments. The byte after a number is consumed with it; the last one may end
// the file.
std::uint32_t NetpbmReader::plainSample() {
    std::uint8_t c = reader_.u8();
    while (isWhitespace(c) || c == '#') {
        if (c == '#') {
            while (reader_.u8() != '\n') {
            }
        }
        c = reader_.u8();
    }
    if (layout_ == Layout::Bilevel) {
        if (c != '0' && c != '1') {
            corrupt("a pixel is neither 0 nor 1");
        }
        return c - '0';
    }
    if (!isDigit(c)) {
        corrupt("a sample is not a decimal number");
    }
    std::uint32_t value = 0;
    while (isDigit(c)) {
        value = value * 10 + (c - '0');
        if (value > maxValue_) {
            corrupt("a sample is above the maximum value " + std::to_string(maxValue_));
        }
        if (reader_.remaining() == 0) {
            return value;
        }
        c = reader_.u8();
    }
    if (c == '#') {
        while (reader_.remaining() != 0 && reader_.u8() != '\n') {
        }
    } else if (!isWhitespace(c)) {
        corrupt("a sample is not a decimal number");
    }
    return value;
}

void NetpbmReader::decodePlain(Image& target) {
    for (int y = 0; y < height(); ++y) {
        std::uint8_t* out = target.mutableRow(y);
        for (int x = 0; x < width(); ++x, out += 3) {
            if (layout_ == Layout::Bilevel) {
                out[0] = out[1] = out[2] = plainSample() == 1 ? 0 : 255;
            } else if (layout_ == Layout::Gray) {
                out[0] = out[1] = out[2] = scaled(plainSample());
            } else {
                out[2] = scaled(plainSample());
                out[1] = scaled(plainSample());
                out[0] = scaled(plainSample());
            }
        }
    }
}

}  // namespace lumivex
