// libFuzzer target: the Netpbm reader on any bytes, header step and decoding.
#include <cstddef>
#include <cstdint>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/netpbm_reader.h"
#include "fuzz/fuzzed_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivex;
    try {
        NetpbmReader reader(InputFile::fromBytes(fuzzing::fuzzedBytes(data, size), "fuzzed.pnm"));
        fuzzing::decodeTwice(reader);
    } catch (const CodecError&) {
    }
    return 0;
}
