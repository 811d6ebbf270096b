/*
 * Holds a constant table with one entry for each picture format and answers questions about
 * formats by searching it. Reading finds an entry by the file's extension or its first bytes, then
 * moves the file into that entry's reader, which becomes the decoder inside a Picture. Writing
 * goes from a PictureFormat to the entry's path or stream function, with metadata, threads and
 * settings bundled in a WriteRequest. The messages for refused files build their lists from the
 * same table, so they follow any change to it.
 */
#include "codec/picture_formats.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "codec/bmp_reader.h"
#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "codec/file_extension.h"
#include "codec/jpeg_reader.h"
#include "codec/jpeg_writer.h"
#include "codec/netpbm_reader.h"
#include "codec/netpbm_writer.h"
#include "codec/png_reader.h"
#include "codec/png_writer.h"
#include "codec/tiff_reader.h"
#include "codec/tiff_writer.h"

namespace lumivex {

namespace {

// The size test must come first, because std::equal reads as many bytes as the prefix has. The two
// bytes FF D8 alone therefore do not match the prefix FF D8 FF.
bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Gives every reader class the one function signature the table's openReader pointer needs. The
// reader takes over the file, and whatever its constructor throws reaches the caller.
template <typename Reader>
std::unique_ptr<PictureDecoder> openReader(InputFile file) {
    return std::make_unique<Reader>(std::move(file));
}

// The table's spans point into these arrays, so they need static storage. The entries must be
// lower case with the dot, since they are compared for equality with an extension already put in
// lower case.
constexpr std::string_view kBmpExtensions[] = {".bmp"};
constexpr std::string_view kJpegReadExtensions[] = {".jpg", ".jpeg"};
// Shorter than the list for reading: "a.jpeg" is read as JPEG, but writeFormatForName finds no
// format for it.
constexpr std::string_view kJpegWriteExtensions[] = {".jpg"};
constexpr std::string_view kPngExtensions[] = {".png"};
constexpr std::string_view kTiffExtensions[] = {".tif", ".tiff"};
constexpr std::string_view kNetpbmReadExtensions[] = {".pnm", ".ppm", ".pgm", ".pbm"};
constexpr std::string_view kNetpbmWriteExtensions[] = {".ppm", ".pnm"};

bool startsLikeBmp(std::span<const std::uint8_t> bytes) {
    return startsWith(bytes, {'B', 'M'});
}

bool startsLikeJpeg(std::span<const std::uint8_t> bytes) {
    return startsWith(bytes, {0xFF, 0xD8, 0xFF});
}

bool startsLikePng(std::span<const std::uint8_t> bytes) {
    return startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
}

// TIFF comes in two byte orders: after "II" the 16-bit number 42 is stored low byte first, after
// "MM" high byte first.
bool startsLikeTiff(std::span<const std::uint8_t> bytes) {
    return startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42});
}

// Two bytes are too weak a sign, so the third must be a separator: "P6" and a newline match, while
// "P7" and a newline or "P65" do not. The size test guards all three reads.
bool startsLikeNetpbm(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
           std::string_view(" \t\n\v\f\r#").find(static_cast<char>(bytes[2])) !=
               std::string_view::npos;
}

using Request = WriteRequest;

