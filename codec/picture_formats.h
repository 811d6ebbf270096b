#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codec/encoder_settings.h"
#include "codec/input_file.h"
#include "codec/picture.h"
#include "codec/picture_decoder.h"
#include "codec/picture_metadata.h"
#include "core/image.h"

namespace lumivex {

// The picture file formats Lumivex reads and writes, one entry each in the format table.
enum class PictureFormat { Bmp, Jpeg, Png, Tiff, Netpbm };

// How a picture is written beside its pixels: what the format may hold of `metadata`, how many
// threads the writer may use (only PNG uses more than one), the user's encoder settings.
struct WriteRequest {
    const PictureMetadata& metadata;
    unsigned threads;
    const EncoderSettings& settings;
};

// One format: everything the tool, the window, the help text and the fuzzers know of it.
struct PictureFormatEntry {
    PictureFormat format;
    std::string_view name;   // --format's name and the extension of its batch outputs: "bmp"
    std::string_view title;  // as messages and the README name it: "BMP"
    // Lower case, the "." included, letter case ignored in a file's name. Only names whose file
    // holds what the name says are written: Netpbm's gray and bilevel names are read only.
    std::span<const std::string_view> readExtensions;
    std::span<const std::string_view> writeExtensions;
    std::string_view writtenForm;  // what its files hold, for the help: "24-bit uncompressed"
    bool holdsMetadata;            // its files hold a PictureMetadata
    bool (*startsLike)(std::span<const std::uint8_t> firstBytes);
    std::unique_ptr<PictureDecoder> (*openReader)(InputFile file);  // after it has read the header
    void (*writeToPath)(const Image& image, const std::string& path, const WriteRequest& request);
    void (*writeToStream)(const Image& image, std::FILE* stream, const WriteRequest& request);
    bool dialogReads;   // the selection dialog's preview and Open read it
    bool handedReads;   // a file named on the window's command line or dropped onto it
    bool saveAsWrites;  // Save As writes it, for its first written extension in upper case
};

// Every format, in the order of the enum.
std::span<const PictureFormatEntry> pictureFormatTable();
const PictureFormatEntry& formatEntry(PictureFormat format);

// Every format, in the order above.
std::span<const PictureFormat> allPictureFormats();

// The format's short name, which is also the extension of the files written in it:
// "bmp", "jpg", "png", "tif", "ppm".
std::string_view formatName(PictureFormat format);
std::optional<PictureFormat> formatNamed(std::string_view name);

// Who reads a file by its name: the command-line tool reads every format, the window keeps to
// what the table allows it.
enum class PictureReading { Tool, Dialog, HandedFile };

// The format a file is read in, by its extension (see fileExtension), letter case ignored:
// .bmp; .jpg, .jpeg; .png; .tif, .tiff; .pnm, .ppm, .pgm, .pbm.
std::optional<PictureFormat> readFormatForName(std::string_view fileName,
                                               PictureReading reading = PictureReading::Tool);

// The format a file is written in, by its extension, letter case ignored: Save As's .bmp and
// .jpg, and .png; .tif, .tiff; .ppm, .pnm (P6).
std::optional<PictureFormat> writeFormatForName(std::string_view fileName);

// The format of a file by its first bytes, for a stream that has no name: "BM"; FF D8 FF; the
// PNG signature; "II*\0" or "MM\0*"; "P1" to "P6" followed by whitespace or "#".
constexpr std::size_t kSignatureBytes = 8;
std::optional<PictureFormat> formatForSignature(std::span<const std::uint8_t> firstBytes);

// Step 1 of reading (see Picture) in any of the formats `reading` reads: by the extension of
// `path`, or, for bytes that have no name of their own, by their signature. Throws
// InvalidPicture for an extension or a signature of no such format, and what the format's reader
// throws.
Picture openPicture(const std::string& path, PictureReading reading = PictureReading::Tool);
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

// "a, b and c" (or "a, b or c" with " or "): the parts of a list in a message.
std::string listedAs(std::span<const std::string_view> parts, std::string_view last = " and ");

}  // namespace lumivex
