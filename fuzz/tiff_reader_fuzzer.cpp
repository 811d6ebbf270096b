// libFuzzer target: the TIFF reader over libtiff on any bytes, header step and decoding; a second
// decoding must give the same pixels as the first.
#include <cstddef>
#include <cstdint>

#include "codec/tiff_reader.h"
#include "fuzz/library_reader_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumivex::fuzzing::fuzzLibraryReader<lumivex::TiffReader>(data, size, "fuzzed.tif");
}
