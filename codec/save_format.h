#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codec/picture_formats.h"
#include "core/image.h"

namespace lumivex {

// The file forms Save As writes: the formats the format table marks saveAsWrites.
using SaveFormat = PictureFormat;

// The extension that decides the form: the part of `fileName` from the last "." after the last
// separator ("\", ":" or "/") to the end, the "." included, with a-z upper-cased; empty when
// there is no such ".". "C:\pics\Lena.Jpg" gives ".JPG", "/a.b/c" gives "".
std::string saveExtension(std::string_view fileName);

// A format Save As writes, by its first written extension upper-cased: ".BMP" is BMP, ".JPG" is
// JPEG; any other extension (".JPEG" included) has no form.
std::optional<SaveFormat> saveFormatForExtension(std::string_view extension);

// Writes `image` in `format`, without metadata (writeBmp or writeJpeg).
void saveImage(const Image& image, const std::string& path, SaveFormat format);

}  // namespace lumivex
