/*
 * Picks the format to save in by a file name's extension, then hands the image to the format
 * table's writer.
 */
#include "codec/save_format.h"

#include "codec/file_extension.h"

namespace lumivex {

std::string saveExtension(std::string_view fileName) {
    return upperCaseExtension(fileName);
}

std::optional<SaveFormat> saveFormatForExtension(std::string_view extension) {
    for (const PictureFormatEntry& entry : pictureFormatTable()) {
        // Tested in this order, front() needs a written extension only of formats marked
        // saveAsWrites; `extension` must come already upper-cased, as from saveExtension.
        if (entry.saveAsWrites && upperCaseExtension(entry.writeExtensions.front()) == extension) {
            return entry.format;
        }
    }
    return std::nullopt;
}

void saveImage(const Image& image, const std::string& path, SaveFormat format) {
    writePicture(image, format, path);
}

}  // namespace lumivex
