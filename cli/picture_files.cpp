#include "cli/picture_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "codec/input_file.h"
#include "codec/memory_bound.h"
#include "codec/orientation.h"

namespace lumivex::cli {

namespace {

constexpr const char* kStandardInputName = "standard input";

// The whole of standard input, or only its first bytes when they start like no picture (which
// openPictureBySignature then refuses). A stream longer than the largest picture's pixels and
// some headroom is refused, as no picture of it could be decoded.
std::vector<std::uint8_t> readStandardInput() {
    const std::uint64_t limit = pictureMemoryBound() + (std::uint64_t{1} << 20);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stdin);
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (bytes.size() > limit) {
            throw CodecError("Standard input is larger than any picture Lumivex can decode",
                             kStandardInputName);
        }
        if (got < chunk.size() || (bytes.size() == got && !formatForSignature(bytes))) {
            break;
        }
    }
    if (std::ferror(stdin)) {
        throw cannotOpenError(kStandardInputName, errno);
    }
    if (bytes.empty()) {
        throw CodecError("standard input is empty", kStandardInputName);
    }
    return bytes;
}

// The pixels of `picture`, refusing what the tool must not pass on as a result: a picture its
// decoder went on with past damage, and one without pixels.
InputPicture decodeWhole(Picture picture, const std::string& path, bool autoOrient) {
    InputPicture result{picture.decode(), picture.metadata()};
    const std::string shown = displayPath(path);
    if (const std::string warning = picture.warning(); !warning.empty()) {
        throw CodecError("\"" + shown + "\" is damaged: " + warning, shown, warning);
    }
    if (result.image.empty()) {
        throw CodecError("\"" + shown + "\" holds no pixels", shown);
    }
    if (autoOrient) {
        result.image = orientedUpright(result.image, result.metadata.orientation);
        result.metadata.orientation = kUpright;
    }
    return result;
}

// The codec names the bytes of standard input as a file "-" in the current folder.
CodecError asStandardInput(const CodecError& error) {
    const std::string shown = displayPath(std::string(kStandardStream));
    std::string message = error.what();
    for (std::size_t at = message.find(shown); at != std::string::npos;
         at = message.find(shown, at)) {
        message.replace(at, shown.size(), kStandardInputName);
        at += std::string_view(kStandardInputName).size();
    }
    return CodecError(message, kStandardInputName, error.detail());
}

}  // namespace

InputPicture readInput(const std::string& input, bool autoOrient) {
    if (input != kStandardStream) {
        return decodeWhole(openPicture(input), input, autoOrient);
    }
    try {
        const std::vector<std::uint8_t> bytes = readStandardInput();
        const std::string name(kStandardStream);
        return decodeWhole(openPictureBySignature(InputFile::fromBytes(bytes, name)), name,
                           autoOrient);
    } catch (const CodecError& error) {
        throw asStandardInput(error);
    }
}

void writeOutput(const Image& image, const std::string& output, PictureFormat format,
                 const PictureMetadata& metadata, unsigned threads,
                 const EncoderSettings& encoder) {
    if (output == kStandardStream) {
        writePicture(image, format, stdout, metadata, threads, encoder);
    } else {
        writePicture(image, format, output, metadata, threads, encoder);
    }
}

std::string describe(const CodecError& error) {
    // The window's bare "Stream read error" gives way to the reader's own account.
    if (error.what() == std::string_view(kStreamReadError) && !error.detail().empty()) {
        return "\"" + error.file() + "\" " + error.detail();
    }
    std::string line = error.what();
    if (!error.file().empty() && line.find(error.file()) == std::string::npos) {
        line = "\"" + error.file() + "\": " + line;
    }
    if (!error.detail().empty() && line.find(error.detail()) == std::string::npos) {
        line += " (" + error.detail() + ")";
    }
    return line;
}

}  // namespace lumivex::cli
