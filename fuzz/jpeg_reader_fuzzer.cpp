// libFuzzer target: the JPEG reader on any bytes, header step and decoding; the file's
// component count picks the gray, colour or CMYK path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/jpeg_reader.h"
#include "fuzz/fuzzed_decoding.h"

namespace {

// libjpeg is not built for coverage, so libFuzzer sees nothing of the paths inside it. The
// message code that ends a reading stands in for them: one extra counter per code, so that
// inputs reaching a new libjpeg error are kept.
constexpr std::size_t kOutcomes = 256;
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t outcomeCounters[kOutcomes];

void countOutcome(const lumivex::CodecError& error, std::size_t step) {
    const std::string text = error.what();
    const std::size_t mark = text.rfind('#');
    const unsigned long code =
        mark == std::string::npos ? 0 : std::strtoul(&text[mark + 1], nullptr, 10);
    ++outcomeCounters[(code * 2 + step) % kOutcomes];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumivex;
    try {
        JpegReader reader(InputFile::fromBytes(fuzzing::fuzzedBytes(data, size), "fuzzed.jpg"));
        const std::uint64_t pixels = static_cast<std::uint64_t>(reader.width()) *
                                     static_cast<std::uint64_t>(reader.height());
        if (pixels > fuzzing::kMaxReaderPixels) {
            return 0;
        }
        Image image(reader.width(), reader.height());
        try {
            reader.decodeInto(image);
            ++outcomeCounters[kOutcomes - 1];
        } catch (const CodecError& error) {
            countOutcome(error, 1);
        }
    } catch (const CodecError& error) {
        countOutcome(error, 0);
    }
    return 0;
}
