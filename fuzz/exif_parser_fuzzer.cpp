// libFuzzer target: the EXIF orientation parser on any bytes, as a TIFF-shaped block and as a
// JPEG APP1 segment's data. An orientation it finds is one of 1 to 8, and a block it writes
// reads back as written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "codec/exif.h"
#include "fuzz/fuzzed_decoding.h"

namespace {

void requireValid(const std::optional<int>& orientation) {
    if (orientation && (*orientation < 1 || *orientation > 8)) {
        std::fputs("The parser gave an orientation outside 1 to 8\n", stderr);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivex;
    const auto bytes = fuzzing::fuzzedBytes(data, size);
    requireValid(exifOrientation(bytes));
    if (const auto block = exifInJpegApp1(bytes)) {
        requireValid(exifOrientation(*block));
    }
    if (size != 0) {
        const int orientation = 1 + data[0] % 8;
        if (exifOrientation(exifBlockWithOrientation(orientation)) != orientation) {
            std::fputs("A written block did not read back\n", stderr);
            std::abort();
        }
    }
    return 0;
}
