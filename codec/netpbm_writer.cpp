/*
 * Turns an image into raw Netpbm bytes: one template emits the header and the packed rows through
 * a callback, and the public functions choose the form and where the bytes go. A named file goes
 * through a ReplacingFile that is committed last; an open stream is flushed last.
 */
#include "codec/netpbm_writer.h"

#include <cstdint>
#include <span>
#include <vector>

#include "codec/channel_order.h"
#include "codec/output_stream.h"
#include "codec/pixel_form.h"
#include "codec/replacing_file.h"

namespace lumivex {

namespace {

// Hands `write` the header and then each row, as bytes: P6, P5 or P4 by `form`.
template <typename Write>
void emitNetpbm(const Image& image, PixelForm form, Write&& write) {
    const char* magic = form == PixelForm::Bilevel ? "P4\n"
                        : form == PixelForm::Gray  ? "P5\n"
                                                   : "P6\n";
    // A P4 header ends after the height; the other two forms add the maximum value 255.
    const std::string header = magic + std::to_string(image.width()) + " " +
                               std::to_string(image.height()) +
                               (form == PixelForm::Bilevel ? "\n" : "\n255\n");
    write(std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
    // A side of 0 goes with any other: no row buffer as wide, no loop as long.
    if (image.empty()) {
        return;
    }
    const std::size_t width = static_cast<std::size_t>(image.width());
    // One buffer serves each row in turn, so `write` must be done with the bytes when it returns.
    std::vector<std::uint8_t> samples(packedRowBytes(form, width));
    for (int y = 0; y < image.height(); ++y) {
        packRow(form, image.row(y), width, samples.data(), WhiteBit::Zero);
        write(std::span<const std::uint8_t>(samples));
    }
}

void emitToFile(const Image& image, PixelForm form, const std::string& path) {
    ReplacingFile file(path);
    emitNetpbm(image, form, [&](std::span<const std::uint8_t> bytes) { file.write(bytes); });
    // Reached only when each write succeeded; an exception before it skips the commit.
    file.commit();
}

}  // namespace

void writePpm(const Image& image, const std::string& path) {
    emitToFile(image, PixelForm::Colour, path);
}

void writePpm(const Image& image, std::FILE* stream) {
    emitNetpbm(image, PixelForm::Colour,
               [&](std::span<const std::uint8_t> bytes) { writeToStream(stream, bytes); });
    // Bytes may still sit in the stream's buffer, so a failure to write them may show only here.
    flushStream(stream);
}

void writePnm(const Image& image, const std::string& path) {
    emitToFile(image, pixelFormOf(image), path);
}

}  // namespace lumivex
