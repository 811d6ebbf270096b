#include "codec/netpbm_writer.h"

#include <cstdint>
#include <span>
#include <vector>

#include "codec/channel_order.h"
#include "codec/output_stream.h"
#include "codec/replacing_file.h"

namespace lumivex {

namespace {

// Hands `write` the header and then each row, as bytes.
template <typename Write>
void emitPpm(const Image& image, Write&& write) {
    const std::string header =
        "P6\n" + std::to_string(image.width()) + " " + std::to_string(image.height()) + "\n255\n";
    write(std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
    // A side of 0 goes with any other: no row buffer as wide, no loop as long.
    if (image.empty()) {
        return;
    }
    std::vector<std::uint8_t> rgb(image.rowBytes());
    for (int y = 0; y < image.height(); ++y) {
        swapRedAndBlue(image.row(y), rgb.data(), static_cast<std::size_t>(image.width()));
        write(std::span<const std::uint8_t>(rgb));
    }
}

}  // namespace

void writePpm(const Image& image, const std::string& path) {
    ReplacingFile file(path);
    emitPpm(image, [&](std::span<const std::uint8_t> bytes) { file.write(bytes); });
    file.commit();
}

void writePpm(const Image& image, std::FILE* stream) {
    emitPpm(image, [&](std::span<const std::uint8_t> bytes) { writeToStream(stream, bytes); });
    flushStream(stream);
}

}  // namespace lumivex
