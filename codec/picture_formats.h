#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codec/encoder_settings.h"
#include "codec/input_file.h"
#include "codec/picture.h"
#include "core/image.h"

namespace lumivex {

// The picture file formats the command-line tool reads and writes. The window's Open and
// Save As keep to BMP and JPEG (loadPicture, saveFormatForExtension).
enum class PictureFormat { Bmp, Jpeg, Png, Tiff, Netpbm };

// Every format, in the order above.
std::span<const PictureFormat> allPictureFormats();

// The format's short name, which is also the extension of the files written in it:
// "bmp", "jpg", "png", "tif", "ppm".
std::string_view formatName(PictureFormat format);
std::optional<PictureFormat> formatNamed(std::string_view name);

// The format a file is read in, by its extension (see fileExtension), letter case ignored:
// .bmp; .jpg, .jpeg; .png; .tif, .tiff; .pnm, .ppm, .pgm, .pbm.
std::optional<PictureFormat> readFormatForName(std::string_view fileName);

// The format a file is written in, by its extension, letter case ignored: Save As's .bmp and
// .jpg, and .png; .tif, .tiff; .ppm, .pnm (P6). Netpbm's gray and bilevel names are not
// written, as the file would not hold what its name says.
std::optional<PictureFormat> writeFormatForName(std::string_view fileName);

// The format of a file by its first bytes, for a stream that has no name: "BM"; FF D8 FF; the
// PNG signature; "II*\0" or "MM\0*"; "P1" to "P6" followed by whitespace or "#".
constexpr std::size_t kSignatureBytes = 8;
std::optional<PictureFormat> formatForSignature(std::span<const std::uint8_t> firstBytes);

// Step 1 of reading (see Picture) in any of the formats: by the extension of `path`, or, for
// bytes that have no name of their own, by their signature. Throws InvalidPicture for an
// extension or a signature of no format, and what the format's reader throws.
Picture openPicture(const std::string& path);
Picture openPictureBySignature(InputFile file);

// The reader of `format` over `file`, after it has read the header.
std::unique_ptr<PictureDecoder> openDecoder(PictureFormat format, InputFile file);

// Writes `image` in `format`: to `path`, replacing it whole or not at all, or to an open
// stream. PNG and TIFF take the least of 1-bit gray, 8-bit gray and 8-bit RGB that holds the
// pixels (TIFF with Deflate at 1 bit, LZW at 8), Netpbm P6, or for a .pnm name P4, P5 or P6 by
// the same rule; BMP is 24-bit and JPEG three components at quality 88 whatever the pixels.
// JPEG, PNG and TIFF hold `metadata` (orientation and ICC profile); BMP and Netpbm have no place
// for it. `threads` is how many threads the writer may use (only PNG uses more than one).
// `settings` are the JPEG quality and the PNG compression effort.
void writePicture(const Image& image, PictureFormat format, const std::string& path,
                  const PictureMetadata& metadata = {}, unsigned threads = 1,
                  const EncoderSettings& settings = {});
void writePicture(const Image& image, PictureFormat format, std::FILE* stream,
                  const PictureMetadata& metadata = {}, unsigned threads = 1,
                  const EncoderSettings& settings = {});

// Whether files of `format` hold a PictureMetadata.
bool formatHoldsMetadata(PictureFormat format);

}  // namespace lumivex
