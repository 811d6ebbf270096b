#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/png_in_memory.h"
#include "tests/sample_hash.h"

namespace lumivex::testing {

// The forms of PNG the reader takes: every colour type and bit depth, some with a colour key or
// palette alpha. The reader's tests decode each, plain and interlaced, and the fuzzer's seeds
// start from the same pictures.
struct PngFormCase {
    const char* name;
    int colourType;
    int bitDepth;
    bool transparency;
};

inline constexpr PngFormCase kPngForms[] = {
    {"gray1", SPNG_COLOR_TYPE_GRAYSCALE, 1, false},
    {"gray2", SPNG_COLOR_TYPE_GRAYSCALE, 2, false},
    {"gray4", SPNG_COLOR_TYPE_GRAYSCALE, 4, false},
    {"gray8", SPNG_COLOR_TYPE_GRAYSCALE, 8, false},
    {"gray16", SPNG_COLOR_TYPE_GRAYSCALE, 16, false},
    {"gray2Key", SPNG_COLOR_TYPE_GRAYSCALE, 2, true},
    {"gray8Key", SPNG_COLOR_TYPE_GRAYSCALE, 8, true},
    {"gray16Key", SPNG_COLOR_TYPE_GRAYSCALE, 16, true},
    {"rgb8", SPNG_COLOR_TYPE_TRUECOLOR, 8, false},
    {"rgb16", SPNG_COLOR_TYPE_TRUECOLOR, 16, false},
    {"rgb8Key", SPNG_COLOR_TYPE_TRUECOLOR, 8, true},
    {"rgb16Key", SPNG_COLOR_TYPE_TRUECOLOR, 16, true},
    {"palette1", SPNG_COLOR_TYPE_INDEXED, 1, false},
    {"palette2", SPNG_COLOR_TYPE_INDEXED, 2, false},
    {"palette4", SPNG_COLOR_TYPE_INDEXED, 4, true},
    {"palette8", SPNG_COLOR_TYPE_INDEXED, 8, false},
    {"palette8Alpha", SPNG_COLOR_TYPE_INDEXED, 8, true},
    {"grayAlpha8", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, false},
    {"grayAlpha16", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 16, false},
    {"rgba8", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false},
    {"rgba16", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, false},
};

// A picture of one form: samples spread over the whole range, alpha often fully clear or fully
// opaque, the colour key on the top-left pixel's colour, which recurs in every form. `extras`
// sets more chunks on the encoder.
class PngFormPicture {
  public:
    PngFormPicture(const PngFormCase& form, bool interlaced, int width, int height,
                   const std::function<void(spng_ctx*)>& extras = {})
        : form_(form) {
        png_.colourType = form.colourType;
        png_.bitDepth = form.bitDepth;
        png_.interlaced = interlaced;
        png_.extras = extras;
        channels_ = pngChannels(form.colourType);
        if (form.colourType == SPNG_COLOR_TYPE_INDEXED) {
            const int entries = std::min(1 << form.bitDepth, 200);
            for (int i = 0; i < entries; ++i) {
                png_.palette.push_back({static_cast<std::uint8_t>(hashed(i, 0, 0)),
                                        static_cast<std::uint8_t>(hashed(i, 0, 1)),
                                        static_cast<std::uint8_t>(hashed(i, 0, 2)), 0});
            }
        }
        if (form.transparency) {
            spng_trns trns{};
            if (form.colourType == SPNG_COLOR_TYPE_INDEXED) {
                trns.n_type3_entries = static_cast<std::uint32_t>(png_.palette.size() / 2 + 1);
                for (std::uint32_t i = 0; i < trns.n_type3_entries; ++i) {
                    trns.type3_alpha[i] =
                        i % 3 == 0 ? 0 : static_cast<std::uint8_t>(hashed(i, 1, 3));
                }
            } else {
                trns.gray = static_cast<std::uint16_t>(sample(0, 0, 0));
                trns.red = static_cast<std::uint16_t>(sample(0, 0, 0));
                trns.green = static_cast<std::uint16_t>(sample(0, 0, 1));
                trns.blue = static_cast<std::uint16_t>(sample(0, 0, 2));
            }
            png_.transparency = trns;
        }
        bytes_ = pngInMemory(width, height, png_,
                             [this](int x, int y, int c) { return sample(x, y, c); });
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    std::uint32_t sample(int x, int y, int c) const {
        // Every fourth pixel repeats the top-left one, to meet the colour key.
        if ((x + 2 * y) % 4 == 0) {
            x = 0;
            y = 0;
        }
        if (form_.colourType == SPNG_COLOR_TYPE_INDEXED) {
            return hashed(x, y, c) % static_cast<std::uint32_t>(png_.palette.size());
        }
        const std::uint32_t top = largest();
        const bool alpha = (channels_ == 2 || channels_ == 4) && c == channels_ - 1;
        if (alpha && (x + y) % 3 == 0) {
            return (x + y) % 2 == 0 ? 0 : top;
        }
        return hashed(x, y, c) % (top + 1);
    }

  protected:
    std::uint32_t largest() const {
        return form_.bitDepth == 16 ? 65535u : (1u << form_.bitDepth) - 1;
    }

    PngFormCase form_;
    PngForm png_;
    int channels_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace lumivex::testing
