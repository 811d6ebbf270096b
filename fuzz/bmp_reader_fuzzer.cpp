// libFuzzer target: the BMP reader on any bytes, header step and decoding.
#include <cstddef>
#include <cstdint>

#include "codec/bmp_reader.h"
#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "fuzz/fuzzed_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivex;
    try {
        BmpReader reader(InputFile::fromBytes(fuzzing::fuzzedBytes(data, size), "fuzzed.bmp"));
        fuzzing::decodeTwice(reader);
    } catch (const CodecError&) {
    }
    return 0;
}
