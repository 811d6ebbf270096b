/*
 * Builds a PNG file in memory from a description of its form and a function that supplies the
 * samples. The samples are first packed into rows laid out as PNG stores them, then an encoder
 * context gets the header, palette, transparency and extra chunks, and only then the pixels, since
 * libspng writes its chunks during the encode call. Any failure up to the finished buffer ends in
 * one exception.
 */
#pragma once

#include <spng.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivex::testing {

// A PNG of any colour type and bit depth made by libspng, for fixtures and fuzz seeds.
struct PngForm {
    int colourType = SPNG_COLOR_TYPE_TRUECOLOR;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<spng_plte_entry> palette;  // for indexed pictures
    std::optional<spng_trns> transparency;
    int compressionLevel = 6;
    std::function<void(spng_ctx*)> extras;  // more chunks, set on the encoder
};

// Samples per pixel. An indexed pixel counts as one, because its sample is a palette index, and
// any type not named here counts as four.
inline int pngChannels(int colourType) {
    switch (colourType) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
        case SPNG_COLOR_TYPE_INDEXED:
            return 1;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            return 3;
        default:
            return 4;
    }
}

// `sample(x, y, c)` gives each sample at the form's depth.
inline std::vector<std::uint8_t> pngInMemory(
    int width, int height, const PngForm& form,
    const std::function<std::uint32_t(int, int, int)>& sample) {
    const int channels = pngChannels(form.colourType);
    // Rows start on whole bytes, so the bit count is rounded up: 5 gray pixels of 1 bit need (5 +
    // 7) / 8 = 1 byte, and 9 need 2.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(width) * channels * form.bitDepth + 7) / 8;
    std::vector<std::uint8_t> pixels(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &pixels[y * rowBytes];
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const std::uint32_t value = sample(x, y, c);
                const std::size_t index = static_cast<std::size_t>(x) * channels + c;
                if (form.bitDepth == 16) {
                    const auto wide = static_cast<std::uint16_t>(value);  // host order
                    std::memcpy(row + 2 * index, &wide, 2);
                } else if (form.bitDepth == 8) {
                    row[index] = static_cast<std::uint8_t>(value);
                } else {
                    // Small samples fill a byte from its high bits down. With 2 bits and index 5,
                    // bit is 10, so the value goes into byte 1 shifted left by 8 - 2 - 2 = 4. The
                    // OR relies on the vector starting as zeros and on values that fit the depth.
                    const std::size_t bit = index * form.bitDepth;
                    row[bit / 8] |= static_cast<std::uint8_t>(
                        value << (8 - form.bitDepth - static_cast<int>(bit % 8)));
                }
            }
        }
    }
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, form.compressionLevel);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bit_depth = static_cast<std::uint8_t>(form.bitDepth);
    header.color_type = static_cast<std::uint8_t>(form.colourType);
    header.interlace_method = form.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    spng_set_ihdr(context, &header);
    if (!form.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<std::uint32_t>(form.palette.size());
        std::copy(form.palette.begin(), form.palette.end(), plte.entries);
        spng_set_plte(context, &plte);
    }
    if (form.transparency) {
        spng_trns trns = *form.transparency;
        spng_set_trns(context, &trns);
    }
    if (form.extras) {
        form.extras(context);
    }
    int code = spng_encode_image(context, pixels.data(), pixels.size(), SPNG_FMT_PNG,
                                 SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    // A failed encode leaves its own code in place; otherwise this call sets the code, so the
    // message below fits either failure.
    void* buffer = code == 0 ? spng_get_png_buffer(context, &size, &code) : nullptr;
    spng_ctx_free(context);
    if (buffer == nullptr) {
        throw std::runtime_error(std::string("libspng cannot encode the fixture: ") +
                                 spng_strerror(code));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer),
                                    static_cast<std::uint8_t*>(buffer) + size);
    // libspng hands the buffer over to the caller, so it outlives the context and is released with
    // free.
    std::free(buffer);
    return bytes;
}

}  // namespace lumivex::testing
