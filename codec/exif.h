#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumivex {

// EXIF as far as Lumivex needs it: the orientation in the first directory of the TIFF-shaped
// block that JPEG's APP1 "Exif" segment and PNG's eXIf chunk hold. Every offset is checked
// against the block, so any bytes may be given.

// The orientation of `tiffBlock` (starting "II*\0" or "MM\0*"), or none when the block has no
// valid Orientation entry of 1 to 8.
std::optional<int> exifOrientation(std::span<const std::uint8_t> tiffBlock);

// The TIFF-shaped block of a JPEG APP1 segment's data, when it starts with "Exif\0\0".
std::optional<std::span<const std::uint8_t>> exifInJpegApp1(std::span<const std::uint8_t> app1);

// A block of one directory holding only `orientation`.
std::vector<std::uint8_t> exifBlockWithOrientation(int orientation);

// The JPEG APP1 data of that block: "Exif\0\0" and the block.
std::vector<std::uint8_t> jpegApp1WithOrientation(int orientation);

}  // namespace lumivex
