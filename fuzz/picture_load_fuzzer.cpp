// libFuzzer target: the whole load path as the preview runs it. The first byte picks the file
// name's extension, the rest is written to a file of that name; then loadPicture, a white image
// of the picture's size and decodeInto, with no size limit beyond the readers' own. A failed
// decoding must leave the image white.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec_error.h"
#include "codec/picture.h"
#include "codec/picture_formats.h"

namespace {

// A name of each extension the dialog reads, then names it must refuse or match in any case.
const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const lumivex::PictureFormatEntry& entry : lumivex::pictureFormatTable()) {
        if (!entry.dialogReads) {
            continue;
        }
        for (std::string_view extension : entry.readExtensions) {
            names.push_back("picture" + std::string(extension));
        }
    }
    names.insert(names.end(),
                 {"picture.gif", "PICTURE.BMP", "picture.Jpg", "picture", "picture.bmp.txt"});
    return names;
}();

// One folder for the process's files, removed when it exits.
const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumivex-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) ||
        std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

void requireWhite(const lumivex::Image& image) {
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = image.row(y);
        for (std::size_t i = 0; i < image.rowBytes(); ++i) {
            if (row[i] != 0xFF) {
                std::fputs("A failed decoding left pixels that are not white\n", stderr);
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivex;
    if (size == 0) {
        return 0;
    }
    const std::string path = (scratchFolder() / kNames[data[0] % kNames.size()]).string();
    writeFile(path, data + 1, size - 1);
    try {
        Picture picture = loadPicture(path);
        Image image(picture.width(), picture.height());
        try {
            picture.decodeInto(image);
        } catch (const CodecError&) {
            requireWhite(image);
        }
    } catch (const CodecError&) {
    }
    return 0;
}
