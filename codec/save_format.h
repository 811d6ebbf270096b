#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/image.h"

namespace lumivex {

// The file forms Save As writes.
enum class SaveFormat { Bmp, Jpeg };

// The extension that decides the form: the part of `fileName` from the last "." after the last
// separator ("\", ":" or "/") to the end, the "." included, with a-z upper-cased; empty when
// there is no such ".". "C:\pics\Lena.Jpg" gives ".JPG", "/a.b/c" gives "".
std::string saveExtension(std::string_view fileName);

// ".BMP" is BMP, ".JPG" is JPEG; any other extension (".JPEG" included) has no form.
std::optional<SaveFormat> saveFormatForExtension(std::string_view extension);

// Writes `image` in `format` (writeBmp or writeJpeg).
void saveImage(const Image& image, const std::string& path, SaveFormat format);

}  // namespace lumivex
