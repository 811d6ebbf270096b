#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "fuzz/fuzzed_decoding.h"

namespace lumivex::fuzzing {

// The library behind a reader is not built for coverage, so libFuzzer sees nothing of the paths
// inside it. The reason a reading ends stands in for them: one extra counter per reason, so that
// inputs reaching a new error of the library are kept. One set of counters per fuzz target.
inline constexpr std::size_t kOutcomes = 256;
__attribute__((
    section("__libfuzzer_extra_counters"))) inline std::uint8_t outcomeCounters[kOutcomes];

inline void countOutcome(const CodecError& error, std::size_t step) {
    const std::string reason = error.detail().empty() ? error.what() : error.detail();
    ++outcomeCounters[(std::hash<std::string>{}(reason)*2 + step) % kOutcomes];
}

// A Reader over a library on any bytes named `name`: the header step, then decoding twice, which
// must give the same pixels. A CodecError is a clean answer; anything else reaches libFuzzer.
template <class Reader>
int fuzzLibraryReader(const std::uint8_t* data, std::size_t size, const char* name) {
    try {
        Reader reader(InputFile::fromBytes(fuzzedBytes(data, size), name));
        const std::uint64_t pixels = static_cast<std::uint64_t>(reader.width()) *
                                     static_cast<std::uint64_t>(reader.height());
        if (pixels > kMaxReaderPixels) {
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

}  // namespace lumivex::fuzzing
