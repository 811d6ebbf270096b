#include "codec/save_format.h"

#include "codec/bmp_writer.h"
#include "codec/file_extension.h"
#include "codec/jpeg_writer.h"

namespace lumivex {

std::string saveExtension(std::string_view fileName) {
    return upperCaseExtension(fileName);
}

std::optional<SaveFormat> saveFormatForExtension(std::string_view extension) {
    if (extension == ".BMP") {
        return SaveFormat::Bmp;
    }
    if (extension == ".JPG") {
        return SaveFormat::Jpeg;
    }
    return std::nullopt;
}

void saveImage(const Image& image, const std::string& path, SaveFormat format) {
    switch (format) {
        case SaveFormat::Bmp:
            writeBmp(image, path);
            return;
        case SaveFormat::Jpeg:
            writeJpeg(image, path);
            return;
    }
}

}  // namespace lumivex