// One entry a format, in the order of PictureFormat; its fields are described in the header.
// clang-format off
constexpr PictureFormatEntry kFormats[] = {
    {.format = PictureFormat::Bmp, .name = "bmp", .title = "BMP",
     .readExtensions = kBmpExtensions, .writeExtensions = kBmpExtensions,
     .writtenForm = "24-bit uncompressed", .holdsMetadata = false,
     .startsLike = startsLikeBmp, .openReader = openReader<BmpReader>,
     .writeToPath = [](const Image& i, const std::string& p, const Request&) { writeBmp(i, p); },
     .writeToStream = [](const Image& i, std::FILE* s, const Request&) { writeBmp(i, s); },
     .dialogReads = true, .handedReads = true, .saveAsWrites = true},
    {.format = PictureFormat::Jpeg, .name = "jpg", .title = "JPEG",
     .readExtensions = kJpegReadExtensions, .writeExtensions = kJpegWriteExtensions,
     .writtenForm = "baseline at quality 88", .holdsMetadata = true,
     .startsLike = startsLikeJpeg, .openReader = openReader<JpegReader>,
     .writeToPath = [](const Image& i, const std::string& p, const Request& r) {
         writeJpeg(i, p, r.metadata, r.settings.jpegQuality); },
     .writeToStream = [](const Image& i, std::FILE* s, const Request& r) {
         writeJpeg(i, s, r.metadata, r.settings.jpegQuality); },
     .dialogReads = true, .handedReads = true, .saveAsWrites = true},
    {.format = PictureFormat::Png, .name = "png", .title = "PNG",
     .readExtensions = kPngExtensions, .writeExtensions = kPngExtensions,
     .writtenForm = "1-bit gray, 8-bit gray or 8-bit RGB", .holdsMetadata = true,
     .startsLike = startsLikePng, .openReader = openReader<PngReader>,
     .writeToPath = [](const Image& i, const std::string& p, const Request& r) {
         writePng(i, p, r.metadata, r.threads, r.settings.pngCompression); },
     .writeToStream = [](const Image& i, std::FILE* s, const Request& r) {
         writePng(i, s, r.metadata, r.threads, r.settings.pngCompression); },
     .dialogReads = false, .handedReads = true, .saveAsWrites = false},
    {.format = PictureFormat::Tiff, .name = "tif", .title = "TIFF",
     .readExtensions = kTiffExtensions, .writeExtensions = kTiffExtensions,
     .writtenForm = "1-bit gray, Deflate; 8-bit gray or RGB, LZW", .holdsMetadata = true,
     .startsLike = startsLikeTiff, .openReader = openReader<TiffReader>,
     .writeToPath = [](const Image& i, const std::string& p, const Request& r) {
         // Only the metadata of the request is passed on, so the thread count and encoder settings
         // have no effect on a TIFF file.
         writeTiff(i, p, TiffCompression::Lzw, r.metadata); },
     .writeToStream = [](const Image& i, std::FILE* s, const Request& r) {
         writeTiff(i, s, TiffCompression::Lzw, r.metadata); },
     .dialogReads = false, .handedReads = true, .saveAsWrites = false},
    {.format = PictureFormat::Netpbm, .name = "ppm", .title = "Netpbm",
     .readExtensions = kNetpbmReadExtensions, .writeExtensions = kNetpbmWriteExtensions,
     .writtenForm = ".ppm P6; .pnm P4, P5 or P6", .holdsMetadata = false,
     .startsLike = startsLikeNetpbm, .openReader = openReader<NetpbmReader>,
     .writeToPath = [](const Image& i, const std::string& p, const Request&) {
         // The name picks the writer within the format: "a.PNM" goes to writePnm and any other
         // name to writePpm. A stream has no name to choose by, so the function below always uses
         // writePpm.
         lowerCaseExtension(p) == ".pnm" ? writePnm(i, p) : writePpm(i, p); },
     .writeToStream = [](const Image& i, std::FILE* s, const Request&) { writePpm(i, s); },
     .dialogReads = false, .handedReads = true, .saveAsWrites = false},
};
// clang-format on

constexpr auto kAllFormats = [] {
    // Built from the table at compile time, so the list of formats keeps the table's length and
    // order without being maintained by hand.
    std::array<PictureFormat, std::size(kFormats)> formats{};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        formats[i] = kFormats[i].format;
    }
    return formats;
}();

bool readsFor(const PictureFormatEntry& entry, PictureReading reading) {
    switch (reading) {
        case PictureReading::Tool:
            return true;
        case PictureReading::Dialog:
            return entry.dialogReads;
        case PictureReading::HandedFile:
            return entry.handedReads;
    }
    // Reached only by a value that is none of the enumerators; it reads nothing.
    return false;
}

// Finds the first entry that lists the extension of `fileName`, or null when none does. `reading`
// narrows the search only for reading; with `written` set it is ignored. So "x.png" gives the PNG
// entry for Tool and null for Dialog. The pointer leads into the constant table and stays valid.
const PictureFormatEntry* entryForExtension(std::string_view fileName, bool written,
                                            PictureReading reading) {
    const std::string extension = lowerCaseExtension(fileName);
    for (const PictureFormatEntry& entry : kFormats) {
        const auto extensions = written ? entry.writeExtensions : entry.readExtensions;
        if ((written || readsFor(entry, reading)) &&
            std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
            return &entry;
        }
    }
    return nullptr;
}

// The first bytes of `file`, which is left at its start.
std::vector<std::uint8_t> firstBytes(InputFile& file) {
    std::vector<std::uint8_t> bytes(kSignatureBytes);
    // Cut to what was really read: a file of three bytes gives three, an empty one gives an empty
    // vector, which matches no signature.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.stream()));
    // The reader opened next must find the header from its first byte.
    file.rewind();
    return bytes;
}

}  // namespace

std::span<const PictureFormatEntry> pictureFormatTable() {
    return kFormats;
}

