// libFuzzer target: the TIFF reader on any bytes, header step and decoding; a second decoding
// must give the same pixels as the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/tiff_reader.h"
#include "fuzz/fuzzed_decoding.h"

namespace {

// libtiff is not built for coverage, so libFuzzer sees nothing of the paths inside it. The
// reason a reading ends stands in for them: one extra counter per reason, so that inputs
// reaching a new libtiff error are kept.
constexpr std::size_t kOutcomes = 256;
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t outcomeCounters[kOutcomes];

void countOutcome(const lumivex::CodecError& error, std::size_t step) {
    const std::string reason = error.detail().empty() ? error.what() : error.detail();
    ++outcomeCounters[(std::hash<std::string>{}(reason)*2 + step) % kOutcomes];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivex;
    try {
        TiffReader reader(InputFile::fromBytes(fuzzing::fuzzedBytes(data, size), "fuzzed.tif"));
        const std::uint64_t pixels = static_cast<std::uint64_t>(reader.width()) *
                                     static_cast<std::uint64_t>(reader.height());
        if (pixels > fuzzing::kMaxReaderPixels) {
            return 0;
        }
        Image first(reader.width(), reader.height());
        try {
            reader.decodeInto(first);
            ++outcomeCounters[kOutcomes - 1];
        } catch (const CodecError& error) {
            countOutcome(error, 1);
        }
        Image second(reader.width(), reader.height());
        try {
            reader.decodeInto(second);
        } catch (const CodecError&) {
        }
        if (!(first == second)) {
            std::fputs("Decoding the same file twice gave different pixels\n", stderr);
            std::abort();
        }
    } catch (const CodecError& error) {
        countOutcome(error, 0);
    }
    return 0;
}
