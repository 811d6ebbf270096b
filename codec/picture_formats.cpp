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

struct Extension {
    std::string_view text;  // lower case, the "." included
    PictureFormat format;
};

constexpr std::array kFormats = {PictureFormat::Bmp, PictureFormat::Jpeg, PictureFormat::Png,
                                 PictureFormat::Tiff, PictureFormat::Netpbm};

constexpr Extension kReadExtensions[] = {
    {".bmp", PictureFormat::Bmp},    {".jpg", PictureFormat::Jpeg},
    {".jpeg", PictureFormat::Jpeg},  {".png", PictureFormat::Png},
    {".tif", PictureFormat::Tiff},   {".tiff", PictureFormat::Tiff},
    {".pnm", PictureFormat::Netpbm}, {".ppm", PictureFormat::Netpbm},
    {".pgm", PictureFormat::Netpbm}, {".pbm", PictureFormat::Netpbm},
};

constexpr Extension kWriteExtensions[] = {
    {".bmp", PictureFormat::Bmp},    {".jpg", PictureFormat::Jpeg},
    {".png", PictureFormat::Png},    {".tif", PictureFormat::Tiff},
    {".tiff", PictureFormat::Tiff},  {".ppm", PictureFormat::Netpbm},
    {".pnm", PictureFormat::Netpbm},
};

template <std::size_t N>
std::optional<PictureFormat> lookUp(const Extension (&table)[N], std::string_view fileName) {
    const std::string extension = lowerCaseExtension(fileName);
    for (const Extension& entry : table) {
        if (entry.text == extension) {
            return entry.format;
        }
    }
    return std::nullopt;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The first bytes of `file`, which is left at its start.
std::vector<std::uint8_t> firstBytes(InputFile& file) {
    std::vector<std::uint8_t> bytes(kSignatureBytes);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.stream()));
    file.rewind();
    return bytes;
}

}  // namespace

std::span<const PictureFormat> allPictureFormats() {
    return kFormats;
}

std::string_view formatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp:
            return "bmp";
        case PictureFormat::Jpeg:
            return "jpg";
        case PictureFormat::Png:
            return "png";
        case PictureFormat::Tiff:
            return "tif";
        case PictureFormat::Netpbm:
            return "ppm";
    }
    return {};
}

std::optional<PictureFormat> formatNamed(std::string_view name) {
    for (PictureFormat format : kFormats) {
        if (formatName(format) == name) {
            return format;
        }
    }
    return std::nullopt;
}

std::optional<PictureFormat> readFormatForName(std::string_view fileName) {
    return lookUp(kReadExtensions, fileName);
}

std::optional<PictureFormat> writeFormatForName(std::string_view fileName) {
    return lookUp(kWriteExtensions, fileName);
}

std::optional<PictureFormat> formatForSignature(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, {'B', 'M'})) {
        return PictureFormat::Bmp;
    }
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) {
        return PictureFormat::Jpeg;
    }
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
        return PictureFormat::Png;
    }
    if (startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42})) {
        return PictureFormat::Tiff;
    }
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
        (std::string_view(" \t\n\v\f\r#").find(static_cast<char>(bytes[2])) !=
         std::string_view::npos)) {
        return PictureFormat::Netpbm;
    }
    return std::nullopt;
}

std::unique_ptr<PictureDecoder> openDecoder(PictureFormat format, InputFile file) {
    switch (format) {
        case PictureFormat::Bmp:
            return std::make_unique<BmpReader>(std::move(file));
        case PictureFormat::Jpeg:
            return std::make_unique<JpegReader>(std::move(file));
        case PictureFormat::Png:
            return std::make_unique<PngReader>(std::move(file));
        case PictureFormat::Tiff:
            return std::make_unique<TiffReader>(std::move(file));
        case PictureFormat::Netpbm:
            return std::make_unique<NetpbmReader>(std::move(file));
    }
    throw std::invalid_argument("openDecoder: no such format");
}

Picture openPicture(const std::string& path) {
    const std::optional<PictureFormat> format = readFormatForName(path);
    if (!format) {
        const std::string shown = displayPath(path);
        throw InvalidPicture("\"" + shown +
                                 "\" is not a picture Lumivex can read: only .bmp, .jpg, .jpeg, "
                                 ".png, .tif, .tiff, .pnm, .ppm, .pgm and .pbm files are",
                             shown);
    }
    return Picture(openDecoder(*format, InputFile(path)), path);
}

Picture openPictureBySignature(InputFile file) {
    const std::optional<PictureFormat> format = formatForSignature(firstBytes(file));
    if (!format) {
        const std::string shown = displayPath(file.path());
        throw InvalidPicture("\"" + shown +
                                 "\" is not a picture Lumivex can read: it starts like no BMP, "
                                 "JPEG, PNG, TIFF or Netpbm file",
                             shown);
    }
    std::string path = file.path();
    return Picture(openDecoder(*format, std::move(file)), std::move(path));
}

void writePicture(const Image& image, PictureFormat format, const std::string& path,
                  const PictureMetadata& metadata, unsigned threads,
                  const EncoderSettings& settings) {
    switch (format) {
        case PictureFormat::Bmp:
            return writeBmp(image, path);
        case PictureFormat::Jpeg:
            return writeJpeg(image, path, metadata, settings.jpegQuality);
        case PictureFormat::Png:
            return writePng(image, path, metadata, threads, settings.pngCompression);
        case PictureFormat::Tiff:
            return writeTiff(image, path, TiffCompression::Lzw, metadata);
        case PictureFormat::Netpbm:
            return lowerCaseExtension(path) == ".pnm" ? writePnm(image, path)
                                                      : writePpm(image, path);
    }
}

void writePicture(const Image& image, PictureFormat format, std::FILE* stream,
                  const PictureMetadata& metadata, unsigned threads,
                  const EncoderSettings& settings) {
    switch (format) {
        case PictureFormat::Bmp:
            return writeBmp(image, stream);
        case PictureFormat::Jpeg:
            return writeJpeg(image, stream, metadata, settings.jpegQuality);
        case PictureFormat::Png:
            return writePng(image, stream, metadata, threads, settings.pngCompression);
        case PictureFormat::Tiff:
            return writeTiff(image, stream, TiffCompression::Lzw, metadata);
        case PictureFormat::Netpbm:
            return writePpm(image, stream);
    }
}

bool formatHoldsMetadata(PictureFormat format) {
    return format == PictureFormat::Jpeg || format == PictureFormat::Png ||
           format == PictureFormat::Tiff;
}

}  // namespace lumivex