// Searches by value instead of indexing, so a lookup does not depend on the table's order. The
// functions below that take a PictureFormat rely on this throw for a value without an entry.
const PictureFormatEntry& formatEntry(PictureFormat format) {
    for (const PictureFormatEntry& entry : kFormats) {
        if (entry.format == format) {
            return entry;
        }
    }
    throw std::invalid_argument("formatEntry: no such format");
}

std::span<const PictureFormat> allPictureFormats() {
    return kAllFormats;
}

std::string_view formatName(PictureFormat format) {
    return formatEntry(format).name;
}

// The comparison is exact: "jpg" is found, "JPG" and "jpeg" are not.
std::optional<PictureFormat> formatNamed(std::string_view name) {
    for (const PictureFormatEntry& entry : kFormats) {
        if (entry.name == name) {
            return entry.format;
        }
    }
    return std::nullopt;
}

std::optional<PictureFormat> readFormatForName(std::string_view fileName, PictureReading reading) {
    const PictureFormatEntry* entry = entryForExtension(fileName, false, reading);
    return entry ? std::optional(entry->format) : std::nullopt;
}

std::optional<PictureFormat> writeFormatForName(std::string_view fileName) {
    // The reading argument is only a filler here, as a search for writing does not look at it.
    const PictureFormatEntry* entry = entryForExtension(fileName, true, PictureReading::Tool);
    return entry ? std::optional(entry->format) : std::nullopt;
}

// No two formats' signatures share a first byte, so at most one entry can match and the table's
// order does not affect the answer.
std::optional<PictureFormat> formatForSignature(std::span<const std::uint8_t> bytes) {
    for (const PictureFormatEntry& entry : kFormats) {
        if (entry.startsLike(bytes)) {
            return entry.format;
        }
    }
    return std::nullopt;
}

std::unique_ptr<PictureDecoder> openDecoder(PictureFormat format, InputFile file) {
    return formatEntry(format).openReader(std::move(file));
}

// The extension is settled before InputFile is constructed, so a refused name never touches the
// file.
Picture openPicture(const std::string& path, PictureReading reading) {
    const std::optional<PictureFormat> format = readFormatForName(path, reading);
    if (!format) {
        std::vector<std::string_view> extensions;
        for (const PictureFormatEntry& entry : kFormats) {
            // The same filter as the lookup, so the message names just what this caller may open:
            // for Dialog ".bmp, .jpg and .jpeg".
            if (readsFor(entry, reading)) {
                extensions.insert(extensions.end(), entry.readExtensions.begin(),
                                  entry.readExtensions.end());
            }
        }
        const std::string shown = displayPath(path);
        throw InvalidPicture("\"" + shown + "\" is not a picture Lumivex can read: only " +
                                 listedAs(extensions) + " files are",
                             shown);
    }
    return Picture(openDecoder(*format, InputFile(path)), path);
}

// Tries every format's signature, without the limits that PictureReading sets for names.
Picture openPictureBySignature(InputFile file) {
    const std::optional<PictureFormat> format = formatForSignature(firstBytes(file));
    if (!format) {
        std::vector<std::string_view> titles;
        for (const PictureFormatEntry& entry : kFormats) {
            titles.push_back(entry.title);
        }
        const std::string shown = displayPath(file.path());
        throw InvalidPicture("\"" + shown +
                                 "\" is not a picture Lumivex can read: it starts like no " +
                                 listedAs(titles, " or ") + " file",
                             shown);
    }
    // Copied before the move below: function arguments are evaluated in no fixed order, so reading
    // the path in the same call could find `file` already moved from.
    std::string path = file.path();
    return Picture(openDecoder(*format, std::move(file)), std::move(path));
}

void writePicture(const Image& image, PictureFormat format, const std::string& path,
                  const PictureMetadata& metadata, unsigned threads,
                  const EncoderSettings& settings) {
    // The request holds references to `metadata` and `settings` and lives only until this
    // statement ends, so a table function must not keep it.
    formatEntry(format).writeToPath(image, path, WriteRequest{metadata, threads, settings});
}

void writePicture(const Image& image, PictureFormat format, std::FILE* stream,
                  const PictureMetadata& metadata, unsigned threads,
                  const EncoderSettings& settings) {
    formatEntry(format).writeToStream(image, stream, WriteRequest{metadata, threads, settings});
}

bool formatHoldsMetadata(PictureFormat format) {
    return formatEntry(format).holdsMetadata;
}

// `last` goes before the final part and ", " before the other later ones. Two parts give "a and
// b", one part stands alone, and an empty list gives an empty string.
std::string listedAs(std::span<const std::string_view> parts, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += i + 1 == parts.size() ? last : std::string_view(", ");
        }
        text += parts[i];
    }
    return text;
}

}  // namespace lumivex
