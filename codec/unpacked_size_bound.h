#pragma once

#include <cstdint>
#include <string>

namespace lumivex {

// Throws a CodecError naming `path` when `unpackedBytes` of decompressed picture data are more
// than `fileBytes` bytes of a file can hold, `maxRatio` being the most its compression can
// unpack from one byte: a file that declares a picture it cannot contain (cut short, or made to
// exhaust memory) fails before anything is allocated. Up to kFreeUnpackedBytes always pass.
// `format` names the file's kind in the message ("PNG", "TIFF").
void checkUnpackedSizeFitsFile(std::uint64_t unpackedBytes, std::uint64_t fileBytes,
                               std::uint64_t maxRatio, const char* format, const std::string& path);

// Small pictures cost little whatever their file: 16 MiB of unpacked data.
constexpr std::uint64_t kFreeUnpackedBytes = std::uint64_t{1} << 24;

}  // namespace lumivex
